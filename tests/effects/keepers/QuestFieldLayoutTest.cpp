// The quest field's layout from the skin file: the built-in values, what a
// file gives, and the values it cannot use.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/QuestFieldLayout.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"

using testsupport::TempDir;

// A layout that never loads a file keeps built-in values: one frame with four UVs, texture 1 and
// opaque white, 16 sand columns and a 19-element frenzy bar.
TEST(QuestFieldLayout, BuiltInValues) {
    CQuestFieldLayout l;
    EXPECT_FLOAT_EQ(l.BaseOrigin[0], -194.5f);
    EXPECT_FLOAT_EQ(l.BaseOrigin[1], 340.5f);
    EXPECT_FLOAT_EQ(l.BaseOrigin[2], 50.0f);
    EXPECT_FLOAT_EQ(l.CellWidth, 83.0f);
    EXPECT_FLOAT_EQ(l.CellHeight, 83.0f);
    EXPECT_FLOAT_EQ(l.TokenSize, 39.0f);
    ASSERT_EQ(l.FrameRects.size(), 1u);
    EXPECT_EQ(l.FrameUVs.size(), 4u);
    EXPECT_EQ(l.FrameTextures, (std::vector<int32_t>{1}));
    EXPECT_EQ(l.FrameColours, (std::vector<uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(l.SandColumns, 16);
    EXPECT_FLOAT_EQ(l.SandRect[3], 80.0f);
    EXPECT_FLOAT_EQ(l.SandboxFrontShift[0], -9.0f);
    EXPECT_FLOAT_EQ(l.SandboxFrontShift[1], 4.0f);
    EXPECT_EQ(l.SandboxGlassColour, 0xFF6CC8F7u);
    EXPECT_EQ(l.SandColour, 0xFFA09050u);
    EXPECT_FLOAT_EQ(l.SandAlpha, 1.0f);
    EXPECT_FLOAT_EQ(l.HalfDustSpeed, 40.0f);
    EXPECT_FLOAT_EQ(l.HalfDustSize, 4.0f);
    EXPECT_NEAR(l.DustAlpha, 127.0f / 255.0f, 1e-6f);
    EXPECT_EQ(l.FrenzyBarColour, 0x0001DDFFu);
    EXPECT_FLOAT_EQ(l.FrenzyBarAlpha, 1.0f);
    EXPECT_EQ(l.FrenzyBarCount, 19);
    ASSERT_EQ(l.SandPath.size(), 2u);
    EXPECT_FLOAT_EQ(l.SandPath[0].Duration, 0.0f);
    EXPECT_FLOAT_EQ(l.GreenRgb[1], 255.0f);
    EXPECT_EQ(l.AlphaByte, 63);
    EXPECT_FLOAT_EQ(l.ArrowWinSize[1], -160.0f);
    EXPECT_FLOAT_EQ(l.ArrowUpShift[1], 45.0f);
    EXPECT_FLOAT_EQ(l.FlagShift[1], 10.0f);
}

// Load overwrites the built-ins with what the file gives; keys absent from the file are not
// asserted here.
TEST(QuestFieldLayout, ReadsTheSkinFile) {
    TempDir dir;
    const std::string path = dir.Write(
        "Skin.cfg",
        "[FieldQuest]\nOrigin=-200 300 40\nCellSize=81 80\nCapSize=37\n"
        "FrameCount=30\nFrame1Rect=1 2 3 4\nFrame1UV=0.5 0 1 0.25\nFrame1Texture=0\n"
        "Frame1Color=255 0 0 128\nFrame1Method=2\n"
        "SandboxColumns=12\nSandboxPos=-310 300 44\nSandboxSize=70 500\n"
        "SandboxSandPathCount=2\nSandboxSandPathSpeed=10\n"
        "SandboxSandPathPoint0=30 40\nSandboxSandPathPoint1=30 -60\n"
        "[PanelQuest]\nSaturation=0.5\nGreen=0 200 0\nAlpha=2\n"
        "[Map]\nShadowShift=1 2\n");
    CQuestFieldLayout l;
    l.Load(path);
    EXPECT_FLOAT_EQ(l.BaseOrigin[0], -200.0f);
    EXPECT_FLOAT_EQ(l.CellWidth, 81.0f);
    EXPECT_FLOAT_EQ(l.CellHeight, 80.0f);
    EXPECT_FLOAT_EQ(l.TokenSize, 37.0f);
    // FrameCount=30 is above kMaxFrameElements, so the frame arrays are cut to that limit.
    ASSERT_EQ(l.FrameRects.size(), static_cast<size_t>(CQuestFieldLayout::kMaxFrameElements));
    EXPECT_FLOAT_EQ(l.FrameRects[1].Height, 4.0f);
    // Each frame takes four UVs, so frame 1 owns slots 4 to 7, built as corners from u0 v0 u1 v1 =
    // 0.5 0 1 0.25.
    EXPECT_FLOAT_EQ(l.FrameUVs[4].U, 0.5f);
    EXPECT_FLOAT_EQ(l.FrameUVs[5].U, 1.0f);
    EXPECT_FLOAT_EQ(l.FrameUVs[6].V, 0.25f);
    EXPECT_FLOAT_EQ(l.FrameUVs[7].U, 0.5f);
    EXPECT_EQ(l.FrameTextures[1], 0);
    // Colour is read as R G B A and packed as ARGB, so 255 0 0 128 becomes 0x80FF0000.
    EXPECT_EQ(l.FrameColours[1], 0x80FF0000u);
    EXPECT_EQ(l.FrameMethods[1], 2);
    EXPECT_EQ(l.SandColumns, 12);
    EXPECT_FLOAT_EQ(l.SandRect[0], -310.0f);
    EXPECT_FLOAT_EQ(l.SandRect[4], 500.0f);
    // Path keys: (0,0)->(30,-40) in 5 s, then (30,-40)->(30,60) in 10 s.
    ASSERT_EQ(l.SandPath.size(), 2u);
    // Y is negated on reading (40 to -40, -60 to 60), and each duration is length over speed: 50 /
    // 10 = 5 s, then 100 / 10 = 10 s.
    EXPECT_FLOAT_EQ(l.SandPath[0].End[1], -40.0f);
    EXPECT_FLOAT_EQ(l.SandPath[0].Duration, 5.0f);
    EXPECT_FLOAT_EQ(l.SandPath[1].Start[1], -40.0f);
    EXPECT_FLOAT_EQ(l.SandPath[1].End[1], 60.0f);
    EXPECT_FLOAT_EQ(l.SandPath[1].Duration, 10.0f);
    EXPECT_FLOAT_EQ(l.GreenRgb[0], 50.0f);  // lightness 100, halfway there
    EXPECT_FLOAT_EQ(l.GreenRgb[1], 150.0f);
    // Alpha is scaled by 255 and held to 255, so 2 ends at 255.
    EXPECT_EQ(l.AlphaByte, 255);
    // ShadowShift's Y is stored negated, 2 becoming -2.
    EXPECT_FLOAT_EQ(l.ShadowShift[1], -2.0f);
    // Loading twice gives the same values (no double negation).
    l.Load(path);
    EXPECT_FLOAT_EQ(l.ShadowShift[1], -2.0f);
    EXPECT_FLOAT_EQ(l.SandboxFrontShift[1], 4.0f);
}

// A skin value the layout cannot use is never cast as it stands, and the modder
// learns which key of which file was replaced by what.
TEST(QuestFieldLayout, UnusableSkinValuesAreReplacedWithAWarning) {
    // Each case gives a file, the expected alpha byte and frame count, and the text a warning must
    // contain, or null when the log must stay empty. NaN and -inf fall back to the built-in 63, 2
    // is held to 255, a negative FrameCount leaves no frames, a huge one is cut to 22, and 0.5
    // gives 127 silently.
    const struct {
        const char* text;
        int32_t alphaByte;
        size_t frames;
        const char* warning;
    } cases[] = {
        {"[PanelQuest]\nAlpha=nan\n", 63, 1, "Alpha in "},
        {"[PanelQuest]\nAlpha=-inf\n", 63, 1, "Alpha in "},
        {"[PanelQuest]\nAlpha=2\n", 255, 1, "Alpha in "},
        {"[FieldQuest]\nFrameCount=-4\n", 63, 0, "FrameCount in "},
        {"[FieldQuest]\nFrameCount=99999999999\n", 63, 22, "FrameCount in "},
        {"[PanelQuest]\nAlpha=0.5\n", 127, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        testsupport::CapturedLog log(dir);
        const std::string path = dir.Write("Skin.cfg", c.text);
        CQuestFieldLayout l;
        l.Load(path);
        EXPECT_EQ(l.AlphaByte, c.alphaByte);
        EXPECT_EQ(l.FrameRects.size(), c.frames);
        if (c.warning == nullptr) {
            EXPECT_EQ(log.Text(), "");
            continue;
        }
        // rfind from position 0 matches only at the start, so the log must begin with the warning
        // naming the key and the file path.
        EXPECT_EQ(log.Text().rfind(std::string(" Warning! Bad value of ") + c.warning + path, 0),
                  0u)
            << log.Text();
        EXPECT_NE(log.Text().find(" in " + path + ", line 2: "), std::string::npos) << log.Text();
    }
}
