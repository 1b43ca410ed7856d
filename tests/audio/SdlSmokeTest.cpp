// The bank and the music player on the SDL2_mixer back end (dummy output):
// real wave and Ogg files load, play, stop and change tracks; a compressed
// sound that cannot be decoded into the cache is decoded as it loads.
#include <cstdlib>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "platform/sound/SdlAudio.h"
#include "tools/lib/SoundWriter.h"

namespace {

using testsupport::CapturedLog;
using testsupport::ReadFile;
using testsupport::TempDir;

// Fills frames times channels interleaved samples with a ramp that repeats every 50 samples: index
// 0 gives -10000 and index 49 gives 49 * 400 - 10000 = 9600. It is the same ramp in every channel
// position, which is enough for the mixer to load and play.
std::vector<int16_t> Beep(int frames, int channels) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
    return out;
}

TEST(AudioSdlSmoke, BankAndMusicRunOnTheMixer) {
    TempDir dir;
    CapturedLog log(dir);
    const std::string sfx = dir.Folder() + "Sfx/";
    std::filesystem::create_directories(sfx);
    std::filesystem::create_directories(dir.Folder() + "Music");
    const auto beep = Beep(2205, 1);
    // Only slots with a plain file name get a wave here. A patterned name such as "Combo%d.wav"
    // stands for numbered variants, which are written by name just below.
    for (int slot = 0; slot < CSoundBank::kSlotCount; ++slot) {
        const std::string name = CSoundBank::SlotFileName(slot);
        if (name.find('%') == std::string::npos) {
            ASSERT_TRUE(tk::WriteWav(sfx + name, beep, 1, 22050));
        }
    }
    // Two terminator files and two combo files give those groups two variants each; VariantCount
    // is checked further down.
    for (const char* name : {"Terminator0.wav", "Terminator1.wav", "Combo2.wav", "Combo3.wav"})
        ASSERT_TRUE(tk::WriteWav(sfx + name, beep, 1, 22050));
    // A few come as compressed sounds, converted side by side on the first run.
    for (const char* name : {"Click", "Drop", "Select", "Win", "Bad", "Tick"}) {
        // The wave is removed so that the only source for these names is the Ogg file. A Click.wav
        // found later must therefore have come from the conversion.
        std::filesystem::remove(sfx + name + ".wav");
        ASSERT_TRUE(tk::WriteOgg(sfx + name + ".ogg", Beep(22050, 2), 2, 22050, 0.1f));
    }
    // Ogg.lst names the sounds to convert, without an extension. Vol.cfg gives Select a PAN factor
    // and Win a MUSIC setting, so playing Win should leave exactly one ducking on the player.
    dir.Write("Sfx/Ogg.lst", "Click\nDrop\nSelect\nWin\nBad\nTick\n");
    dir.Write("Sfx/Vol.cfg", "\"Select.wav\" 0.8 PAN 1\n\"Win.wav\" 1 MUSIC 2 0.3\n");
    // The conversion writes its Converted=1 mark into this options file, which is checked after
    // the first conversion.
    const std::string options = dir.Write("Options.ini", "[Sound]\nSound=1\n");
    for (const char* name : {"mainmenu.ogg", "storyline.ogg"})
        ASSERT_TRUE(tk::WriteOgg(dir.Folder() + "Music/" + name, Beep(44100, 2), 2, 44100, 0.1f));

    CSharedPtr<snd::SdlAudio> audio(new snd::SdlAudio);
    CSharedPtr<CSoundBank> bank(new CSoundBank(audio));
    // InitDevice returns 0 on success; the failing-driver test below expects 1.
    ASSERT_EQ(bank->InitDevice(), 0);
    // This is the same pan distance the fake-back-end test uses, where x = 512 gives a pan of 73.
    bank->SetPanDistance(520.0f / 0.75f);
    // The return value is 1 when the list was converted here; the second bank's call below, whose
    // cache folder cannot be made, returns 0.
    EXPECT_EQ(bank->ConvertOggList(options.c_str(), sfx), 1);
    const std::string wav = ReadFile(sfx + "Click.wav");
    ASSERT_GT(wav.size(), 44u);
    uint16_t channels = 0;
    // In the 44-byte wave header, offset 22 holds the channel count as a little-endian 16-bit
    // value. The size check above keeps this read inside the data.
    std::memcpy(&channels, wav.data() + 22, 2);
    EXPECT_EQ(channels, 2);
    EXPECT_NE(ReadFile(options).find("Converted=1"), std::string::npos);

    EXPECT_EQ(bank->LoadVolumeConfig((sfx + "Vol.cfg").c_str()), 1);
    // On failure the captured log is printed, so the name of the file that failed to load is
    // shown.
    ASSERT_EQ(bank->LoadSamples(sfx.c_str()), 0) << log.Text();
    EXPECT_EQ(bank->Group(ESound::Terminator)->VariantCount(), 2);
    bank->SetVolume(0.8f);

    // Only mainmenu.ogg and storyline.ogg exist in this folder, covering the two states this test
    // uses.
    CSharedPtr<CMusicPlayer> music(new CMusicPlayer(audio, (dir.Folder() + "Music/").c_str()));
    music->Start(kMusicMainMenu);
    music->SetVolume(0.6f);
    EXPECT_EQ(music->IsPlaying(), 1);
    // The bank can duck the music only once the player is attached. Win is played after this line,
    // so its MUSIC setting takes effect.
    bank->SetMusicPlayer(music);

    bank->PlaySample(bank->Group(ESound::Click), 0, 0);
    // Ring[0] holds the channel handle of the group's first play; 0 would mean no channel was
    // found.
    const uint32_t click = bank->Group(ESound::Click)->Ring[0];
    EXPECT_NE(click, 0u);
    EXPECT_EQ(audio->ChannelIsActive(click), snd::kPlaying);
    bank->PlaySampleAt(bank->Group(ESound::Select), -300.0f, 0, 0);
    EXPECT_NE(bank->Group(ESound::Select)->Ring[0], 0u);
    bank->PlayCombo(3);
    // A variant of -1 lets the bank choose among the two terminator files.
    bank->PlaySample(bank->Group(ESound::Terminator), -1, 0);
    bank->PlaySample(bank->Group(ESound::Win), 0, 0);
    EXPECT_EQ(music->GetDuckings().size(), 1u);

    const auto tick = bank->Group(ESound::TickLoop);
    // A third argument of 1 asks for a looped play. Its channel is kept in Looped until StopSample
    // is called.
    bank->PlaySample(tick, 0, 1);
    ASSERT_EQ(tick->Looped.size(), 1u);
    const uint32_t loop = tick->Looped.front();
    EXPECT_EQ(audio->ChannelIsActive(loop), snd::kPlaying);
    bank->SetVolume(0.5f);
    // Stopping goes through the looped list, so the loop's channel must report stopped right
    // afterwards.
    bank->StopSample(tick);
    EXPECT_EQ(audio->ChannelIsActive(loop), snd::kStopped);

    // The track change happens during Update calls rather than at the request. Twelve steps of 0.1
    // allow up to 1.2 seconds before the stream handle must differ.
    music->Update(0.1f);
    music->RequestState(kMusicStoryline);
    const uint32_t before = music->GetStream();
    for (int i = 0; i < 12 && music->GetStream() == before; ++i)
        music->Update(0.1f);
    EXPECT_NE(music->GetStream(), before);
    EXPECT_EQ(music->IsPlaying(), 1);
    EXPECT_EQ(audio->ChannelIsActive(music->GetStream()), snd::kPlaying);

    music->Pause();
    EXPECT_EQ(audio->ChannelIsActive(music->GetStream()), snd::kPaused);
    music->Resume();

    // The bank is released before the player. No "Unable" line in the log means no sound or track
    // failed to load in the whole first part.
    bank = CSharedPtr<CSoundBank>(); // closes the output
    music = CSharedPtr<CMusicPlayer>();
    EXPECT_EQ(log.Text().find("Unable"), std::string::npos) << log.Text();

    // A cache folder that cannot be made (a file holds its place): the
    // compressed sound is decoded in memory as it loads, and plays.
    const std::string cache = dir.Write("Cache", "a file, not a folder");
    // A second bank opens the same audio object again after the first one closed it.
    CSoundBank inMemory(audio);
    ASSERT_EQ(inMemory.InitDevice(), 0);
    // The cache path lies under a regular file, so the folder cannot be created and the conversion
    // reports 0.
    EXPECT_EQ(inMemory.ConvertOggList(options.c_str(), sfx, cache + "/Sfx/"), 0);
    ASSERT_EQ(inMemory.LoadSamples(sfx.c_str()), 0) << log.Text();
    inMemory.PlaySample(inMemory.Group(ESound::Click), 0, 0);
    EXPECT_EQ(audio->ChannelIsActive(inMemory.Group(ESound::Click)->Ring[0]), snd::kPlaying);
}

// No output can be opened (a driver the system lacks): the log says so once,
// in SDL's own words, where the silent bank's lines would read as broken data.
TEST(AudioSdlSmoke, NoSoundDeviceIsToldOnceWithTheSystemsReason) {
    CapturedLog log;
    // The current driver setting is saved so it can be restored, or removed again if it was unset,
    // once the failed open has been tried.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> kept =
        driver ? std::optional<std::string>(driver) : std::nullopt;
    // The third argument 1 overwrites any value already in the environment.
    setenv("SDL_AUDIODRIVER", "no-such-output", 1);
    CSoundBank bank{CSharedPtr<snd::Audio>(new snd::SdlAudio)};
    EXPECT_EQ(bank.InitDevice(), 1);
    kept ? setenv("SDL_AUDIODRIVER", kept->c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
    // Loading and playing on the silent bank must not add log lines of their own.
    bank.LoadSamples("Sfx/");
    bank.PlayCombo(2);
    const std::string said = " No sound device could be opened (";
    // rfind with position 0 checks that the log starts with the message. find from position 1
    // checks that the message does not appear a second time.
    EXPECT_EQ(log.Text().rfind(said, 0), 0u) << log.Text();
    EXPECT_EQ(log.Text().find(said, 1), std::string::npos) << log.Text();
    // SDL's reason, quoted inside the parentheses, names the driver that was asked for.
    EXPECT_NE(log.Text().find("no-such-output"), std::string::npos) << log.Text();
}

} // namespace
