// Swaps kept or sent back, the guards on cells and swaps, the field's state
// after construction and reset, the event queue order, the tutorial tip event,
// and the quarter-second test for a board without moves with its rebuild.
#include <gtest/gtest.h>

#include "FieldDriver.h"

using namespace fieldtest;

namespace {

class Swaps : public ::testing::Test {
protected:
    void SetUp() override {
        d.StartLevel(1);
        f.GetTotems().Ready = 0;  // a busy panel keeps the requests it receives
    }
    void RunUntilPairsDone() {
        // The loop runs while either the swap list or the recheck list has entries, and 240 frames
        // is the limit for both to drain.
        for (int i = 0; i < 240 && (!f.GetSwapList().empty() || !f.GetRecheckList().empty()); ++i)
            d.Frame();
    }
    FieldDriver d;
    CPlayField& f = d.Field();
};

// One swap of (2, 6) and (2, 7) makes the row 5 5 5 in row 7.
BoardRows OneMove() {
    // Row 6 column 2 is a 5 and row 7 starts "553", so exchanging (2, 6) and (2, 7) gives "555" in
    // row 7.
    BoardRows rows = DeadBoard();
    rows[6] = "34512340";
    rows[7] = "55340123";
    return rows;
}

} // namespace

TEST_F(Swaps, AcceptedSwapResolvesAndRequestsItsTotem) {
    d.PlaceBoard(OneMove());
    f.BuildMatchMatrix();
    // With no ready row before the swap, any terminator found later must come from the swap
    // itself.
    ASSERT_EQ(f.GetMatchFinder().HasRun(3, 0), 0);
    ASSERT_TRUE(f.GetMatchFinder().IsMove(2, 6, 2, 7, 3, 0));
    CSharedPtr<CCap> a = f.CapAt(2, 6);
    CSharedPtr<CCap> b = f.CapAt(2, 7);
    // While swapping, the sprite is drawn one layer lower. The saved layer shows that landing
    // restores it.
    const int32_t layer = a->Sprite->Layer;

    d.Click(2, 6);
    d.Click(2, 7);
    ASSERT_EQ(f.GetSwapList().size(), 1u);
    // The board cells are exchanged at the click, before the animation runs.
    EXPECT_TRUE(f.CapAt(2, 7) == a);
    EXPECT_TRUE(f.CapAt(2, 6) == b);
    EXPECT_EQ(a->State, CBoardElement::kSwapping);
    EXPECT_EQ(a->Sprite->Layer, layer - 1);
    EXPECT_EQ(f.IsCellSelectable(2, 7), 0);

    RunUntilPairsDone();
    EXPECT_EQ(a->Sprite->Layer, layer) << "the landing undoes the draw-order step";
    EXPECT_EQ(f.GetInvalidMove(), 0);
    ASSERT_EQ(d.Terminators().Live.size() + d.Terminators().Finished.size(), 1u);
    ASSERT_EQ(f.GetTotems().Requests.size(), 1u);
    // The request carries 5, the colour of the row the swap made.
    EXPECT_EQ(f.GetTotems().Requests.front(), 5);
}

TEST_F(Swaps, RejectedSwapFliesBack) {
    d.PlaceBoard(DeadBoard());
    CSharedPtr<CCap> a = f.CapAt(3, 7);
    CSharedPtr<CCap> b = f.CapAt(4, 7);
    d.Click(3, 7);
    d.Click(4, 7);
    ASSERT_EQ(f.GetSwapList().size(), 1u);
    RunUntilPairsDone();
    // No row forms, so the invalid-move flag is set and both caps return to their own cells at
    // rest, with no totem request and no terminator.
    EXPECT_EQ(f.GetInvalidMove(), 1);
    EXPECT_TRUE(f.CapAt(3, 7) == a);
    EXPECT_TRUE(f.CapAt(4, 7) == b);
    EXPECT_EQ(a->State, CBoardElement::kAtRest);
    EXPECT_EQ(a->Landed, 1);
    EXPECT_NEAR(a->Position.X, f.CellToWorld(3, 7, false).X, 1e-3f);
    EXPECT_TRUE(f.GetTotems().Requests.empty());
    EXPECT_TRUE(d.Terminators().Live.empty());
}

TEST_F(Swaps, SwapMakingTwoRowsResolvesBothGroups) {
    BoardRows rows = DeadBoard();
    // Swapping (3, 6) and (3, 7) gives row 6 "34066640" (6 6 6 at columns 3 to 5) and row 7
    // "15550123" (5 5 5 at columns 1 to 3): two groups from one check.
    rows[6] = "34056640";
    rows[7] = "15560123";
    d.PlaceBoard(rows);
    f.BuildMatchMatrix();
    ASSERT_EQ(f.GetMatchFinder().HasRun(3, 0), 0);
    f.SwapCaps(3, 6, 3, 7, 0);
    // Both caps come to rest at once.
    for (CSharedPtr<CCap> cap : {f.CapAt(3, 6), f.CapAt(3, 7)})
        cap->State = CBoardElement::kAtRest;
    EXPECT_EQ(f.CheckSwaps(), 2);
    EXPECT_EQ(d.Terminators().Live.size(), 2u);
    EXPECT_EQ(f.GetTotems().Requests.size(), 1u) << "one request per check";
}

TEST_F(Swaps, TheTotemRequestTakesTheColourOfTheCapInHand) {
    // The same swap makes a row of 6s and a row of 5s: whichever colour the
    // player holds is the one the totems hear of.
    for (const int32_t held : {5, 6}) {
        BoardRows rows = DeadBoard();
        rows[6] = "34056640";
        rows[7] = "15560123";
        d.PlaceBoard(rows);
        // The fixture's board is reused for both colours, so requests from the first pass are
        // cleared.
        f.GetTotems().Requests.clear();
        f.SwapCaps(3, 6, 3, 7, 0);
        for (CSharedPtr<CCap> cap : {f.CapAt(3, 6), f.CapAt(3, 7)})
            cap->State = CBoardElement::kAtRest;
        // After the swap, (3, 7) holds the 5 and (3, 6) holds the 6.
        f.GetCapSlot()->Select(held == 5 ? f.CapAt(3, 7) : f.CapAt(3, 6));
        ASSERT_EQ(f.GetCapSlot()->Colour, held);
        EXPECT_EQ(f.CheckSwaps(), 2);
        ASSERT_EQ(f.GetTotems().Requests.size(), 1u);
        EXPECT_EQ(f.GetTotems().Requests.front(), held);
    }
}

TEST_F(Swaps, MovingPairWaitsWhileRestedPairsBehindItAreChecked) {
    d.PlaceBoard(DeadBoard());
    // The first pair stays moving and only the second is forced to rest. CheckSwaps finds no row
    // on the dead board, keeps the moving pair and moves the rested pair to the recheck list.
    f.SwapCaps(0, 0, 1, 0, 0);
    f.SwapCaps(3, 3, 3, 4, 0);
    f.CapAt(3, 3)->State = CBoardElement::kAtRest;
    f.CapAt(3, 4)->State = CBoardElement::kAtRest;
    EXPECT_EQ(f.CheckSwaps(), 0);
    ASSERT_EQ(f.GetSwapList().size(), 1u);
    // First is the cap named first in SwapCaps, which now sits at (1, 0).
    EXPECT_TRUE(f.GetSwapList()[0].First == f.CapAt(1, 0));
    EXPECT_EQ(f.GetRecheckList().size(), 1u);
}

TEST_F(Swaps, BadCellsAreIgnored) {
    BoardRows rows = DeadBoard();
    // (0, 0) is emptied to test the empty-cell guard below.
    rows[0][0] = '.';
    d.PlaceBoard(rows);
    f.SwapCaps(0, 0, 1, 0, 0);    // an empty cell
    f.SwapCaps(2, 2, 4, 2, 0);    // not neighbours
    f.SwapCaps(2, 2, 3, 3, 0);    // diagonal
    f.SwapCaps(7, 0, 8, 0, 0);    // off the board
    f.SwapCaps(-1, 0, 0, 0, 0);
    EXPECT_TRUE(f.GetSwapList().empty());
    EXPECT_TRUE(f.GetRecheckList().empty());

    EXPECT_EQ(f.IsCellSelectable(-1, 0), 0);
    EXPECT_EQ(f.IsCellSelectable(0, 8), 0);
    EXPECT_EQ(f.IsCellSelectable(0, 0), 0);
    EXPECT_EQ(f.IsCellSelectable(1, 0), 1);
    f.CapAt(1, 0)->SetValue(1);
    EXPECT_EQ(f.IsCellSelectable(1, 0), 0) << "a chained cap";

    int32_t c = 0, r = 0;
    // One unit left of the origin fails and writes column -1, while one unit below the origin's Y
    // is still row 0.
    EXPECT_FALSE(f.WorldToCell(f.GetOrigin()[0] - 1.0f, f.GetOrigin()[1] - 1.0f, c, r));
    EXPECT_EQ(c, -1);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(f.WorldToCell(f.GetOrigin()[0] + 1.0f, f.GetOrigin()[1] - 1.0f, c, r));
    EXPECT_FALSE(f.WorldToCell(1.0e30f, 0.0f, c, r));
    // A cell's world point maps back to the same cell.
    const CVector3 p = f.CellToWorld(5, 6, true);
    EXPECT_TRUE(f.WorldToCell(p.X, p.Y, c, r));
    EXPECT_EQ(c, 5);
    EXPECT_EQ(r, 6);
}

TEST(FieldState, ConstructionAndReset) {
    FieldDriver d;
    CPlayField& f = d.Field();
    EXPECT_EQ(f.GetBoard().size(), 8u);
    EXPECT_EQ(f.GetBoard()[0].size(), 8u);
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 0);
    EXPECT_EQ(f.GetSource(), CPlayField::kLevelBoard);
    EXPECT_EQ(f.GetFieldState(), CPlayField::kMainBoard);
    EXPECT_EQ(f.GetInputOpen(), 1);
    EXPECT_TRUE(f.GetEvents().empty());
    // A fresh field already has room for at least 64 events before any is queued.
    EXPECT_GE(f.GetEvents().capacity(), 64u);
    // The layout's cells are 83 wide (odd): the origin moves by half a unit.
    EXPECT_FLOAT_EQ(f.GetOrigin()[0], f.GetBaseOrigin()[0] + 0.5f);

    f.StopPlay();
    // Reset after StopPlay clears the level-over flag and leaves input open.
    f.Reset(0);
    EXPECT_EQ(f.GetLevelOver(), 0);
    EXPECT_EQ(f.GetInputOpen(), 1);

    // A cap held elsewhere survives the reset; the board lets go of it.
    d.PlaceBoard(DeadBoard());
    CSharedPtr<CCap> kept = f.CapAt(0, 0);
    f.Reset(0);
    EXPECT_TRUE(f.CapAt(0, 0).IsNull());
    // Use count 1 shows the board and the field's other holders let the cap go, leaving only the
    // test's handle.
    EXPECT_EQ(kept.UseCount(), 1u);
}

TEST(FieldEvents, ReorderMovesEndsToTheBack) {
    FieldDriver d;
    CPlayField& f = d.Field();
    for (int32_t kind : {5, 1, 7, 6, 2, 5})
        f.QueueEvent(kind);
    // The return value is the number of events. Kinds 7 and 6 go behind the rest in their queued
    // order, while 5, 1, 2, 5 come out as 1, 2, 5, 5.
    EXPECT_EQ(f.ReorderEvents(), 6);
    std::vector<int32_t> kinds;
    for (const CFieldEvent& e : f.GetEvents())
        kinds.push_back(e.Kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 5, 5, 7, 6}));
    f.DropEvents();
    EXPECT_EQ(f.ReorderEvents(), 0);

    // PostResult(4, 2) queues one tip event with Value 2 and Extra 4 and sets tutorial number 4.
    f.PostResult(4, 2);
    ASSERT_EQ(f.GetEvents().size(), 1u);
    EXPECT_EQ(f.GetEvents()[0].Kind, CFieldEvent::kTutorialTip);
    EXPECT_EQ(f.GetEvents()[0].Value, 2);
    EXPECT_EQ(f.GetEvents()[0].Extra, 4);
    EXPECT_EQ(f.GetTutorialNumber(), 4);

    // Without a tutorial record the tips are off.
    f.CloseTutorialTip(0);
    int32_t step = -1;
    EXPECT_EQ(f.SelectTutorialTip(step), 0);
}

TEST(NoMoves, DeadBoardReportsOncePerTestAndOnlyWhenQuiet) {
    FieldDriver d;
    d.StartLevel(1);
    // Without a rebuild the board stays dead, so the test can repeat.
    d.rebuildOnNoMoves = false;
    d.PlaceBoard(DeadBoard());
    // After 0.2 s there is no report. The third 0.1 s frame gives one, and three more frames give
    // a second, so the test keeps firing while the board stays dead.
    d.Frame(0.1f);
    d.Frame(0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 0);
    d.Frame(0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 1);
    d.Frames(3, 0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 2);

    // Busy: no test at all; a moving cap: no event.
    d.events.clear();
    // A busy field skips the test entirely.
    d.Field().SetActive(true);
    d.Frames(5, 0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 0);
    d.Field().SetActive(false);
    // A duration of 100 cannot finish within five 0.1 s frames, so the cap keeps moving and no
    // event is sent.
    d.Field().CapAt(0, 0)->State = CBoardElement::kMoving;
    d.Field().CapAt(0, 0)->Duration = 100.0f;
    d.Field().CapAt(0, 0)->Elapsed = 0.0f;
    d.Frames(5, 0.1f);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 0);
}

TEST(NoMoves, RebuildGivesABoardWithAMoveAndKeepsFixedCaps) {
    FieldDriver d;
    d.StartLevel(1);
    d.PlaceBoard(DeadBoard());
    CPlayField& f = d.Field();
    // The fixed cap's colour is recorded so the rebuild can be checked for keeping it.
    f.CapAt(2, 3)->Fixed = 1;
    const int32_t fixedColour = f.CapAt(2, 3)->Colour;
    for (int i = 0; i < 400 && d.CountEvents(CFieldEvent::kNoMoves) == 0; ++i)
        d.Frame();
    ASSERT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 1);
    // The rebuild and its refill need a larger frame limit than the detection loop above.
    ASSERT_TRUE(d.RunUntilSettled(6000));
    f.BuildMatchMatrix();
    EXPECT_EQ(f.GetMatchFinder().HasMove(3, 0), 1);
    EXPECT_EQ(d.CountEvents(CFieldEvent::kNoMoves), 1);
    EXPECT_EQ(f.CapAt(2, 3)->Colour, fixedColour);
    EXPECT_EQ(f.CapAt(2, 3)->Fixed, 1);
}
