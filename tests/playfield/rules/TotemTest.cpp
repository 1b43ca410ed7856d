// The totems' action records applied to the board, one colour at a time.
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "RulesDriver.h"

namespace rulestest {
namespace {

// Twenty plain caps in the top rows, steel everywhere else.
BoardRows TwentyPlainCaps() {
    // The grid is 8 + 8 + 4 = 20 digit cells and 's' everywhere else. The green aiming test places
    // this board so that the new gems have only these twenty plain caps to choose from.
    return {"01234012", "34012340", "1234ssss", "ssssssss",
            "ssssssss", "ssssssss", "ssssssss", "ssssssss"};
}

// The dead board with three steel caps.
BoardRows SteelBoard() {
    // The three 's' cells sit at column,row (2,1), (5,4) and (7,7). The blue tests expect the
    // targets in exactly this board order: first, second and third.
    return {"01234012", "34s12340", "12340123", "40123401",
            "23401s34", "01234012", "34012340", "1234012s"};
}

// A running figure that keeps the targets the field hands it and emits the
// records it is given.
class RecordingFigure : public CTotem {
public:
    // The figure starts in kRunning because the blue and white tests expect a running figure in
    // its colour's slot to be handed targets through SetTarget.
    explicit RecordingFigure(int32_t colour) : CTotem(colour) { State = kRunning; }
    // Each call replaces both lists rather than appending to them. A test therefore sees only the
    // targets from the most recent Apply, which is what the 500 → 63 check in the white test
    // relies on.
    void SetTarget(const std::vector<CTotemPoint>& points,
                   const std::vector<CTotemCell>& cells) override {
        Points = points;
        Cells = cells;
    }
    // After pushing the records, it clears the queue. A later frame then emits nothing a second
    // time, so each queued record reaches the panel once.
    void EmitActions(CTotemPanel& panel) override {
        for (const CTotemAction& a : Emit)
            panel.PushAction(a);
        Emit.clear();
    }
    std::vector<CTotemPoint> Points;
    std::vector<CTotemCell> Cells;
    // These are the records handed out on the next EmitActions call. The test fills them before
    // the frame runs.
    std::vector<CTotemAction> Emit;
};

class TotemTest : public ::testing::Test {
protected:
    // Every test begins on level 9 with the dead board. A test that needs another layout calls
    // PlaceBoard again, which replaces this one.
    void SetUp() override {
        d.StartLevel(9);
        d.PlaceBoard(DeadBoard());
    }

    // Only kind, column, row and value are set here. Fields such as value2, spread, points,
    // flightTime and bonusType keep their defaults unless a test assigns them afterwards.
    CTotemAction Action(int32_t kind, int32_t column = 0, int32_t row = 0, int32_t value = 0) {
        CTotemAction a;
        a.kind = kind;
        a.column = column;
        a.row = row;
        a.value = value;
        return a;
    }
    // The panel's queued actions are overwritten, not appended to, and then applied at once. Each
    // call therefore sees exactly the given list and needs no frame.
    void Apply(const std::vector<CTotemAction>& actions) {
        d.Field().GetTotems().Actions = actions;
        d.Field().ApplyTotemActions();
    }
    // Installs a green totem in slot 0 with the given Tier and Level and with State 3. Slot 0's
    // shared pointer holds the object; the raw pointer returned is only for inspecting it
    // afterwards.
    CGreenTotem* Green(int32_t count, int32_t level) {
        auto* g = new CGreenTotem();
        g->Tier = count;
        g->Level = level;
        g->State = 3; // aiming
        d.Field().GetTotems().Places[0] = CSharedPtr<CTotem>(g);
        return g;
    }
    // The slot is chosen by the figure's colour. Colour 3 goes into Places[3] and colour 5 into
    // Places[5], which matches the blue and white tests.
    RecordingFigure* Running(int32_t colour) {
        auto* f = new RecordingFigure(colour);
        d.Field().GetTotems().Places[static_cast<size_t>(colour)] = CSharedPtr<CTotem>(f);
        return f;
    }
    // Counts the null cells over the whole board. The red tests read this count as the number of
    // caps removed, e.g. 4 after a block and 5 after a cross.
    int Empty() {
        int n = 0;
        for (const auto& row : d.Field().GetBoard())
            for (const auto& cap : row)
                n += cap.IsNull() ? 1 : 0;
        return n;
    }

    RulesDriver d;
};

// ---- Green ----

TEST_F(TotemTest, GreenAimsAtNoMoreNewGemsThanThePoolHolds) {
    CPlayField& f = d.Field();
    d.PlaceBoard(TwentyPlainCaps());
    CGreenTotem* green = Green(3, 1);
    // A pool of 4 gems with tier 3 yields exactly 4 aimed gems, so the aim never exceeds the pool.
    f.StartLevel({.Level = 9, .Gems = 4});
    Apply({Action(CTotemAction::kGreen)});
    EXPECT_EQ(green->Unigems.size(), 4u);

    // The list is cleared so the second aim is counted on its own. With a pool of 10, the aim
    // stops at six.
    green->Unigems.clear();
    f.StartLevel({.Level = 9, .Gems = 10});
    Apply({Action(CTotemAction::kGreen)});
    ASSERT_EQ(green->Unigems.size(), 6u);
    std::set<std::pair<int32_t, int32_t>> cells;
    int32_t last = -1;
    for (const auto& gem : green->Unigems) {
        const CSharedPtr<CCap> cap = d.Cap(gem->Column, gem->Row);
        ASSERT_FALSE(cap.IsNull());
        // Every aimed gem must sit on an existing cap whose colour is below kFirstSpecialColour,
        // never on a steel cell.
        EXPECT_LT(cap->Colour, CCap::kFirstSpecialColour);
        cells.insert({gem->Column, gem->Row});
        // Board order: rows first.
        const int32_t index = gem->Row * 8 + gem->Column;
        // The index must strictly increase. For example, (3,0) gives 3 and then (1,1) gives 9.
        // This proves both reading order and that no cell repeats.
        EXPECT_GT(index, last);
        last = index;
    }
    EXPECT_EQ(cells.size(), 6u);
}

// With an empty pool nothing is aimed. The gem already attached at (6,6) is still collected, by
// exactly one terminator.
TEST_F(TotemTest, GreenWithNoPoolOnlyCollects) {
    CPlayField& f = d.Field();
    CGreenTotem* green = Green(4, 3);
    f.StartLevel({.Level = 9, .Gems = 0});
    d.Attach(d.Cap(6, 6), CBonus::kGem);
    Apply({Action(CTotemAction::kGreen)});
    EXPECT_TRUE(green->Unigems.empty());
    EXPECT_EQ(d.Terminators().Live.size(), 1u);
}

// The board holds a plain gem at (1,1), a chained gem at (2,2) and a chained plain cap at (3,3).
// At level 3 each of them gets its own terminator, three in all.
TEST_F(TotemTest, GreenOfLevelThreeCollectsEveryGemAndStripsEveryChain) {
    CPlayField& f = d.Field();
    Green(2, 3);
    d.Attach(d.Cap(1, 1), CBonus::kGem);
    const CSharedPtr<CCap> chainedGem = d.Cap(2, 2);
    chainedGem->SetValue(2);
    d.Attach(chainedGem, CBonus::kGem);
    const CSharedPtr<CCap> chained = d.Cap(3, 3);
    chained->SetValue(2);

    Apply({Action(CTotemAction::kGreen)});
    const auto& live = d.Terminators().Live;
    ASSERT_EQ(live.size(), 3u);
    // The chain stripping comes first, with its sound; the cap stays.
    ASSERT_EQ(live[0]->Tokens.size(), 1u);
    EXPECT_TRUE(live[0]->Tokens[0] == chained);
    // kStripChain takes the chain off the cap without removing it. That is why (3,3) still holds
    // the same cap right after Apply.
    EXPECT_EQ(live[0]->Group.Modes[0], CPlayField::kStripChain);
    EXPECT_EQ(live[0]->SoundQueued, 1);
    EXPECT_TRUE(d.Cap(3, 3) == chained);
    // The gems go whatever their chains; their sound waits for the ray.
    EXPECT_EQ(live[1]->Group.Modes[0], CPlayField::kRemoveAlways);
    EXPECT_EQ(live[2]->Group.Modes[0], CPlayField::kRemoveAlways);
    EXPECT_EQ(live[1]->SoundQueued, 0);
    EXPECT_EQ(live[2]->SoundQueued, 0);
    EXPECT_TRUE(d.Cap(1, 1).IsNull());
    EXPECT_TRUE(d.Cap(2, 2).IsNull());

    // After the removals finish, the stripped cap has no locks and is back at rest. The chained
    // gem is gone from the cap list entirely.
    d.FinishRemovals();
    EXPECT_EQ(chained->LockCount, 0);
    EXPECT_EQ(chained->State, CBoardElement::kAtRest);
    const auto& caps = f.GetCapList().GetCaps();
    EXPECT_EQ(std::count(caps.begin(), caps.end(), chainedGem), 0); // destroyed
}

// Below level 3, only the chained gem at (2,2) gets a terminator, in kRemoveOrdinary mode. It
// stays in its cell, and the chained cap at (3,3) is left at rest.
TEST_F(TotemTest, GreenBelowLevelThreeOnlyBreaksAChainOfAChainedGem) {
    Green(2, 1);
    const CSharedPtr<CCap> chainedGem = d.Cap(2, 2);
    chainedGem->SetValue(2);
    d.Attach(chainedGem, CBonus::kGem);
    const CSharedPtr<CCap> chained = d.Cap(3, 3);
    chained->SetValue(1);
    Apply({Action(CTotemAction::kGreen)});
    ASSERT_EQ(d.Terminators().Live.size(), 1u);
    EXPECT_EQ(d.Terminators().Live[0]->Group.Modes[0], CPlayField::kRemoveOrdinary);
    EXPECT_TRUE(d.Cap(2, 2) == chainedGem);
    EXPECT_EQ(chained->State, CBoardElement::kAtRest);
}

// The three unigems cover three cases. good lands on (0,0); taken points at (1,1), which already
// carries a gem, so it gets none; off lies outside the board. The record's value of 1, unlike the
// 0 used in the aiming tests, is what applies the arrivals here.
TEST_F(TotemTest, ArrivingGreenEffectsPutGemsOnTheirCaps) {
    CPlayField& f = d.Field();
    CGreenTotem* green = Green(2, 1);
    d.Attach(d.Cap(1, 1), CBonus::kGem); // already a carrier: no second gem
    CSharedPtr<CUnigem> good(new CUnigem());
    good->Column = 0;
    good->Row = 0;
    CSharedPtr<CUnigem> taken(new CUnigem());
    taken->Column = 1;
    taken->Row = 1;
    CSharedPtr<CUnigem> off(new CUnigem());
    off->Column = 12;
    off->Row = -3;
    green->Unigems = {good, taken, off};
    // The pool and bonus count are snapshotted so the deltas can be checked. Only good consumes a
    // pool gem and adds a bonus, so each changes by exactly one.
    const int32_t pool = f.GetGemPool();
    const size_t bonuses = d.Bonuses().Bonuses.size();

    Apply({Action(CTotemAction::kGreen, 0, 0, 1)});
    const CSharedPtr<CCap> cap = d.Cap(0, 0);
    EXPECT_EQ(cap->Gem, 1);
    ASSERT_FALSE(cap->Bonus.IsNull());
    EXPECT_EQ(cap->Bonus->Kind, CBonus::kGem);
    // The placed gem bonus takes the colour of the cap it lands on.
    EXPECT_EQ(cap->Bonus->Colour, cap->Colour);
    EXPECT_EQ(cap->Bonus->State, CBonus::kPlaced);
    EXPECT_EQ(d.Bonuses().Bonuses.size(), bonuses + 1);
    EXPECT_EQ(good->Cleared, 1);
    EXPECT_EQ(taken->Cleared, 0);
    EXPECT_EQ(f.GetGemPool(), pool - 1);
    // The list is emptied even though two of the three entries placed nothing.
    EXPECT_TRUE(green->Unigems.empty());
    EXPECT_EQ(d.Plays("GemIn.wav"), 1);

    // With the list already empty, a second arrival places nothing, and the GemIn count stays at
    // 1.
    Apply({Action(CTotemAction::kGreen, 0, 0, 1)});
    EXPECT_EQ(d.Plays("GemIn.wav"), 1); // no effect, no sound
}

// ---- Yellow, orange ----

TEST_F(TotemTest, YellowScoresAndFromTierTwoFillsTheSandBox) {
    CPlayField& f = d.Field();
    // Only the column differs between the two calls. Column 1 scores 1000 in a single
    // kRemovalFinished event with no TotemYellow2 sound. Column 2 scores 1500 and adds kSandFull,
    // the sound and a shake of 8.
    Apply({Action(CTotemAction::kYellow, 1, 2)});
    ASSERT_EQ(f.GetEvents().size(), 1u);
    EXPECT_EQ(f.GetEvents()[0].Kind, CFieldEvent::kRemovalFinished);
    EXPECT_EQ(f.GetEvents()[0].Value, 1000);
    EXPECT_EQ(d.Plays("TotemYellow2.wav"), 0);

    // The first call's events are dropped so the second call's events are indexed from 0.
    f.DropEvents();
    Apply({Action(CTotemAction::kYellow, 2, 2)});
    ASSERT_EQ(f.GetEvents().size(), 2u);
    EXPECT_EQ(f.GetEvents()[0].Value, 1500);
    EXPECT_EQ(f.GetEvents()[1].Kind, CFieldEvent::kSandFull);
    EXPECT_EQ(d.Plays("TotemYellow2.wav"), 1);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 8.0f);
    // Counter set 2 accumulates across both calls: slot 0 holds 1000 + 1500 = 2500, and slot 7
    // counts the one sand fill.
    EXPECT_EQ(f.GetCounters().Sets[2].Get(0), 2500);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(7), 1);
}

TEST_F(TotemTest, OrangeWinsTimeByItsTier) {
    CPlayField& f = d.Field();
    // Both records carry value 3 and differ only in value2. value2 4 wins 90 and value2 1 wins 30,
    // and each record makes its own kTimeWon event, in order.
    CTotemAction a = Action(CTotemAction::kOrange, 0, 0, 3);
    a.value2 = 4;
    CTotemAction b = Action(CTotemAction::kOrange, 0, 0, 3);
    b.value2 = 1;
    Apply({a, b});
    ASSERT_EQ(f.GetEvents().size(), 2u);
    EXPECT_EQ(f.GetEvents()[0].Kind, CFieldEvent::kTimeWon);
    EXPECT_FLOAT_EQ(f.GetEvents()[0].Amount, 90.0f);
    EXPECT_FLOAT_EQ(f.GetEvents()[1].Amount, 30.0f);
}

// ---- Red ----

TEST_F(TotemTest, RedBlastsABlockOrACross) {
    CPlayField& f = d.Field();
    // Value 1 blasts a 2×2 block whose top-left is (3,4). That is four terminators, four empty
    // cells and a shake of 1.25.
    Apply({Action(CTotemAction::kRed, 3, 4, 1)});
    EXPECT_EQ(d.Terminators().Live.size(), 4u);
    for (auto [c, r] : {std::pair{3, 4}, {4, 4}, {3, 5}, {4, 5}})
        EXPECT_TRUE(d.Cap(c, r).IsNull()) << c << "," << r;
    EXPECT_EQ(Empty(), 4);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 1.25f);
    EXPECT_EQ(d.Plays("TotemRed2.wav"), 1);

    d.PlaceBoard(DeadBoard());  // a fresh board, still
    // The block's terminators are cleared so that they do not linger into the cross check.
    d.Terminators().Clear();
    // Value 0 blasts a cross centred on (3,4): the centre and its four neighbours, so five cells
    // and a shake of 0.75.
    Apply({Action(CTotemAction::kRed, 3, 4, 0)});
    for (auto [c, r] : {std::pair{3, 4}, {2, 4}, {4, 4}, {3, 3}, {3, 5}})
        EXPECT_TRUE(d.Cap(c, r).IsNull()) << c << "," << r;
    EXPECT_EQ(Empty(), 5);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 0.75f);
}

TEST_F(TotemTest, RedAtTheEdgeSkipsTheMissingCells) {
    // A cross in the corner keeps only the centre and its two on-board neighbours, giving 3 cells.
    // A block at (7,7) keeps only itself, giving 1.
    Apply({Action(CTotemAction::kRed, 0, 0, 0)});
    EXPECT_EQ(Empty(), 3);
    d.PlaceBoard(DeadBoard());
    Apply({Action(CTotemAction::kRed, 7, 7, 1)});
    EXPECT_EQ(Empty(), 1);
    d.PlaceBoard(DeadBoard());
    // None of these records touches a board cell, including the one where INT_MAX + 1 would not
    // fit in 32 bits. So nothing is emptied.
    Apply({Action(CTotemAction::kRed, 100, -50, 0), Action(CTotemAction::kRed, INT_MAX, INT_MIN, 1),
           Action(CTotemAction::kRed, -2, 3, 0)});
    EXPECT_EQ(Empty(), 0);
    // The sound plays once per red record, five in all, including the three that removed nothing.
    EXPECT_EQ(d.Plays("TotemRed2.wav"), 5);
}

// ---- Blue ----

TEST_F(TotemTest, BlueAimsAtTheSteelAndAtLevelThreeEndsIt) {
    CPlayField& f = d.Field();
    d.PlaceBoard(SteelBoard());
    // The level loaded here sets a steel probability of 0.2. The test reads it back before value 3
    // clears it.
    ASSERT_NE(f.LoadLevel(d.Dir().Write("l9.lvl", "STEEL 0.2 4\n")), 0);
    RecordingFigure* blue = Running(3);
    // With value 2, the running blue figure receives the three steel cells in board order. Its
    // points are those cells' world positions from CellToWorld(..., true), as checked for the
    // second point at (5,4).
    Apply({Action(CTotemAction::kBlue, 0, 0, 2)});
    ASSERT_EQ(blue->Cells.size(), 3u);
    EXPECT_EQ(blue->Cells[0].Column, 2);
    EXPECT_EQ(blue->Cells[0].Row, 1);
    EXPECT_EQ(blue->Cells[2].Column, 7);
    EXPECT_EQ(blue->Cells[2].Row, 7);
    const CVector3 p = f.CellToWorld(5, 4, true);
    EXPECT_FLOAT_EQ(blue->Points[1].X, p.X);
    EXPECT_FLOAT_EQ(blue->Points[1].Y, p.Y);
    EXPECT_FLOAT_EQ(f.GetSteelProbability(), 0.2f);

    // Value 3 sets both the steel probability and the steel limit to zero and plays TotemBlue3.
    Apply({Action(CTotemAction::kBlue, 0, 0, 3)});
    EXPECT_FLOAT_EQ(f.GetSteelProbability(), 0.0f);
    EXPECT_EQ(f.GetSteelLimit(), 0);
    EXPECT_EQ(d.Plays("TotemBlue3.wav"), 1);
}

TEST_F(TotemTest, BlueHitsShatterSteelWithOneSoundAtTheirMeanX) {
    CPlayField& f = d.Field();
    d.PlaceBoard(SteelBoard());
    CTotemAction a = Action(CTotemAction::kBlue, 2, 1, 0);
    a.spread = 1.0f;
    CTotemAction b = Action(CTotemAction::kBlue, 5, 4, 0);
    b.spread = 0.0f;
    // The hits at (2,1) and (5,4) shatter their steel caps with one terminator each. (9,9) is off
    // the board and does nothing. Spreads of 1.0 and 0.0 leave a shake of 1.0, and the batch plays
    // TotemBlue2 just once.
    Apply({a, b, Action(CTotemAction::kBlue, 9, 9, 0)});
    EXPECT_TRUE(d.Cap(2, 1).IsNull());
    EXPECT_TRUE(d.Cap(5, 4).IsNull());
    EXPECT_EQ(d.Terminators().Live.size(), 2u);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 1.0f);
    EXPECT_EQ(d.Plays("TotemBlue2.wav"), 1);
}

// ---- White ----

TEST_F(TotemTest, WhiteChoosesDistinctLandedCaps) {
    CPlayField& f = d.Field();
    // Clearing Landed on (0,0) shuts it out of the choice, so no chosen cell may be (0,0).
    d.Cap(0, 0)->Landed = 0;
    RecordingFigure* white = Running(5);
    Apply({Action(CTotemAction::kWhite, 0, 0, 5)});
    ASSERT_EQ(white->Cells.size(), 5u);
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const CTotemCell& c : white->Cells) {
        EXPECT_FALSE(c.Column == 0 && c.Row == 0);
        cells.insert({c.Column, c.Row});
    }
    EXPECT_EQ(cells.size(), 5u);
    // A request for 500 is capped at the 63 landed cells, which is 64 minus the one at (0,0).
    Apply({Action(CTotemAction::kWhite, 0, 0, 500)});
    EXPECT_EQ(white->Cells.size(), 63u);
    // A negative count raises the recheck-board flag, which the test then reads.
    Apply({Action(CTotemAction::kWhite, 0, 0, -1)});
    EXPECT_EQ(f.GetRecheckBoardFlag(), 1);
}

TEST_F(TotemTest, WhitePaintRecoloursAndReplacesAGem) {
    const CSharedPtr<CCap> gemCap = d.Cap(4, 4);
    const CSharedPtr<CBonus> oldGem = d.Attach(gemCap, CBonus::kGem);
    const CSharedPtr<CCap> plain = d.Cap(1, 0);
    const CSharedPtr<CCap> withScore = d.Cap(2, 0);
    d.Attach(withScore, CBonus::kScore, 1);

    // With value 0, value2 is the paint colour. The plain cap just changes colour. The gem cap
    // gets a fresh gem bonus in the new colour, and its old one is no longer registered, so
    // RemoveBonus returns -1. The score bonus keeps its bonus but is recoloured to 5. One
    // TotemWhite2 plays for the three records.
    CTotemAction a = Action(CTotemAction::kWhite, 1, 0, 0);
    a.value2 = 6;
    CTotemAction b = Action(CTotemAction::kWhite, 4, 4, 0);
    b.value2 = 6;
    CTotemAction c = Action(CTotemAction::kWhite, 2, 0, 0);
    c.value2 = 5;
    Apply({a, b, c});
    EXPECT_EQ(plain->Colour, 6);
    EXPECT_EQ(plain->Gem, 0);
    EXPECT_TRUE(plain->Bonus.IsNull());
    EXPECT_EQ(gemCap->Colour, 6);
    ASSERT_FALSE(gemCap->Bonus.IsNull());
    EXPECT_FALSE(gemCap->Bonus == oldGem);
    EXPECT_EQ(gemCap->Bonus->Kind, CBonus::kGem);
    EXPECT_EQ(gemCap->Bonus->Colour, 6);
    EXPECT_EQ(d.Bonuses().RemoveBonus(oldGem), -1);
    EXPECT_EQ(withScore->Bonus->Colour, 5);
    EXPECT_EQ(d.Plays("TotemWhite2.wav"), 1);
}

TEST_F(TotemTest, WhitePaintOfAnUnknownColourTakesAColourInPlay) {
    CPlayField& f = d.Field();
    CTotemAction a = Action(CTotemAction::kWhite, 3, 3, 0);
    // 77 is not among GetColours, so the painted cell must end up with one of the colours in play
    // instead.
    a.value2 = 77;
    Apply({a});
    const int32_t colour = d.Cap(3, 3)->Colour;
    EXPECT_NE(std::find(f.GetColours().begin(), f.GetColours().end(), colour), f.GetColours().end());
    // A cell with nothing landed is left alone.
    d.Cap(5, 5)->Landed = 0;
    const int32_t before = d.Cap(5, 5)->Colour;
    a.column = 5;
    a.row = 5;
    // The target colour is chosen to differ from the current one. An unchanged colour therefore
    // shows that the cell with Landed 0 was skipped.
    a.value2 = before == 0 ? 1 : 0;
    Apply({a});
    EXPECT_EQ(d.Cap(5, 5)->Colour, before);
}

// ---- Violet ----

TEST_F(TotemTest, VioletLaunchesABonusThatFindsACap) {
    CPlayField& f = d.Field();
    // The column becomes the bonus Param (2) and the row its ZOrder (7). fromPoint, toPoint and
    // flightTime become Pos, Target and Duration.
    CTotemAction a = Action(CTotemAction::kViolet, 2, 7);
    a.fromPoint[0] = 10.0f;
    a.fromPoint[1] = 20.0f;
    a.fromPoint[2] = 30.0f;
    a.toPoint[0] = 40.0f;
    a.toPoint[1] = 50.0f;
    a.toPoint[2] = 60.0f;
    a.flightTime = 0.5f;
    a.bonusType = CBonus::kFlash;
    CTotemAction unknown = a;
    // A bonusType of 9 creates no bonus, so only one bonus exists after both records.
    unknown.bonusType = 9;
    Apply({a, unknown});
    ASSERT_EQ(d.Bonuses().Bonuses.size(), 1u);
    const CSharedPtr<CBonus> b = d.Bonuses().Bonuses[0];
    EXPECT_EQ(b->Kind, CBonus::kFlash);
    EXPECT_EQ(b->Param, 2);
    EXPECT_EQ(b->CreatedInPlay, 1);
    EXPECT_EQ(b->State, CBonus::kPopping);
    EXPECT_EQ(b->ZOrder, 7);
    EXPECT_FLOAT_EQ(b->Pos[0], 10.0f);
    EXPECT_FLOAT_EQ(b->Target[2], 60.0f);
    EXPECT_FLOAT_EQ(b->Duration, 0.5f);
    EXPECT_FLOAT_EQ(b->FarScale, 1.0f);
    // At launch the bonus is still popping and sits on no cap.
    EXPECT_EQ(d.CountCaps([&](const CCap& c) { return c.Bonus == b; }), 0);

    // It pops, asks for a cap, flies in and lands with its drop sound; the
    // board is busy and does not refill.
    f.SetActive(true);
    d.Frames(90);
    EXPECT_EQ(d.CountCaps([&](const CCap& c) { return c.Bonus == b; }), 1);
    EXPECT_EQ(b->State, CBonus::kPlaced);
    EXPECT_EQ(d.Plays("BonusDrop.wav"), 1);
}

TEST_F(TotemTest, RecordsFromThePanelAreAppliedByTheFrame) {
    CPlayField& f = d.Field();
    CTotemAction a = Action(CTotemAction::kOrange, 0, 0, 2);
    a.value2 = 3;
    CSharedPtr<RecordingFigure> figure(new RecordingFigure(4));
    // The figure is added as active and emits its records through the panel on the next frame.
    // Value 2 with value2 3 wins 45, and counter set 2 slot 6 reads 1 afterwards.
    figure->Emit = {a, Action(CTotemAction::kLaunched)};
    f.GetTotems().AddActive(figure);
    d.Frame();
    EXPECT_EQ(d.CountEvents(CFieldEvent::kTimeWon), 1);
    EXPECT_FLOAT_EQ(d.LastEvent(CFieldEvent::kTimeWon)->Amount, 45.0f);
    EXPECT_EQ(f.GetCounters().Sets[2].Get(6), 1);
}

} // namespace
} // namespace rulestest
