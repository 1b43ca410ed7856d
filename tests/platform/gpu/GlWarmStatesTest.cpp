// GL's list of the draw states made ready at the loading: a state the checks
// find missing is told as a row ready to paste into the list, so every row
// of the list reads as its own state tells it, each once, and each named
// set-up is defined by the very text that tells its stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gpu/gl/GlWarmStates.h"
#include "support/TempDir.h"

namespace {

using namespace gpu;

TEST(GlWarmStates, EachRowIsWrittenAsAMissIsTold) {
    const std::string source =
        testsupport::ReadFile(GV_SOURCE_DIR "/src/platform/gpu/gl/GlWarmStates.cpp");
    const std::span<const GlWarmState> states = GlWarmStates();
    ASSERT_FALSE(states.empty());
    for (const GlWarmState& w : states) {
        const std::string row = GlWarmStateRow(w);
        EXPECT_NE(source.find("\n    " + row + "\n"), std::string::npos) << row;
        EXPECT_NE(source.find(" = " + GlWarmSetup(w.key) + ";\n"), std::string::npos)
            << "the set-up of " << row << " is not " << GlWarmSetup(w.key);
        EXPECT_EQ(std::count(states.begin(), states.end(), w), 1) << row;
    }
}

} // namespace
