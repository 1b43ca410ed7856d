// The rule formulas and the bonus draw of the level parameters.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/Rand15.h"
#include "totems/LevelParams.h"

// RemovalScore is checked per game mode: the default quest object, arcade modes 1 and 2, and an
// unknown mode 3. The last argument is an out parameter that the call overwrites with a popup
// style, so each score check is paired with the style that the same call left behind.
TEST(LevelRules, RemovalScoreByModeCapsAndChain) {
    CLevelRules quest;
    // Starting from 99 shows that the first call writes style instead of leaving it. The variable
    // is reused, so each style check covers only the call just before it.
    int32_t style = 99;
    EXPECT_EQ(quest.RemovalScore(3, 1, 0, style), 100);
    EXPECT_EQ(style, 1);
    // The expected score is written as its arithmetic: 5 caps, second argument 2 and chain 1 give
    // (1 + 2 * 4) * 50 = 450, with style 4.
    EXPECT_EQ(quest.RemovalScore(5, 2, 1, style), (1 + 2 * 4) * 50);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(quest.RemovalScore(1, 3, 0, style), 50);
    EXPECT_EQ(style, -1);  // single cells: the popup list clamps it
    // A second argument of 0 still scores 100 for two caps, so that argument alone does not zero
    // the score.
    EXPECT_EQ(quest.RemovalScore(2, 0, 0, style), 100);
    EXPECT_EQ(style, 0);

    CLevelRules arcade;
    arcade.GameMode = 1;
    // Level enters the arcade expectations as the factor Level + 1, here 4 + 1 = 5.
    arcade.Level = 4;
    // Traced: 4 caps, second argument 2 and chain 1 at Level 4 give ((4 + 1) * 2 * 2 + 1) * 50 =
    // 1050, with style 2.
    EXPECT_EQ(arcade.RemovalScore(4, 2, 1, style), ((4 + 1) * 2 * 2 + 1) * 50);
    EXPECT_EQ(style, 2);
    // Two caps with second argument 1 and chain 0 give 5 * 2 * 25 = 250, counted at 25 a unit
    // instead of 50, and style 0.
    EXPECT_EQ(arcade.RemovalScore(2, 1, 0, style), 5 * 2 * 25);
    EXPECT_EQ(style, 0);
    arcade.GameMode = 2;
    // Mode 2 with a single cap gives 125, which is 5 * 25. Style is not checked for this call.
    EXPECT_EQ(arcade.RemovalScore(1, 1, 0, style), 125);
    // Exactly three caps already score as a row in both modes.
    for (int32_t mode : {1, 2}) {
        arcade.GameMode = mode;
        // Three caps with second argument 2 and chain 1 give ((4 + 1) * 1 * 2 + 1) * 50 = 550 in
        // each mode. Streaming the mode labels which loop pass failed.
        EXPECT_EQ(arcade.RemovalScore(3, 2, 1, style), ((4 + 1) * 1 * 2 + 1) * 50) << mode;
        EXPECT_EQ(style, 1) << mode;
    }

    CLevelRules other;
    other.GameMode = 3;
    style = 42;
    // An unhandled mode scores a flat 50 whatever the counts. Style keeps the 42 set just before,
    // so such a mode leaves the out parameter untouched.
    EXPECT_EQ(other.RemovalScore(5, 5, 5, style), 50);
    EXPECT_EQ(style, 42);
}

TEST(LevelRules, ChainStepAndSand) {
    CLevelRules r;
    // In the default mode a count of 3 is a chain step and 2 is not. Mode 2 accepts 5, while mode
    // 3 rejects even 5.
    EXPECT_EQ(r.IsChainStep(3), 1);
    EXPECT_EQ(r.IsChainStep(2), 0);
    r.GameMode = 2;
    EXPECT_EQ(r.IsChainStep(5), 1);
    r.GameMode = 3;
    EXPECT_EQ(r.IsChainStep(5), 0);

    CLevelRules q;
    // Quest sand values: one cap gives 0.025, two caps 0.05 (even with third and fourth arguments
    // 3 and 4), three caps 0.1. The last two expectations are written as sums: 0.3 + 0.1 for five
    // caps with a third argument of 2, and 0.1 + 0.4 for four caps with second argument 2 and
    // fourth argument 1.
    EXPECT_FLOAT_EQ(q.SandForRemoval(1, 1, 0, 0), 0.025f);
    EXPECT_FLOAT_EQ(q.SandForRemoval(2, 1, 3, 4), 0.05f);
    EXPECT_FLOAT_EQ(q.SandForRemoval(3, 1, 0, 0), 0.1f);
    EXPECT_FLOAT_EQ(q.SandForRemoval(5, 1, 2, 0), 0.3f + 0.1f);
    EXPECT_FLOAT_EQ(q.SandForRemoval(4, 2, 0, 1), 0.1f + 0.4f);
    q.GameMode = 1;
    // In GameMode 1 the removal that gave 0.4 in quest mode yields no sand at all.
    EXPECT_FLOAT_EQ(q.SandForRemoval(5, 1, 2, 0), 0.0f);
}

TEST(LevelRules, BonusAndStepValues) {
    // ScoreBonusFactor maps 0, 2 and 3 to 3, 7 and 10.
    EXPECT_EQ(CLevelRules::ScoreBonusFactor(0), 3);
    EXPECT_EQ(CLevelRules::ScoreBonusFactor(2), 7);
    EXPECT_EQ(CLevelRules::ScoreBonusFactor(3), 10);
    // BonusMultiplier gives 1.1 for both -1 and 0, so negative tiers fall onto the bottom value. A
    // tier as high as 7 gives 2.4.
    EXPECT_FLOAT_EQ(CLevelRules::BonusMultiplier(-1), 1.1f);
    EXPECT_FLOAT_EQ(CLevelRules::BonusMultiplier(0), 1.1f);
    EXPECT_FLOAT_EQ(CLevelRules::BonusMultiplier(1), 1.5f);
    EXPECT_FLOAT_EQ(CLevelRules::BonusMultiplier(2), 2.1f);
    EXPECT_FLOAT_EQ(CLevelRules::BonusMultiplier(7), 2.4f);
    // The argument-free step constants are pinned to exact values, so any change to them shows up
    // here.
    EXPECT_FLOAT_EQ(CLevelRules::ThimblesStep(), 0.13f);
    EXPECT_FLOAT_EQ(CLevelRules::BlinkerStep(), 0.088f);
    EXPECT_FLOAT_EQ(CLevelRules::TimeBonusSeconds(1), 15.0f);
    EXPECT_FLOAT_EQ(CLevelRules::AdviserSeconds(1), 20.0f);
    // At a second argument of 2, raising the first argument from 1 to 2 adds 500 points.
    EXPECT_EQ(CLevelRules::YellowPoints(1, 2), 1000);
    EXPECT_EQ(CLevelRules::YellowPoints(2, 2), 1500);
    // DecayFactor starts at 0.1 and each step multiplies by about two thirds: for 2 that is 0.1 *
    // 0.666666 * 0.666666, about 0.0444. The 1e-7 tolerance absorbs float rounding of the
    // constant.
    EXPECT_FLOAT_EQ(CLevelRules::DecayFactor(0), 0.1f);
    EXPECT_NEAR(CLevelRules::DecayFactor(2), 0.1f * 0.666666f * 0.666666f, 1e-7f);
    // Speed falls by level band: 3 gives 0.065, both 4 and 8 give 0.05, and 9 gives 0.04. A second
    // argument of 0 gives a speed of 0.
    EXPECT_FLOAT_EQ(CLevelRules::SpeedForLevel(3), 0.065f);
    EXPECT_FLOAT_EQ(CLevelRules::SpeedForLevel(4), 0.05f);
    EXPECT_FLOAT_EQ(CLevelRules::SpeedForLevel(8), 0.05f);
    EXPECT_FLOAT_EQ(CLevelRules::SpeedForLevel(9), 0.04f);
    EXPECT_FLOAT_EQ(CLevelRules::SpeedForLevel(9, 0), 0.0f);
    // UpgradeStepValue rises from 10 at 0 to 30 at 4. UpgradeTierValue is 240 at 0, 300 at 1 and
    // 390 at 4.
    EXPECT_FLOAT_EQ(CLevelRules::UpgradeStepValue(0), 10.0f);
    EXPECT_FLOAT_EQ(CLevelRules::UpgradeStepValue(4), 30.0f);
    EXPECT_FLOAT_EQ(CLevelRules::UpgradeTierValue(0), 240.0f);
    EXPECT_FLOAT_EQ(CLevelRules::UpgradeTierValue(1), 300.0f);
    EXPECT_FLOAT_EQ(CLevelRules::UpgradeTierValue(4), 390.0f);
}

TEST(LevelRules, TotemRules) {
    // GreenTargetCount grows with both arguments, 5 at (2, 1) up to 12 at (4, 3). A first argument
    // of 1 yields 0 targets even at 3.
    EXPECT_EQ(CLevelRules::GreenTargetCount(2, 1), 5);
    EXPECT_EQ(CLevelRules::GreenTargetCount(3, 1), 6);
    EXPECT_EQ(CLevelRules::GreenTargetCount(3, 3), 8);
    EXPECT_EQ(CLevelRules::GreenTargetCount(4, 2), 10);
    EXPECT_EQ(CLevelRules::GreenTargetCount(4, 3), 12);
    EXPECT_EQ(CLevelRules::GreenTargetCount(1, 3), 0);
    // OrangeTime at a second argument of 3 runs 30, 45, 60, 90 for first arguments 1 to 4. Lower
    // second arguments give less: 45 at (3, 1) and 60 at (4, 2).
    EXPECT_FLOAT_EQ(CLevelRules::OrangeTime(1, 3), 30.0f);
    EXPECT_FLOAT_EQ(CLevelRules::OrangeTime(2, 3), 45.0f);
    EXPECT_FLOAT_EQ(CLevelRules::OrangeTime(3, 3), 60.0f);
    EXPECT_FLOAT_EQ(CLevelRules::OrangeTime(3, 1), 45.0f);
    EXPECT_FLOAT_EQ(CLevelRules::OrangeTime(4, 3), 90.0f);
    EXPECT_FLOAT_EQ(CLevelRules::OrangeTime(4, 2), 60.0f);

    // l is uninitialised and reused between calls, so each call must write all four entries for
    // these comparisons to hold.
    int32_t l[4];
    CLevelRules::TotemLevels(l, 1, 3);
    EXPECT_EQ((std::vector<int32_t>(l, l + 4)), (std::vector<int32_t>{1, 1, 0, 0}));
    CLevelRules::TotemLevels(l, 2, 1);
    EXPECT_EQ((std::vector<int32_t>(l, l + 4)), (std::vector<int32_t>{1, 1, 1, 1}));
    CLevelRules::TotemLevels(l, 3, 2);
    EXPECT_EQ((std::vector<int32_t>(l, l + 4)), (std::vector<int32_t>{2, 2, 1, 1}));
    CLevelRules::TotemLevels(l, 3, 3);
    EXPECT_EQ((std::vector<int32_t>(l, l + 4)), (std::vector<int32_t>{2, 2, 2, 2}));
    // With a first argument of 4, even a second argument of 1 fills every slot with 2, the same
    // result as (3, 3).
    CLevelRules::TotemLevels(l, 4, 1);
    EXPECT_EQ((std::vector<int32_t>(l, l + 4)), (std::vector<int32_t>{2, 2, 2, 2}));

    // At a second argument of 3 the value rises by 3 per step of the first argument (6, 9, 12,
    // 15). Lower second arguments give 10 at (3, 2) and 11 at (4, 1).
    EXPECT_EQ(CLevelRules::TotemPanelValue(1, 3), 6);
    EXPECT_EQ(CLevelRules::TotemPanelValue(2, 3), 9);
    EXPECT_EQ(CLevelRules::TotemPanelValue(3, 2), 10);
    EXPECT_EQ(CLevelRules::TotemPanelValue(3, 3), 12);
    EXPECT_EQ(CLevelRules::TotemPanelValue(4, 1), 11);
    EXPECT_EQ(CLevelRules::TotemPanelValue(4, 3), 15);

    // Both outputs start at -1 so the first call must write each. In the cases shown, a + b is 1
    // for (1, 3) and 2 for the others, until a first argument of 0 resets both to 0.
    int32_t a = -1, b = -1;
    CLevelRules::VioletTotemValues(1, 3, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    CLevelRules::VioletTotemValues(2, 1, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    CLevelRules::VioletTotemValues(3, 2, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    CLevelRules::VioletTotemValues(3, 3, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    CLevelRules::VioletTotemValues(4, 1, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    CLevelRules::VioletTotemValues(0, 1, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// Stage lengths follow from the table: stage 1 is 1–5, stage 2 is 6–11, stage 3 is 12–19, stage 4
// is 20–29, stage 5 is 30–41 and stage 6 is 42–56. So 41 is stage 5, position 12, and 57 opens
// stage 7. The result is 1 through stage 5 and 0 from stage 6 on. Level 0 returns 1 with stage 1,
// position 0.
TEST(LevelRules, SplitLevelIntoStages) {
    struct Case {
        int32_t Level, Stage, InStage, Result;
    };
    const Case cases[] = {{1, 1, 1, 1},   {5, 1, 5, 1},   {6, 2, 1, 1},   {11, 2, 6, 1},
                          {12, 3, 1, 1},  {19, 3, 8, 1},  {20, 4, 1, 1},  {29, 4, 10, 1},
                          {30, 5, 1, 1},  {41, 5, 12, 1}, {42, 6, 1, 0},  {56, 6, 15, 0},
                          {57, 7, 1, 0},  {0, 1, 0, 1}};
    for (const Case& c : cases) {
        // The -1 sentinels prove that both outputs are written for every case.
        int32_t stage = -1, in = -1;
        EXPECT_EQ(CLevelRules::SplitLevel(c.Level, stage, in), c.Result) << c.Level;
        EXPECT_EQ(stage, c.Stage) << c.Level;
        EXPECT_EQ(in, c.InStage) << c.Level;
    }
    int32_t stage = 0, in = 0;
    // A very large level returns 0, and its position only has to fall within 1..15, the length of
    // stages 6 and 7 above.
    EXPECT_EQ(CLevelRules::SplitLevel(2000000000, stage, in), 0);
    EXPECT_GE(in, 1);
    EXPECT_LE(in, 15);
}

TEST(LevelParams, SetUpValues) {
    CLevelParams p;
    // A fresh CLevelParams is in mode 0, with a 240 s level time capped at 720 s, a 10 s step and
    // six bonus tiers at 0.
    EXPECT_EQ(p.GameMode, 0);
    EXPECT_EQ(p.GemCeiling, 4);
    EXPECT_FLOAT_EQ(p.GemRatio, 0.33334f);
    EXPECT_FLOAT_EQ(p.LevelTime, 240.0f);
    EXPECT_FLOAT_EQ(p.MaxLevelTime, 720.0f);
    EXPECT_FLOAT_EQ(p.StepSeconds, 10.0f);
    EXPECT_EQ(p.BonusTiers, (std::vector<int32_t>(6, 0)));
    // TierOf reads the tier of bonus types 2..7. Type 2 reads the first entry (0), while 1 and 8
    // fall outside and give -1.
    EXPECT_EQ(p.TierOf(2), 0);
    EXPECT_EQ(p.TierOf(1), -1);
    EXPECT_EQ(p.TierOf(8), -1);
}

TEST(LevelParams, DrawChoosesAmongTheAllowedTypes) {
    // Seeding the shared Rand15 makes the 4000 draws repeatable, so the count thresholds below are
    // stable.
    Rand15::Global().Seed(12345);
    CLevelParams p;
    // TNT 2, Flash 3, Time 4, Adviser 5, Score 6, Solidarity 7.
    p.BonusTiers = {1, 2, 0, 3, 1, 2};
    std::map<int32_t, int> shortCounts, longCounts;
    for (int i = 0; i < 4000; ++i) {
        // Starting level at -9 makes the TierOf comparison prove that Draw wrote the level.
        int32_t type = 0, level = -9;
        ASSERT_EQ(p.Draw(0, type, level), 1);
        ++shortCounts[type];
        EXPECT_EQ(level, p.TierOf(type));
        ASSERT_EQ(p.Draw(1, type, level), 1);
        ++longCounts[type];
        EXPECT_EQ(level, p.TierOf(type));
    }
    // Although every type is open, the short draw (argument 0) yields only types 2, 3, 4 and 6.
    // The lambda collects the keys that actually occurred.
    EXPECT_EQ((std::set<int32_t>{2, 3, 4, 6}), ([&] {
                  std::set<int32_t> s;
                  for (auto& [t, n] : shortCounts)
                      s.insert(t);
                  return s;
              }()));
    // The long draw (argument 1) yields only types 5 and 7, and both occur.
    EXPECT_EQ(longCounts.size(), 2u);
    EXPECT_GT(longCounts[5], 0);
    EXPECT_GT(longCounts[7], 0);
    // Score is drawn again three times out of four: about 1/13 of the draws.
    EXPECT_LT(shortCounts[6], shortCounts[2] / 2);
    EXPECT_GT(shortCounts[6], 0);
}

TEST(LevelParams, DrawFallsBackAndFails) {
    Rand15::Global().Seed(7);
    CLevelParams p;
    // No type for the long draw is open, so it falls back to the short types and returns Time with
    // its tier 2.
    p.BonusTiers = {-1, -1, 2, -1, -1, -1};  // only Time
    int32_t type = 0, level = 0;
    ASSERT_EQ(p.Draw(1, type, level), 1);  // neither Adviser nor Solidarity: the others
    EXPECT_EQ(type, 4);
    EXPECT_EQ(level, 2);

    p.BonusTiers = {-1, -1, -1, -1, 0, -1};  // only Score: the redraw still ends
    // A hundred draws show that the Score redraw terminates even when Score is the only open type.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(p.Draw(0, type, level), 1);
        EXPECT_EQ(type, 6);
    }

    p.BonusTiers = {-1, -1, -1, 1, -1, -1};  // only Adviser: nothing for a row of four
    type = level = 77;
    // A failed draw returns 0 and leaves type at 77, so callers must check the result. The long
    // draw still finds Adviser.
    EXPECT_EQ(p.Draw(0, type, level), 0);
    EXPECT_EQ(type, 77);
    EXPECT_EQ(p.Draw(1, type, level), 1);
    EXPECT_EQ(type, 5);

    // With every type closed, both kinds of draw fail.
    p.BonusTiers.assign(6, -1);
    EXPECT_EQ(p.Draw(1, type, level), 0);
    EXPECT_EQ(p.Draw(0, type, level), 0);
}
