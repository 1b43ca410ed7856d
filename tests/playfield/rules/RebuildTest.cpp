// The no-move test, the rebuild of a dead board, the tutorial tip that
// restarts the board and the clearing of an abandoned level.
#include <cmath>
#include <string>

#include "RulesDriver.h"

namespace rulestest {
namespace {

using std::sqrt;

class RebuildTest : public ::testing::Test {
protected:
    void SetUp() override { d.StartLevel(1); }

    // The fall time of a cap over ten rows.
    float TenRowFall() { return sqrt(2.0f * 10.0f * d.Field().GetCellHeight() / 2000.0f); }

    RulesDriver d;
};

TEST_F(RebuildTest, NoMoveTestRunsEveryQuarterSecondOnAQuietDeadBoard) {
    d.rebuildOnNoMoves = false;
    d.PlaceBoard(DeadBoard());
    d.Frame(0.1f);
    d.Frame(0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 0);
    d.Frame(0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 1);
    // Nothing changes: one report per test.
    d.Frames(5, 0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 2);
}

TEST_F(RebuildTest, DeadBoardIsRebuiltWithItsFixedCapsAndHasAMove) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    // A fixed, chained gem carrier; a fixed cap with a TNT of level 2; a gem
    // carrier that is not fixed.
    CSharedPtr<CCap> fixedGem = d.Cap(2, 3);
    fixedGem->Fixed = 1;
    fixedGem->SetValue(1);
    d.Attach(fixedGem, CBonus::kGem);
    CSharedPtr<CCap> fixedTnt = d.Cap(5, 6);
    fixedTnt->Fixed = 1;
    d.Attach(fixedTnt, CBonus::kTnt, 2);
    d.Attach(d.Cap(0, 0), CBonus::kGem);
    const int32_t fixedGemColour = fixedGem->Colour;
    const int32_t fixedTntColour = fixedTnt->Colour;
    const int32_t pool = f.GetGemPool();

    for (int i = 0; i < 60 && d.CountEvents(CFieldEvent::kNoMoves) == 0; ++i)
        d.Frame(0.1f);
    ASSERT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 1);

    // The old board has gone, its gems back in the pool, its fixed caps noted.
    EXPECT_EQ(f.GetSource(), CPlayField::kRebuildRecords);
    EXPECT_EQ(f.GetBusy(), 1);
    EXPECT_EQ(f.GetInputOpen(), 0);
    EXPECT_EQ(f.GetGemPool(), pool + 2);
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);
    ASSERT_EQ(f.GetRebuildRecords().size(), 8u);
    const CRebuildRecord& gemRec = f.GetRebuildRecords()[3][2];
    EXPECT_EQ(gemRec.Empty, 0);
    EXPECT_EQ(gemRec.Column, 2);
    EXPECT_EQ(gemRec.Row, 3);
    EXPECT_EQ(gemRec.Colour, fixedGemColour);
    EXPECT_EQ(gemRec.LockCount, 1);
    EXPECT_EQ(gemRec.Gem, 1);
    EXPECT_EQ(gemRec.BonusFlag, 0);
    const CRebuildRecord& tntRec = f.GetRebuildRecords()[6][5];
    EXPECT_EQ(tntRec.BonusFlag, 1);
    EXPECT_EQ(tntRec.BonusType, CBonus::kTnt);
    EXPECT_EQ(tntRec.BonusLevel, 2);
    EXPECT_EQ(f.GetRebuildRecords()[0][0].Empty, 1);

    ASSERT_TRUE(d.RunUntilSettled());
    EXPECT_EQ(f.GetCapList().Count(), 64u); // every old cap left the cap list
    f.BuildMatchMatrix();
    EXPECT_EQ(f.GetMatchFinder().HasRun(3, 0), 0);
    EXPECT_EQ(f.GetMatchFinder().HasMove(3, 0), 1);

    const CSharedPtr<CCap> back = d.Cap(2, 3);
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(back->Colour, fixedGemColour);
    EXPECT_EQ(back->LockCount, 1);
    EXPECT_EQ(back->Gem, 1);
    EXPECT_EQ(back->Fixed, 1);
    const CSharedPtr<CCap> tnt = d.Cap(5, 6);
    ASSERT_FALSE(tnt.IsNull());
    EXPECT_EQ(tnt->Colour, fixedTntColour);
    ASSERT_FALSE(tnt->Bonus.IsNull());
    EXPECT_EQ(tnt->Bonus->Kind, CBonus::kTnt);
    EXPECT_EQ(tnt->Bonus->Param, 2);
    // The not-fixed gem may be anywhere now; exactly one gem cap per gem.
    EXPECT_EQ(d.CountCaps([](const CCap& c) { return c.Fixed != 0; }), 2);
}

TEST_F(RebuildTest, RebuildWithoutFixedCapsLeavesNoRecords) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    f.RebuildBoard(0.25f, 30);
    EXPECT_TRUE(f.GetRebuildRecords().empty());
    EXPECT_EQ(f.GetSource(), CPlayField::kRebuildRecords);
    d.reopenIn = 0.3f;
    ASSERT_TRUE(d.RunUntilSettled());
    f.BuildMatchMatrix();
    EXPECT_EQ(f.GetMatchFinder().HasRun(3, 0), 0);
    EXPECT_EQ(f.GetMatchFinder().HasMove(3, 0), 1);
}

TEST_F(RebuildTest, CapsTrembleInPlaceThenFallTenRows) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    const CSharedPtr<CCap> cap = d.Cap(4, 2);
    const CVector3 start = cap->Position;
    f.RebuildBoard(0.29f, 30);

    EXPECT_EQ(cap->State, CBoardElement::kMoving);
    EXPECT_EQ(cap->MotionPurpose, CCap::kLeaveBoard);
    EXPECT_EQ(cap->Landed, 0);
    EXPECT_FLOAT_EQ(cap->Elapsed, 0.0f);
    const float t = TenRowFall();
    EXPECT_NEAR(cap->Duration, 0.29f + t, 1e-4f);
    ASSERT_EQ(cap->Path.GetKeyCount(), 31u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_NEAR(cap->Path.GetDuration(i), 0.01f, 1e-6f);
        const CSplineKey& key = cap->Path.GetKey(i);
        EXPECT_LE(std::fabs(key.End[0] - start.X), 0.15f * cap->Size + 1e-3f);
        EXPECT_LE(std::fabs(key.End[1] - start.Y), 0.15f * cap->Size + 1e-3f);
    }
    EXPECT_NEAR(cap->Path.GetTotal(), 30.0f * 0.29f / 29.0f + t, 1e-4f);
    const CSplineKey& fall = cap->Path.GetLastKey();
    EXPECT_FLOAT_EQ(fall.End[1], f.CellToWorld(4, 12, false).Y);
    // It falls one column to the left up to four to the right.
    const float dc = (fall.End[0] - f.CellToWorld(4, 0, false).X) / f.GetCellWidth();
    EXPECT_GE(dc, -1.0f - 1e-4f);
    EXPECT_LE(dc, 5.0f + 1e-4f);
    EXPECT_NEAR(dc, std::round(dc), 1e-4f);
}

TEST_F(RebuildTest, DegeneratePathArgumentsGiveShortFiniteMotions) {
    CPlayField& f = d.Field();
    const float delays[] = {0.0f, -1.0f, NAN, INFINITY};
    const int32_t keys[] = {1, 0, -5, 1};
    for (int i = 0; i < 4; ++i) {
        d.PlaceBoard(DeadBoard());
        const CSharedPtr<CCap> cap = d.Cap(1, 1);
        f.RebuildBoard(delays[i], keys[i]);
        ASSERT_EQ(cap->Path.GetKeyCount(), 3u) << i;
        for (size_t k = 0; k < cap->Path.GetKeyCount(); ++k) {
            EXPECT_TRUE(std::isfinite(cap->Path.GetDuration(k))) << i;
            EXPECT_GE(cap->Path.GetDuration(k), 0.001f) << i;
        }
        EXPECT_TRUE(std::isfinite(cap->Duration)) << i;
        EXPECT_GE(cap->Duration, 0.001f) << i;
        float p[3];
        cap->Path.GetPoint(p, cap->Duration);
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1])) << i;
        f.ClearBonusGames();
    }
}

TEST_F(RebuildTest, ClosingTheInvalidMoveTipOnLevelOneRemembersItOnlyAfterThreeShows) {
    CPlayField& f = d.Field();
    // Tips on, the first two seen: a swap that makes no row brings the
    // invalid-move tip once its caps are back.
    d.Tutorial().QuestTutorial = 1;
    d.Tutorial().SetSwitch(CProfileSettings::kFirstTipSwitch, 1);
    d.Tutorial().SetSwitch(CProfileSettings::kFirstTipSwitch + 1, 1);
    d.rebuildOnNoMoves = false;
    d.PlaceBoard(DeadBoard());
    auto invalidMoveTip = [&] {
        f.SwapCaps(0, 0, 1, 0, 0);
        for (int i = 0; i < 300 && f.GetTutorialNumber() != 3; ++i)
            d.Frame();
        return f.GetTutorialNumber() == 3;
    };
    ASSERT_TRUE(invalidMoveTip());
    EXPECT_EQ(f.CloseTutorialTip(1), 0);
    EXPECT_EQ(f.GetTutorialNumber(), 0);
    ASSERT_TRUE(invalidMoveTip());
    EXPECT_EQ(f.CloseTutorialTip(1), 0);
    ASSERT_TRUE(invalidMoveTip());
    EXPECT_EQ(f.GetInvalidMoveTips(), 3);
    EXPECT_EQ(f.CloseTutorialTip(1), 3);

    // From level 2 on, its first close remembers it.
    d.StartLevel(2);
    d.PlaceBoard(DeadBoard());
    ASSERT_TRUE(invalidMoveTip());
    EXPECT_EQ(f.GetInvalidMoveTips(), 1);
    EXPECT_EQ(f.CloseTutorialTip(1), 3);
}

TEST_F(RebuildTest, ClosingATipMarksItSeenOnlyWhenRemembered) {
    CPlayField& f = d.Field();
    for (int32_t tip : {1, 2, 4, 5, 6, 8, 9, 10}) {
        f.PostResult(tip, 0);
        EXPECT_EQ(f.CloseTutorialTip(0), 0) << tip;
        EXPECT_EQ(f.GetTutorialNumber(), 0);
    }
    for (int32_t tip : {1, 2, 4, 5, 6, 8, 9, 10}) {
        f.PostResult(tip, 0);
        EXPECT_EQ(f.CloseTutorialTip(1), tip) << tip;
    }
    // The field only reads the switches: the caller records the tip.
    for (int32_t tip = 1; tip <= CProfileSettings::kTips; ++tip)
        EXPECT_EQ(d.Tutorial().Switch(CProfileSettings::kFirstTipSwitch + tip - 1), 0) << tip;
    // Without the switches nothing is remembered.
    f.ReadTipsFrom(nullptr);
    f.PostResult(2, 0);
    EXPECT_EQ(f.CloseTutorialTip(1), 0);
    f.ReadTipsFrom(&d.Tutorial());
    // Any other number only ends the tip; the sand box runs again.
    f.PostResult(42, 0);
    EXPECT_EQ(d.Sandbox()->Running, 0);
    EXPECT_EQ(f.CloseTutorialTip(1), 0);
    EXPECT_EQ(f.GetTutorialNumber(), 0);
    EXPECT_EQ(d.Sandbox()->Running, 1);
}

TEST_F(RebuildTest, ClosingTheBoardTipRestartsTheLevelBoard) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    const CSharedPtr<CCap> cap = d.Cap(6, 7);
    const float y = cap->Position.Y;
    f.SwapCaps(0, 0, 1, 0, 0);
    f.PostResult(7, 0);
    EXPECT_EQ(f.CloseTutorialTip(0), 0);

    EXPECT_EQ(d.Tutorial().Switch(CProfileSettings::kFirstTipSwitch + 6), 0);
    EXPECT_EQ(f.GetBusy(), 1);
    EXPECT_EQ(f.GetSource(), CPlayField::kLevelBoard);
    EXPECT_TRUE(f.GetSwapList().empty());
    EXPECT_TRUE(f.GetRecheckList().empty());
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);
    // Straight down, one key, free fall.
    EXPECT_EQ(cap->Path.GetKeyCount(), 1u);
    EXPECT_FLOAT_EQ(cap->Path.GetLastKey().End[0], cap->Position.X);
    EXPECT_FLOAT_EQ(cap->Path.GetLastKey().End[1], f.CellToWorld(6, 17, false).Y);
    EXPECT_NEAR(cap->Duration,
                sqrt(std::fabs(2.0f * (y - f.CellToWorld(6, 17, false).Y) / 2000.0f)), 1e-5f);
    EXPECT_EQ(cap->MotionPurpose, CCap::kLeaveBoard);
}

TEST_F(RebuildTest, DropAllCapsEndsTheLevelUntilTheNextReset) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    d.Attach(d.Cap(2, 2), CBonus::kGem);
    d.Sandbox()->Grains.push_back(SandDrop{1.0f, 2.0f, 0.1f});
    f.GetTotems().SetBlueFlag(1);
    f.GetTotems().Selected = 3;
    f.GetTotems().Ready = 0;
    f.GetAdviser().AddTime(1, 20.0f);
    f.GetCapSlot()->Select(d.Cap(0, 0));

    f.DropAllCaps();
    EXPECT_EQ(f.GetLevelOver(), 1);
    EXPECT_EQ(f.GetInputOpen(), 0);
    EXPECT_EQ(f.GetAdviser().State, 0);
    EXPECT_TRUE(f.GetCapSlot()->Cap.IsNull());
    EXPECT_TRUE(d.Sandbox()->Grains.empty());
    EXPECT_EQ(f.GetTotems().BlueFlag, 0);
    EXPECT_EQ(f.GetTotems().Selected, -1);
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);

    // The caps leave the cap list once they are below the board, their bonuses
    // with them; nothing refills while the level is over.
    d.Frames(120);
    EXPECT_EQ(f.GetCapList().Count(), 0u);
    EXPECT_TRUE(d.Bonuses().Bonuses.empty());
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 0);

    f.Reset(0);
    EXPECT_EQ(f.GetLevelOver(), 0);
    EXPECT_EQ(f.GetInputOpen(), 1);
}

} // namespace
} // namespace rulestest
