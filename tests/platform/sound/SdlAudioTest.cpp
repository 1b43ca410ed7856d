// What only the SDL2_mixer backend can show: the numbers it hands the mixer,
// the sample data it plays from, game-style paths, and music that goes on
// where it stopped.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "SoundTestFiles.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/Handles.h"
#include "platform/sound/Levels.h"
#include "platform/sound/SdlAudio.h"
#include "support/TempDir.h"
#include "tools/lib/SoundWriter.h"

namespace {

using namespace snd;
using sndtest::Tone;
using testsupport::TempDir;

class SoundSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tk::WriteWav(dir_.Path("Tone.wav"), Tone(44100 * 3, 1, 44100), 1, 44100));
        ASSERT_TRUE(
            tk::WriteOgg(dir_.Path("Music.ogg"), Tone(44100 * 5, 2, 44100), 2, 44100, 0.1f));
        ASSERT_TRUE(audio_.Init(1, 44100, 0));
    }
    TempDir dir_;
    SdlAudio audio_;
};

TEST_F(SoundSdlTest, VolumesReachTheMixerOnItsScale) {
    const Handle s = audio_.SampleLoad(dir_.Path("Tone.wav"), 8, kSampleOverPlays);
    SampleInfo info;
    ASSERT_TRUE(audio_.SampleGetInfo(s, &info));
    info.volume = 50;
    ASSERT_TRUE(audio_.SampleSetInfo(s, info));
    const Handle ch = audio_.SamplePlayEx(s, 0, -1, -1, 60, -1);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(Mix_Volume(ChannelIndexOf(ch), -1), 64);
    ASSERT_TRUE(audio_.ChannelSetAttributes(ch, -1, 100, -101));
    EXPECT_EQ(Mix_Volume(ChannelIndexOf(ch), -1), 128);
    ASSERT_TRUE(audio_.ChannelSetAttributes(ch, -1, 300, -40)); // clamped
    EXPECT_EQ(Mix_Volume(ChannelIndexOf(ch), -1), 128);

    const Handle music = audio_.StreamCreateFile(dir_.Path("Music.ogg"), 0);
    ASSERT_TRUE(audio_.ChannelSetAttributes(music, 0, 30, -101));
    ASSERT_TRUE(audio_.StreamPlay(music, false, kLoop));
    EXPECT_EQ(Mix_VolumeMusic(-1), MixVolume(30));
    ASSERT_TRUE(audio_.ChannelSetAttributes(music, 0, 80, -101));
    EXPECT_EQ(Mix_VolumeMusic(-1), MixVolume(80));
    // Music started while paused gets its volume too, once resumed.
    ASSERT_TRUE(audio_.Pause());
    ASSERT_TRUE(audio_.StreamPlay(music, true, kLoop));
    ASSERT_TRUE(audio_.Start());
    EXPECT_EQ(Mix_VolumeMusic(-1), MixVolume(80));
}

// Every sample value the file decodes to reaches the output as it is, a mono
// sound on both sides, in a buffer the length of the sound, loaded at once or
// made ready ahead on the worker pool (then the file is gone before the load).
// The sweep runs through the whole 16-bit range, where any scaling on the way
// shows.
TEST_F(SoundSdlTest, SamplesPlayTheDecodedSoundInTheOutputsFormat) {
    struct Case {
        const char* file;
        int channels;
    };
    for (const Case c :
         {Case{"Mono.wav", 1}, Case{"Stereo.wav", 2}, Case{"Mono.ogg", 1}, Case{"Stereo.ogg", 2}}) {
        SCOPED_TRACE(c.file);
        std::vector<int16_t> sweep(static_cast<size_t>(20011) * c.channels);
        for (size_t i = 0; i < sweep.size(); ++i)
            sweep[i] = static_cast<int16_t>(static_cast<int>(i * 3277 % 65536) - 32768);
        const std::string path = dir_.Path(c.file);
        const bool ogg = std::strstr(c.file, ".ogg") != nullptr;
        ASSERT_TRUE(ogg ? tk::WriteOgg(path, sweep, c.channels, 44100, 0.5f)
                        : tk::WriteWav(path, sweep, c.channels, 44100));
        Pcm reference; // what the file decodes to
        ASSERT_TRUE(DecodeAll(path, kMaxSampleBytes, reference));
        std::vector<int16_t> decoded(reference.bytes.size() / 2);
        std::memcpy(decoded.data(), reference.bytes.data(), reference.bytes.size());
        if (!ogg) {
            ASSERT_EQ(decoded, sweep);
        }
        std::vector<int16_t> expected;
        for (int16_t v : decoded)
            expected.insert(expected.end(), 3 - c.channels, v);

        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "made ready ahead" : "loaded at once");
            if (ahead) {
                audio_.SamplesAhead({path}, {});
                std::remove(path.c_str());
            }
            const Handle s = audio_.SampleLoad(path, 1, 0);
            SampleInfo info;
            ASSERT_TRUE(audio_.SampleGetInfo(s, &info));
            EXPECT_EQ(info.length, expected.size() * 2);
            const Handle ch = audio_.SamplePlay(s);
            const Mix_Chunk* chunk = Mix_GetChunk(ChannelIndexOf(ch));
            ASSERT_NE(chunk, nullptr);
            ASSERT_EQ(chunk->alen, expected.size() * 2);
            std::vector<int16_t> played(expected.size());
            std::memcpy(played.data(), chunk->abuf, chunk->alen);
            EXPECT_EQ(played, expected);
            audio_.ChannelStop(ch);
        }
    }
}

TEST_F(SoundSdlTest, GamePathsWithBackslashesAndOtherCaseLoad) {
    const std::string gamePath = dir_.Path() + "\\TONE.WAV";
    EXPECT_NE(audio_.SampleLoad(gamePath, 8, 0), 0u);
    EXPECT_NE(audio_.StreamCreateFile(dir_.Path() + "\\music.ogg", 0), 0u);
    EXPECT_NE(audio_.StreamCreateFile(dir_.Path() + "\\music.ogg", kStreamDecode), 0u);
}

TEST_F(SoundSdlTest, StoppedMusicGoesOnWhereItStoppedUnlessFlushed) {
    const Handle music = audio_.StreamCreateFile(dir_.Path("Music.ogg"), 0);
    ASSERT_TRUE(audio_.StreamPlay(music, false, kLoop));
    // As if it had played for two seconds, without waiting for the mixer.
    ASSERT_EQ(Mix_SetMusicPosition(2.0), 0);
    ASSERT_TRUE(audio_.ChannelStop(music));
    ASSERT_TRUE(audio_.StreamPlay(music, false, kLoop));
    EXPECT_NEAR(Mix_GetMusicPosition(nullptr), 2.0, 0.1);
    ASSERT_TRUE(audio_.StreamPlay(music, true, kLoop));
    EXPECT_LT(Mix_GetMusicPosition(nullptr), 0.1);
}

} // namespace
