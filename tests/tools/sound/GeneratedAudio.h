#pragma once
// Shared helpers of the sound and music generator tests: the sounds and music
// the build generated into the game folder, decoding of the shipped files and
// a pitch estimate.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundtest {

namespace fs = std::filesystem;

// The game folder the build assembled (GV_GAME_DIR), holding what its own run
// of the sound and the music generator wrote; empty when that run's files are
// not there (the tests then fail). Read only: a test that changes files works
// on a copy.
const fs::path& GeneratedSounds();
const fs::path& GeneratedMusic();
fs::path SfxFolder();   // <sounds>/Data/Sfx
fs::path MusicFolder(); // <music>/Music

// A decoded file as interleaved samples scaled to -1..1.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    float Seconds() const { return rate ? static_cast<float>(Frames()) / rate : 0.0f; }
    std::vector<float> Mono() const; // channels averaged
    float Peak() const;              // the largest magnitude
    double Energy() const;           // the sum of the squared samples
};
// False when the file does not decode.
bool Decode(const fs::path& path, Pcm& out);

// Fundamental frequency of `x` around `start` (YIN difference method), 0 when
// no period between `lowHz` and `highHz` stands out.
float EstimatePitch(const std::vector<float>& x, int rate, size_t start, float lowHz, float highHz);

// Copies a folder tree below `to`, over what is there.
void CopyTree(const fs::path& from, const fs::path& to);

} // namespace soundtest
