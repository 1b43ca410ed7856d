// The audio generator as a tool: a player's options it has no reason to touch
// are left alone, and the mastering steps keep levels in bounds. That a run
// writes the same bytes again, and that a rebuilt game folder does not keep
// sounds converted from an older build, is held by GeneratorDeterminism
// (tests/data/integrity), which runs the sound generator over a played folder.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "tools/gen/SoundGen.h"
#include "tools/gen/SynthCore.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(AudioGenerator, OptionsWithoutMarkerAreLeftAlone) {
    TempDir dir;
    const fs::path root = dir.Root() / "game";
    fs::create_directories(root / "Data" / "Config");
    const std::string options = (root / "Data" / "Config" / "Options.ini").string();
    const std::string text = "[Sound]\nSound=1\n";
    std::ofstream(options) << text;
    ASSERT_EQ(gen::GenerateSounds(root), 0);
    EXPECT_EQ(ReadFile(options), text);
}

TEST(AudioGenerator, LoopLimiterHoldsPeaksWithoutAJumpAtTheSeam) {
    using namespace gen::synth;
    // A steady tone with one loud burst just before the loop's end: the gain
    // that holds the burst down must recover smoothly across the seam.
    const size_t frames = static_cast<size_t>(kRate);
    std::vector<float> x(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const float burst = (i > frames - 300 && i < frames - 100) ? 3.0f : 0.5f;
        const float v = burst * std::sin(kTwoPi * 220.0f * static_cast<float>(i) / kRate);
        x[2 * i] = v;
        x[2 * i + 1] = -v;
    }
    const std::vector<float> dry = x;
    LimitLoop(x, 2, 0.8f, 0.1f);
    EXPECT_LE(Peak(x), 0.8f + 1e-4f);
    // Gain just after the seam continues the gain just before it.
    auto gainAt = [&](size_t i) {
        return std::fabs(dry[2 * i]) > 0.2f ? x[2 * i] / dry[2 * i] : -1.0f;
    };
    float before = -1.0f, after = -1.0f;
    for (size_t i = frames - 1; before < 0.0f; --i)
        before = gainAt(i);
    for (size_t i = 0; after < 0.0f; ++i)
        after = gainAt(i);
    EXPECT_LT(before, 0.5f);
    EXPECT_NEAR(after, before, 0.02f);
    // Far from the burst the tone passes untouched.
    float middle = -1.0f;
    for (size_t i = frames / 2; middle < 0.0f; ++i)
        middle = gainAt(i);
    EXPECT_NEAR(middle, 1.0f, 0.01f);
}

} // namespace
