/*
 * Helpers for the sound tests that locate the generated sound and music folders, decode 16-bit
 * files into normalised float samples, measure them and estimate pitch. GeneratedSounds and
 * GeneratedMusic work out the game folder once and cache it. SfxFolder and MusicFolder build their
 * paths on top of those roots. Decode fills a Pcm, whose Mono, Peak and Energy then measure the
 * samples, and Mono's output can be passed to EstimatePitch.
 */
#include "GeneratedAudio.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/sound/Decoder.h"

namespace soundtest {

namespace {

// The game folder when `folder` is in it. GeneratorDeterminism holds that a
// run of the generator writes exactly these files, so they are not made again.
fs::path GameFolderWith(const char* folder) {
    const fs::path game = GV_GAME_DIR;
    // Returns an empty path when the folder is absent, so SfxFolder then yields the relative path
    // Data/Sfx.
    return fs::is_directory(game / folder) ? game : fs::path();
}

} // namespace

const fs::path& GeneratedSounds() {
    // A function-local static, so the directory check runs only on the first call.
    static const fs::path root = GameFolderWith("Data/Sfx");
    return root;
}

const fs::path& GeneratedMusic() {
    static const fs::path root = GameFolderWith("Music");
    return root;
}

fs::path SfxFolder() {
    return GeneratedSounds() / "Data" / "Sfx";
}

fs::path MusicFolder() {
    return GeneratedMusic() / "Music";
}

std::vector<float> Pcm::Mono() const {
    std::vector<float> m(Frames(), 0.0f);
    for (size_t i = 0; i < m.size(); ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += samples[i * channels + c];
        // Frames() is 0 when channels is 0, so this division is never reached in that case.
        m[i] = sum / static_cast<float>(channels);
    }
    return m;
}

float Pcm::Peak() const {
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

double Pcm::Energy() const {
    double energy = 0.0;
    for (float s : samples)
        energy += double(s) * s;
    return energy;
}

bool Decode(const fs::path& path, Pcm& out) {
    // Only 16-bit sources are accepted, because the loop below reads the data as int16_t.
    std::unique_ptr<snd::Decoder> d = snd::Decoder::Open(path.string());
    if (!d || d->BitsPerSample() != 16)
        return false;
    out.rate = d->Rate();
    out.channels = d->Channels();
    out.samples.clear();
    std::vector<int16_t> buffer(8192);
    while (d->Active()) {
        // The size is given in bytes (8192 samples, 16384 bytes), and n is a byte count, so n/2 is
        // the number of samples.
        const int n = d->GetData(buffer.data(), static_cast<uint32_t>(buffer.size() * 2));
        if (n < 0)
            return false;
        for (int i = 0; i < n / 2; ++i)
            out.samples.push_back(static_cast<float>(buffer[i]) / 32768.0f);
    }
    return true;
}

float EstimatePitch(const std::vector<float>& x, int rate, size_t start, float lowHz,
                    float highHz) {
    const size_t window = 2048;
    // For example, at rate 44100, a lowHz of 50 gives a maxLag of 882 and a highHz of 1000 gives a
    // minLag of 44.
    const size_t maxLag = static_cast<size_t>(rate / lowHz);
    const size_t minLag = std::max<size_t>(2, static_cast<size_t>(rate / highHz));
    // The lags loop reads up to x[start+window+maxLag], so the input must extend past that point.
    if (start + window + maxLag + 2 > x.size())
        return 0.0f;
    std::vector<double> d(maxLag + 2, 0.0);
    for (size_t lag = 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (size_t j = 0; j < window; ++j) {
            const double diff = x[start + j] - x[start + j + lag];
            sum += diff * diff;
        }
        d[lag] = sum;
    }
    // Cumulative-mean normalised difference; the first clear dip is the period.
    std::vector<double> cmnd(maxLag + 2, 1.0);
    double running = 0.0;
    for (size_t lag = 1; lag <= maxLag + 1; ++lag) {
        running += d[lag];
        // Each difference is divided by the mean of the differences up to this lag, so a value
        // below 0.2 marks a strong periodic match.
        cmnd[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
    }
    size_t best = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        if (cmnd[lag] < 0.2 && cmnd[lag] <= cmnd[lag - 1] && cmnd[lag] <= cmnd[lag + 1]) {
            best = lag;
            break;
        }
    }
    if (best == 0)
        return 0.0f;
    // Parabolic refinement around the dip.
    const double a = cmnd[best - 1], b = cmnd[best], c = cmnd[best + 1];
    const double denom = a - 2.0 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    // With shift 0 and best 100 at 44100 Hz, this returns 441 Hz.
    return static_cast<float>(rate / (static_cast<double>(best) + shift));
}

void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    // Files already in `to` are replaced, and any other files there are kept.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

} // namespace soundtest
