/*
 * Renders every sound recipe to mono float samples, brings each to a common loudness and writes it
 * into Data/Sfx either as an Ogg file or as a 16-bit WAV, deleting the file of the other format
 * with the same name. Each Ogg file is decoded again after encoding and re-encoded at lower gain
 * while its decoded peak is too high. After all sounds, Ogg.lst and Vol.cfg are written from the
 * same recipe list, and a removed WAV resets the Sound/Converted flag in the options file.
 * GenerateAudio runs this before the music and stops at the first failure.
 */
#include "SoundGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "GenCommon.h"
#include "MusicGen.h"
#include "platform/os/Ini.h"
#include "platform/sound/Decoder.h"
#include "tools/lib/SoundWriter.h"

namespace gen {

namespace {

// Every sound is brought to the same loudness (the loudest tenth of a second),
// unless its peaks would pass the ceiling first; "Vol.cfg" then sets the
// balance between them.
constexpr float kTargetRms = 0.2f;     // about -14 dBFS
constexpr float kPeakCeiling = 0.85f;  // headroom for the lossy coder
constexpr float kMostLimiting = 1.6f;  // at most 4 dB of peaks are held down
constexpr float kDecodedLimit = 0.94f; // a decoded peak above this is encoded again
constexpr float kRoomTail = 1.2f;      // seconds of room added after the sound
constexpr float kFadeIn = 0.002f;
constexpr float kFadeOut = 0.03f;

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

// Clamps before scaling, so out-of-range samples saturate instead of wrapping; full scale maps to
// ±32767, never -32768. lround rounds halves away from zero: 0.5 gives 16383.5, stored as 16384.
std::vector<int16_t> ToPcm16(const std::vector<float>& x) {
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const float v = std::clamp(x[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

bool RemoveIfPresent(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::remove(p, ec);
}

} // namespace

// Finds the peak of a written file as the decoder reads it, as a fraction of 32768: a largest
// sample of 30800 gives about 0.94. It returns -1 when the file cannot be opened, is not 16-bit or
// a read fails, and the caller treats that as a write failure.
float DecodedPeak(const std::string& path) {
    std::unique_ptr<snd::Decoder> d = snd::Decoder::Open(path);
    if (!d || d->BitsPerSample() != 16)
        return -1.0f;
    std::vector<int16_t> buffer(16384);
    int peak = 0;
    while (d->Active()) {
        // GetData is given the buffer size in bytes, and its result is halved into a sample count.
        const int n =
            d->GetData(buffer.data(), static_cast<uint32_t>(buffer.size() * sizeof(int16_t)));
        if (n < 0)
            return -1.0f;
        for (int i = 0; i < n / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(buffer[i])));
    }
    return static_cast<float>(peak) / 32768.0f;
}

// samples is taken by value, so the rescaling never touches the caller's buffer. There are at most
// four encode-and-decode rounds. Each round whose decoded peak exceeds kDecodedLimit scales by
// 0.97 times the limit over that peak and tries again: a peak of 0.98 gives 0.97×0.94/0.98 ≈ 0.93.
// If the fourth round is still too loud, the function returns false and that file stays on disk.
bool WriteOggBelowFullScale(const std::string& path, std::vector<float> samples, int channels) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!tk::WriteOgg(path, samples, channels, synth::kRate, kSoundOggQuality))
            return false;
        const float peak = DecodedPeak(path);
        if (peak < 0.0f)
            return false;
        if (peak <= kDecodedLimit)
            return true;
        synth::Scale(samples, 0.97f * kDecodedLimit / peak);
    }
    return false;
}

// Loops skip the room, the DC removal, the tail trim and the fades, so their length and ends stay
// exactly as rendered.
std::vector<float> RenderSound(const synth::SoundRecipe& recipe) {
    using namespace synth;
    std::vector<float> x = recipe.render();
    // A single zero sample keeps the loudness and peak steps below from working on an empty
    // buffer.
    if (x.empty())
        x.assign(1, 0.0f);
    if (recipe.room > 0.0f && !recipe.loop) {
        x.resize(x.size() + static_cast<size_t>(Samples(kRoomTail)), 0.0f);
        // The room's left and right, one after the other.
        std::vector<float> wet(2 * x.size(), 0.0f);
        float* const l = wet.data();
        float* const r = wet.data() + x.size();
        Reverb room(0.3f, 0.5f);
        room.Process(x.data(), l, r, x.size(), 8.0f * recipe.room);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += 0.5f * (l[i] + r[i]);
    }
    if (!recipe.loop) {
        RemoveDc(x, 1);
        // Cuts the quiet end at a thousandth of the peak (60 dB down). The 1e-6 floor keeps the
        // threshold positive for an all-silent sound.
        TrimTail(x, 1e-3f * std::max(Peak(x), 1e-6f));
    }
    const float rms = LoudestRms(x, 1, 0.1f);
    const float peak = Peak(x);
    if (rms > 0.0f && peak > 0.0f) {
        // The gain is the smaller of the one that reaches kTargetRms and the one that lets peaks
        // reach kMostLimiting times the ceiling. Example: rms 0.05 and peak 0.5 give min(4.0,
        // 2.72) = 2.72, so peaks reach 1.36 and the limiter holds them to 0.85. A silent sound
        // skips this step.
        Scale(x, std::min(kTargetRms / rms, kMostLimiting * kPeakCeiling / peak));
        LimitLoop(x, 1, kPeakCeiling, 0.05f);
    }
    if (!recipe.loop)
        Fade(x, 1, kFadeIn, kFadeOut);
    return x;
}

// Writes one line per recipe, in table order. PAN appears only when pan differs from 1.0, and
// MUSIC only when duckTime is positive. The Explode row gives: "Explode.wav" 0.90 PAN 0.60 MUSIC
// 1.00 0.60.
std::string VolumeConfigText(const std::vector<synth::SoundRecipe>& recipes) {
    std::string text = "# Sound tuning, one sound a line: the file name in double quotes, its\n"
                       "# volume 0..1, then optionally PAN <factor 0..1> (how far a placed sound\n"
                       "# moves left or right) and MUSIC <seconds> <volume> (the music stays at\n"
                       "# most at that volume for that long after each play). Made by gv_gen.\n";
    for (const synth::SoundRecipe& r : recipes) {
        text += "\"" + r.name + ".wav\" " + Number(r.volume);
        if (r.pan != 1.0f)
            text += " PAN " + Number(r.pan);
        if (r.duckTime > 0.0f)
            text += " MUSIC " + Number(r.duckTime) + " " + Number(r.duckVolume);
        text += "\n";
    }
    return text;
}

std::string OggListText(const std::vector<synth::SoundRecipe>& recipes) {
    std::string text;
    for (const synth::SoundRecipe& r : recipes)
        if (r.ship == synth::Ship::Ogg)
            text += r.name + "\n";
    return text;
}

int GenerateSounds(const std::filesystem::path& gameRoot) {
    const std::filesystem::path folder = gameRoot / "Data" / "Sfx";
    std::string error;
    if (!EnsureFolder(folder, error)) {
        std::fprintf(stderr, "gv_gen: %s\n", error.c_str());
        return 1;
    }
    const auto& recipes = synth::SoundRecipes();
    bool staleRemoved = false;
    for (const synth::SoundRecipe& r : recipes) {
        const std::vector<float> x = RenderSound(r);
        const std::filesystem::path wav = folder / (r.name + ".wav");
        const std::filesystem::path ogg = folder / (r.name + ".ogg");
        bool ok;
        if (r.ship == synth::Ship::Ogg) {
            ok = WriteOggBelowFullScale(ogg.string(), x, 1);
            // The removal comes first in the ||, so it runs for every Ogg recipe. With
            // staleRemoved first, short-circuiting would skip deleting the WAV once any earlier
            // one had been removed.
            staleRemoved = RemoveIfPresent(wav) || staleRemoved;
        } else {
            ok = tk::WriteWav(wav.string(), ToPcm16(x), 1, synth::kRate);
            RemoveIfPresent(ogg);
        }
        if (!ok) {
            std::fprintf(stderr, "gv_gen: cannot write the sound %s\n", r.name.c_str());
            return 1;
        }
    }
    if (!WriteText(folder / "Ogg.lst", OggListText(recipes), error) ||
        !WriteText(folder / "Vol.cfg", VolumeConfigText(recipes), error)) {
        std::fprintf(stderr, "gv_gen: %s\n", error.c_str());
        return 1;
    }
    // The game converts only while its options file does not say it is done.
    const std::string options = (gameRoot / "Data" / "Config" / "Options.ini").string();
    // The flag is set back to "0" only when a WAV was removed, the options file exists and its
    // Sound/Converted value parses as nonzero. A missing key reads as "0" and changes nothing.
    if (staleRemoved && std::filesystem::exists(options) &&
        std::atoi(os::GetProfileString("Sound", "Converted", "0", options).c_str()) != 0 &&
        !os::WriteProfileString("Sound", "Converted", "0", options)) {
        std::fprintf(stderr, "gv_gen: cannot update %s\n", options.c_str());
        return 1;
    }
    return 0;
}

// Music is generated only after every sound succeeded; the result is then the music step's.
int GenerateAudio(const std::filesystem::path& gameRoot) {
    if (GenerateSounds(gameRoot) != 0)
        return 1;
    return GenerateMusic(gameRoot);
}

} // namespace gen
