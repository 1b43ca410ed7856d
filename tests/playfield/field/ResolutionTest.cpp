// Match resolution and cascades: terminators and emptied cells, chains kept by
// the terminator, bonuses for long rows, bonuses handed over or dismissed, the
// chain counter and its combo event, frenzy and Score multipliers, and a level
// won through a collected gem.
#include <gtest/gtest.h>

#include "FieldDriver.h"
#include "effects/DuneEffect.h"
#include "effects/Sandbox.h"

using namespace fieldtest;

namespace {

// The dead board with a ready row of colour 5 in row 7, columns 0..n-1.
BoardRows RowOf5(int n) {
    // Starts from the dead board and overwrites only row 7, the bottom row. For n = 3, replace(0,
    // 3, 3, '5') turns the first three characters into "555" and leaves the remaining five from
    // the dead row.
    BoardRows rows = DeadBoard();
    rows[7].replace(0, static_cast<size_t>(n), static_cast<size_t>(n), '5');
    return rows;
}

class Resolution : public ::testing::Test {
protected:
    // Events queued while the level starts are dropped, so each test's event counts and GetEvents
    // checks see only what its own steps produced.
    void SetUp() override {
        d.StartLevel(1);
        f.DropEvents();
    }
    // Frames until every removal of the board has been scored.
    void RunRemovals() {
        // The 200-frame bound makes a removal that never finishes fail the later expectations
        // instead of hanging the run.
        for (int i = 0; i < 200 && (!d.Terminators().Live.empty()); ++i)
            d.Frame();
    }
    FieldDriver d;
    CPlayField& f = d.Field();
};

} // namespace

TEST_F(Resolution, ReadyRowBecomesOneTerminatorAndEmptyCells) {
    d.PlaceBoard(RowOf5(3));
    std::vector<CSharedPtr<CCap>> row;
    for (int c = 0; c < 3; ++c)
        row.push_back(f.CapAt(c, 7));

    EXPECT_EQ(f.RecheckBoard(), 1);
    ASSERT_EQ(d.Terminators().Live.size(), 1u);
    const CTerminator& t = *d.Terminators().Live[0];
    EXPECT_EQ(t.Tokens.size(), 3u);
    EXPECT_EQ(d.Terminators().SoundQueue.size(), 1u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(f.CapAt(c, 7).IsNull());
        EXPECT_EQ(row[static_cast<size_t>(c)]->State, CBoardElement::kRemoving);
        EXPECT_EQ(row[static_cast<size_t>(c)]->Landed, 0);
    }
    // These counters are read straight after the recheck, before any frame runs; the score slot
    // below changes only once the removal finishes.
    EXPECT_EQ(f.GetCounters().Sets[2].Get(3), 1);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(9), 3);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(2), 3);
    EXPECT_EQ(f.GetBonuses()->Bonuses.size(), 0u);

    RunRemovals();
    EXPECT_EQ(d.CountEvents(CFieldEvent::kRemovalFinished), 1);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(0), 100);
    ASSERT_GE(f.GetPopups().Count(), 1u);
    EXPECT_EQ(f.GetPopups().GetPopups()[0]->Text, "100");
    // A use count of 1 means the local vector is the last holder.
    for (const auto& cap : row)
        EXPECT_EQ(cap.UseCount(), 1u) << "a shattered cap left the board and the cap list";
    ASSERT_TRUE(d.RunUntilSettled());
    EXPECT_EQ(d.CountCaps([](const CCap&) { return true; }), 64);
}

TEST_F(Resolution, ChainedCapLosesOneChainAndStays) {
    d.PlaceBoard(RowOf5(3));
    CSharedPtr<CCap> chained = f.CapAt(1, 7);
    // SetValue(2) gives the middle cap two chains, so the terminator takes one chain and leaves it
    // at LockCount 1 rather than shattering it.
    chained->SetValue(2);

    EXPECT_EQ(f.RecheckBoard(), 1);
    EXPECT_TRUE(f.CapAt(1, 7) == chained);
    EXPECT_EQ(chained->State, CBoardElement::kRemoving);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(2), 2) << "only the free caps count as removed";
    RunRemovals();
    EXPECT_EQ(chained->LockCount, 1);
    EXPECT_EQ(chained->State, CBoardElement::kAtRest);
    EXPECT_EQ(chained->Landed, 1);
    ASSERT_TRUE(d.RunUntilSettled());
    // The cap rests in the bottom row or fell no further: nothing was below it.
    EXPECT_TRUE(f.CapAt(1, 7) == chained);
}

TEST_F(Resolution, LongRowsDrawBonusesOntoOtherFreeCaps) {
    // Only TNT for rows of four; only Adviser (tier 2) among the long-row types.
    d.Params().BonusTiers = {0, -1, -1, 2, -1, -1};
    // With these tiers, a row of four yields TNT with Param 0 and a row of five yields Adviser
    // with Param 2, as the expectations below check.
    d.PlaceBoard(RowOf5(4));
    f.RecheckBoard();
    ASSERT_EQ(f.GetBonuses()->Bonuses.size(), 1u);
    CSharedPtr<CBonus> tnt = f.GetBonuses()->Bonuses[0];
    EXPECT_EQ(tnt->Kind, CBonus::kTnt);
    EXPECT_EQ(tnt->Param, 0);
    EXPECT_EQ(tnt->CreatedInPlay, 1);
    EXPECT_EQ(tnt->State, CBonus::kFlyingIn);
    // The removed caps are all kRemoving, so the one resting cap that carries the TNT lies outside
    // the row.
    EXPECT_EQ(d.CountCaps([&](const CCap& cap) {
                  return cap.Bonus == tnt && cap.State == CBoardElement::kAtRest;
              }),
              1);

    FieldDriver d5;
    d5.StartLevel(1);
    d5.Params().BonusTiers = {0, -1, -1, 2, -1, -1};
    d5.PlaceBoard(RowOf5(5));
    d5.Field().RecheckBoard();
    ASSERT_EQ(d5.Bonuses().Bonuses.size(), 1u);
    EXPECT_EQ(d5.Bonuses().Bonuses[0]->Kind, CBonus::kAdviser);
    EXPECT_EQ(d5.Bonuses().Bonuses[0]->Param, 2);

    // Nothing allowed: no bonus.
    FieldDriver none;
    none.StartLevel(1);
    none.Params().BonusTiers = {-1, -1, -1, -1, -1, -1};
    none.PlaceBoard(RowOf5(5));
    none.Field().RecheckBoard();
    EXPECT_TRUE(none.Bonuses().Bonuses.empty());
}

TEST_F(Resolution, TutorialSixPutsTheBonusOnTheMiddleCap) {
    d.Params().BonusTiers = {0, 0, 0, -1, 0, -1};
    d.PlaceBoard(RowOf5(4));
    // PostResult(6, 0) sets tutorial number 6, which is what sends the bonus to the cap at (4, 4).
    f.PostResult(6, 0);
    f.RecheckBoard();
    ASSERT_EQ(f.GetBonuses()->Bonuses.size(), 1u);
    EXPECT_TRUE(f.CapAt(4, 4)->Bonus == f.GetBonuses()->Bonuses[0]);
}

TEST_F(Resolution, FlyingBonusMovesOnOrIsDismissed) {
    d.PlaceBoard(RowOf5(3));
    CSharedPtr<CBonus> bonus;
    f.GetBonuses()->CreateBonus(bonus, CBonus::kTime, 1, 0, 1);
    bonus->FlyIn(0.0f, 0.0f, 50.0f, 39.0f, 0, 7, 1, 0.5f);
    CSharedPtr<CCap> carrier = f.CapAt(0, 7);
    carrier->SetBonus(bonus);

    f.RecheckBoard();
    // The carrier is removed, so the bonus moves to a resting cap, stays kFlyingIn and is not left
    // in the terminator's group.
    EXPECT_TRUE(carrier->Bonus.IsNull());
    EXPECT_EQ(d.CountCaps([&](const CCap& cap) {
                  return cap.Bonus == bonus && cap.State == CBoardElement::kAtRest;
              }),
              1);
    EXPECT_TRUE(d.Terminators().Live[0]->Group.Bonuses.empty());
    EXPECT_EQ(bonus->State, CBonus::kFlyingIn);

    // Every other cap is chained: the bonus has nowhere to go.
    FieldDriver lone;
    lone.StartLevel(1);
    lone.PlaceBoard(RowOf5(3));
    CPlayField& g = lone.Field();
    // Every cap except the three in the ready row gets one chain, so no free resting cap is left
    // to take the bonus and it turns to kFlyingOut.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (r != 7 || c > 2)
                g.CapAt(c, r)->SetValue(1);
    CSharedPtr<CBonus> orphan;
    g.GetBonuses()->CreateBonus(orphan, CBonus::kTime, 1, 0, 1);
    orphan->FlyIn(0.0f, 0.0f, 50.0f, 39.0f, 0, 7, 1, 0.5f);
    g.CapAt(0, 7)->SetBonus(orphan);
    g.RecheckBoard();
    EXPECT_EQ(orphan->State, CBonus::kFlyingOut);
    EXPECT_EQ(lone.CountCaps([&](const CCap& cap) { return cap.Bonus == orphan; }), 0);
}

TEST_F(Resolution, CascadeCountsTheChainAndReportsOneCombo) {
    // Column 0 holds a ready run of 5; the 6 above it lands beside two more 6s.
    BoardRows rows = DeadBoard();
    // Rows 5 to 7 of column 0 hold 5, 5, 5, and row 4 holds a 6. Once the 5s go, the 6 falls to
    // (0, 7) beside the 6s at columns 1 and 2, forming a second group and a chain of two.
    rows[4] = "63401234";
    rows[5] = "51234012";
    rows[6] = "54012340";
    rows[7] = "56640123";
    d.PlaceBoard(rows);
    f.BuildMatchMatrix();
    CMatchFinder groups = f.GetMatchFinder();
    // Before the cascade only the column of 5s is a group; the row of 6s exists only after the
    // fall.
    ASSERT_EQ(groups.FindGroups(3, 0), 1);

    ASSERT_TRUE(d.RunUntilSettled());
    ASSERT_EQ(d.CountEvents(CFieldEvent::kCombo), 1);
    for (const CFieldEvent& e : d.events) {
        if (e.Kind == CFieldEvent::kCombo) {
            EXPECT_GE(e.Value, 2);
        }
    }
    EXPECT_EQ(f.GetChainCounter(), 0);
    EXPECT_GE(f.GetCounters().Sets[2].Get(8), 2) << "the longest chain is kept";
}

TEST_F(Resolution, RecheckOfAQuietBoardClosesTheChain) {
    d.PlaceBoard(DeadBoard(), 1);
    // A chain of one closes with no event; the chain of three below closes with one combo of Value
    // 3, and both reset the counter to 0.
    EXPECT_EQ(f.RecheckBoard(), 0);
    EXPECT_TRUE(f.GetEvents().empty());
    d.PlaceBoard(DeadBoard(), 3);
    EXPECT_EQ(f.RecheckBoard(), 0);
    ASSERT_EQ(f.GetEvents().size(), 1u);
    EXPECT_EQ(f.GetEvents()[0].Kind, CFieldEvent::kCombo);
    EXPECT_EQ(f.GetEvents()[0].Value, 3);
    EXPECT_EQ(f.GetChainCounter(), 0);
}

TEST_F(Resolution, FrenzyDoublesAndScoreBonusesMultiply) {
    d.PlaceBoard(RowOf5(3));
    // Activating the dune puts the sandbox in frenzy mode, which doubles the plain score for three
    // caps from 100 to 200.
    f.GetDune()->SetActive(1, 0.0);
    ASSERT_EQ(f.GetDune()->Sandbox->Mode, CSandbox::kFrenzy);
    f.RecheckBoard();
    RunRemovals();
    EXPECT_EQ(f.GetCounters().Sets[2].Get(0), 200);
    ASSERT_GE(f.GetPopups().Count(), 1u);
    EXPECT_EQ(f.GetPopups().GetPopups()[0]->Text, "200");

    // A Score bonus of level 1 (factor 5) on a removed cap.
    FieldDriver s;
    s.StartLevel(1);
    s.PlaceBoard(RowOf5(3));
    CPlayField& g = s.Field();
    CSharedPtr<CBonus> score;
    g.GetBonuses()->CreateBonus(score, CBonus::kScore, 1, 0, 1);
    // Place, not FlyIn, puts the Score bonus straight onto the middle cap of the row, so it is
    // fired when that cap is removed.
    score->Place(0.0f, 0.0f, 50.0f, 39.0f, 1, 7);
    g.CapAt(1, 7)->SetBonus(score);
    g.RecheckBoard();
    for (int i = 0; i < 200 && !s.Terminators().Live.empty(); ++i)
        s.Frame();
    // Worked value: 5 * (1 + 2) * 50 = 750.
    EXPECT_EQ(g.GetCounters().Sets[2].Get(0), 5 * (1 + 2) * 50);
    EXPECT_EQ(g.GetCounters().Sets[2].Get(5), 1) << "the bonus was fired once";
}

TEST_F(Resolution, CollectedGemWinsTheLevel) {
    // The bottom two rows match OneMove: swapping (2, 6) and (2, 7) makes 5 5 5 at the start of
    // row 7. The only gem sits on the 5 at (0, 7), so the pool starts at 0.
    const std::string level =
        "GEMSCOUNT 1\n"
        "SET ( 0 1 2 3 4 5 )\n"
        "BEGIN \"01234012\" \"34012340\" \"12340123\" \"40123401\"\n"
        "      \"23401234\" \"01234012\" \"34512340\" \"55340123\"\n"
        "GEMS \"--------\" \"--------\" \"--------\" \"--------\"\n"
        "     \"--------\" \"--------\" \"--------\" \"g-------\"\n";
    FieldDriver w;
    ASSERT_NE(w.StartLevel(1, level), 0);
    CPlayField& g = w.Field();
    EXPECT_EQ(g.GetGemsToCollect(), 1);
    ASSERT_TRUE(w.RunUntilSettled());
    EXPECT_EQ(g.CapAt(0, 7)->Colour, 5);
    ASSERT_FALSE(g.CapAt(0, 7)->Bonus.IsNull());
    EXPECT_EQ(g.CapAt(0, 7)->Bonus->Kind, CBonus::kGem);
    EXPECT_EQ(g.GetGemPool(), 0);

    w.Click(2, 6);
    w.Click(2, 7);
    ASSERT_EQ(g.GetSwapList().size(), 1u);
    // Up to 1200 frames for the removal, the gem's flight and the level end. The loop stops as
    // soon as a completed level is counted.
    for (int i = 0; i < 1200 && w.levelsCompleted == 0; ++i)
        w.Frame();
    EXPECT_EQ(w.levelsCompleted, 1);
    EXPECT_EQ(g.GetGemsToCollect(), 0);
    EXPECT_EQ(g.GetLevelOver(), 1);
    EXPECT_EQ(g.GetGemsBar()->TotalCollected(), 1);
}
