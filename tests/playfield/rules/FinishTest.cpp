// The end of a level, the landing of swapped caps and the pointer query.
#include <cmath>

#include "RulesDriver.h"

namespace rulestest {
namespace {

// Fixture for FinishLevel: each test starts level 1 of the quest and places the dead board, so
// every cell holds a cap when the level is ended.
class FinishTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.StartLevel(1);
        d.PlaceBoard(DeadBoard());
    }
    RulesDriver d;
};

TEST_F(FinishTest, EveryCapFallsTenRowsTogetherAndTheLevelIsComplete) {
    CPlayField& f = d.Field();
    // Gives the field state that a finished level must clear: a gem bonus on one cap, adviser time
    // and a cap held in the selection slot.
    d.Attach(d.Cap(3, 3), CBonus::kGem);
    f.GetAdviser().AddTime(1, 30.0f);
    f.GetCapSlot()->Select(d.Cap(1, 1));
    // Keeps its own handles to every cap, because FinishLevel empties the board cells while the
    // caps still live on in the cap list and fall away.
    std::vector<CSharedPtr<CCap>> caps;
    for (const auto& row : f.GetBoard())
        for (const auto& cap : row)
            caps.push_back(cap);

    f.FinishLevel();
    EXPECT_EQ(f.GetLevelOver(), 1);
    EXPECT_EQ(f.GetInputOpen(), 0);
    EXPECT_EQ(f.GetAdviser().State, 0);
    EXPECT_TRUE(f.GetCapSlot()->Cap.IsNull());
    ASSERT_EQ(f.GetEvents().size(), 1u);
    EXPECT_EQ(f.GetEvents()[0].Kind, CFieldEvent::kLevelComplete);
    // The board count is zero right after the call although the caps are still moving: the cells
    // are emptied at once and only the cap list keeps them.
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);

    // A fall from rest covers h = a·t²/2, so ten rows of height H take t = sqrt(20·H/a); with H =
    // 50 and a = 2000 that is sqrt(0.5) ≈ 0.707 s.
    const float t = std::sqrt(20.0f * f.GetCellHeight() / d.Motion().FallAcceleration);
    for (const CSharedPtr<CCap>& cap : caps) {
        EXPECT_EQ(cap->State, CBoardElement::kMoving);
        EXPECT_EQ(cap->MotionPurpose, CCap::kLeaveBoard);
        EXPECT_EQ(cap->Landed, 0);
        EXPECT_NEAR(cap->Duration, t, 1e-5f);
        const CSplineKey& key = cap->Path.GetLastKey();
        // The last key lies ten cell heights below the cap's position at the same X, so the fall
        // is straight down.
        EXPECT_NEAR(cap->Position.Y - key.End[1], 10.0f * f.GetCellHeight(), 1e-3f);
        EXPECT_FLOAT_EQ(key.End[0], cap->Position.X);
        // No vertical speed at the start: it accelerates downwards.
        float early[3];
        cap->Path.GetPoint(early, 0.05f * t);
        // Under constant acceleration 5% of the time covers 0.05² = 0.25% of the drop, inside the
        // 1% bound; a path at constant speed would already cover 5% and fail.
        EXPECT_LT(cap->Position.Y - early[1], 0.01f * 10.0f * f.GetCellHeight());
    }

    // Gone below the board together, with their bonuses; no refill follows.
    d.Frames(static_cast<int>(t / RulesDriver::kDt) + 3);
    // Three frames past the fall time every cap has left the cap list, and the gem bonus went with
    // its cap.
    EXPECT_EQ(f.GetCapList().Count(), 0u);
    EXPECT_TRUE(d.Bonuses().Bonuses.empty());
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);
}

// In quest mode FinishLevel also drops the queued sand grains and resets the totems: blue flag
// off, no selection (-1) and Ready set to 1.
TEST_F(FinishTest, QuestModeAlsoStopsTheSandAndTheTotems) {
    CPlayField& f = d.Field();
    d.Sandbox()->Grains.push_back(SandDrop{1.0f, 0.0f, 0.1f});
    f.GetTotems().SetBlueFlag(1);
    f.GetTotems().Selected = 2;
    f.GetTotems().Ready = 0;
    f.FinishLevel();
    EXPECT_TRUE(d.Sandbox()->Grains.empty());
    EXPECT_EQ(f.GetTotems().BlueFlag, 0);
    EXPECT_EQ(f.GetTotems().Selected, -1);
    EXPECT_EQ(f.GetTotems().Ready, 1);
}

TEST_F(FinishTest, OtherModesEmptyTheBoardButLeaveSandAndTotems) {
    CPlayField& f = d.Field();
    // A board of the first other mode keeps the quest's sand box.
    f.Reset(1);
    f.BuildBoard(0, 0);  // its own fill: an exact board is laid only in the quest
    d.Sandbox()->Grains.push_back(SandDrop{1.0f, 0.0f, 0.1f});
    f.GetTotems().SetBlueFlag(1);
    f.GetTotems().Selected = 2;
    f.FinishLevel();
    // Outside the quest the sand grain and both totem values are left as they were, yet the board
    // is still emptied.
    EXPECT_EQ(d.Sandbox()->Grains.size(), 1u);
    EXPECT_EQ(f.GetTotems().BlueFlag, 1);
    EXPECT_EQ(f.GetTotems().Selected, 2);
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);
    // Building the board may post events of its own, so only the last one is checked for the
    // level-complete report.
    ASSERT_FALSE(f.GetEvents().empty());
    EXPECT_EQ(f.GetEvents().back().Kind, CFieldEvent::kLevelComplete);
}

TEST_F(FinishTest, CapsHeldByATerminatorStayWithIt) {
    CPlayField& f = d.Field();
    d.Cap(4, 4)->SetValue(1);
    // A cap of value 1 gives a non-null handle from RemoveSingleCell, so the cap is now held by a
    // removal.
    ASSERT_FALSE(f.RemoveSingleCell(4, 4, 1).IsNull());
    f.FinishLevel();
    // FinishLevel leaves that cell alone: its cap stays in kRemoving and is the only cap still
    // counted on the board.
    const CSharedPtr<CCap> held = d.Cap(4, 4);
    ASSERT_FALSE(held.IsNull());
    EXPECT_EQ(held->State, CBoardElement::kRemoving);
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 1);
}

TEST_F(FinishTest, ASwappedFirstCapGetsItsDrawOrderBack) {
    CPlayField& f = d.Field();
    const CSharedPtr<CCap> a = d.Cap(0, 0);
    const CSharedPtr<CCap> b = d.Cap(1, 0);
    const int32_t layerA = a->Sprite->Layer;
    const int32_t layerB = b->Sprite->Layer;
    // Swapping lowers the first cap's sprite layer by one, e.g. 5 becomes 4, and LandCap puts it
    // back; the second cap keeps its layer.
    f.SwapCaps(0, 0, 1, 0, 0);
    EXPECT_EQ(a->Sprite->Layer, layerA - 1);

    f.LandCap(a);
    EXPECT_EQ(a->State, CBoardElement::kAtRest);
    EXPECT_EQ(a->Sprite->Layer, layerA);
    f.LandCap(b);
    EXPECT_EQ(b->State, CBoardElement::kAtRest);
    EXPECT_EQ(b->Sprite->Layer, layerB);

    // A cap of no pair keeps its state.
    const CSharedPtr<CCap> other = d.Cap(5, 5);
    // A cap that belongs to no swap pair keeps even a swapping state when landed.
    other->State = CBoardElement::kSwapping;
    f.LandCap(other);
    EXPECT_EQ(other->State, CBoardElement::kSwapping);
    // A null cap is accepted without effect.
    f.LandCap(CSharedPtr<CCap>());
}

// ForwardToCapList hits only moving caps, returns the hit and also writes it into its first
// argument.
TEST_F(FinishTest, ThePointerFindsOnlyAMovingCap) {
    CPlayField& f = d.Field();
    const CSharedPtr<CCap> cap = d.Cap(3, 6);
    const CVector3 p = cap->DrawnPosition();
    CSharedPtr<CCap> found;
    // A resting cap is not found even at its own drawn position.
    EXPECT_TRUE(f.ForwardToCapList(found, p.X, p.Y).IsNull());
    cap->StartMove(cap->Position.X, cap->Position.Y - 100.0f, 0.0f, 1.0f, 1, 1, 1, 1, 1, 1);
    // After a move starts, a point two units off the drawn position still lies inside the cap.
    EXPECT_TRUE(f.ForwardToCapList(found, p.X + 2.0f, p.Y - 2.0f) == cap);
    EXPECT_TRUE(found == cap);
    // Three cap sizes to the right lies outside it.
    EXPECT_TRUE(f.ForwardToCapList(found, p.X + 3.0f * cap->Size, p.Y).IsNull());
}

} // namespace
} // namespace rulestest
