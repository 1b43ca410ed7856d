// Bonuses fired on the board and the requests the bonuses send it.
#include <cmath>

#include "RulesDriver.h"

namespace rulestest {
namespace {

// A Solidarity bonus whose rays take 0.1 s more for every further target.
class RayBonus : public CBonusPlain {
public:
    explicit RayBonus(const CBonusContext& context) : CBonusPlain(kSolidarity, context) {}
    // Records the targets for the test and gives each one a delay of 0.1 s times its place in the
    // list, so three targets get 0.1, 0.2 and 0.3. The ordering test further down expects each
    // removal's Time to be minus its delay.
    void SetTargets(const std::vector<CBonusPoint>& targets, std::vector<float>& delays) override {
        Targets = targets;
        // The caller's vector is emptied first, so exactly one delay comes back for each target,
        // whatever it held before.
        delays.clear();
        for (size_t i = 0; i < targets.size(); ++i)
            delays.push_back(0.1f * static_cast<float>(i + 1));
    }
    // The targets from the last SetTargets call; tests read them to count the rays and check where
    // they point.
    std::vector<CBonusPoint> Targets;
};

// Nine caps of colour 2, two steel caps and no ready row.
BoardRows SolidarityBoard() {
    // Indexed as rows[row][column]: digits are cap colours, 's' is a steel cap and '.' (used
    // below) an empty cell.
    return {"01234015", "34012340", "12340s53", "40123401",
            "23401234", "0s234015", "34012340", "12340153"};
}

class BonusTest : public ::testing::Test {
protected:
    // Each test starts from a fresh driver with level 1 already begun.
    void SetUp() override { d.StartLevel(1); }

    // With only a code given, the request carries zero arguments, a null source and a zero value.
    CBonusRequest Request(int32_t code, int32_t a = 0, int32_t b = 0, int32_t c = 0,
                          CSharedPtr<CBonus> source = CSharedPtr<CBonus>(), float value = 0.0f) {
        CBonusRequest r;
        r.Code = code;
        r.A = a;
        r.B = b;
        r.C = c;
        r.Source = source;
        r.Value = value;
        return r;
    }
    // Pending is replaced, not appended to, and cleared afterwards, so each Apply carries out
    // exactly this one request and leaves nothing for the next.
    void Apply(const CBonusRequest& r) {
        d.Bonuses().Pending.assign(1, r);
        d.Field().ApplyBonusRequests();
        d.Bonuses().Pending.clear();
    }
    // Counter 5 of set 2; the blast test expects 2 after two bonuses were fired.
    int32_t FiredCounter() { return d.Field().GetCounters().Sets[2].Get(5); }

    // Param carries the level, and colour 2 matches the nine colour-2 caps of SolidarityBoard. The
    // raw pointer goes out through ray so the test can read the targets the board handed to it.
    CSharedPtr<CBonus> Solidarity(int32_t level, int32_t column, int32_t row, RayBonus** ray) {
        auto* b = new RayBonus(d.Bonuses().Context);
        CSharedPtr<CBonus> handle(b);
        b->Param = level;
        b->Colour = 2;
        b->Column = column;
        b->Row = row;
        d.Bonuses().AddBonus(handle);
        *ray = b;
        return handle;
    }

    RulesDriver d;
};

// ---- Firing ----

TEST_F(BonusTest, BlastsShakeTheBoardByLevelAndPlayTheirSound) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    const CSharedPtr<CBonus> tnt = d.Attach(d.Cap(0, 0), CBonus::kTnt, 2);
    f.ActivateBonus(tnt);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 2.5f);
    EXPECT_EQ(d.Plays("TNT.wav"), 1);
    EXPECT_EQ(tnt->Dead, 1);

    d.PlaceBoard(DeadBoard());  // a fresh board, still
    f.ActivateBonus(d.Attach(d.Cap(1, 0), CBonus::kFlash, 0));
    // 2.0 rather than 2.5 plus 2.0 shows that the TNT's shake did not carry over into the flash's.
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 2.0f);
    EXPECT_EQ(d.Plays("Flash.wav"), 1);
    EXPECT_EQ(FiredCounter(), 2);
}

TEST_F(BonusTest, AFiredGemTakesTheNextFreeSlotOfItsColour) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    // A few frames of open play start the wait for a move.
    d.Frames(3);
    ASSERT_GT(f.GetMoveTimer(), 0.0f);
    f.GetGemsBar()->AddGem(0);
    const CSharedPtr<CBonus> first = d.Attach(d.Cap(0, 0), CBonus::kGem);
    const CSharedPtr<CBonus> second = d.Attach(d.Cap(2, 1), CBonus::kGem);
    ASSERT_EQ(first->Colour, second->Colour);
    const int32_t colour = first->Colour;
    f.ActivateBonus(first);
    f.ActivateBonus(second);
    float slot2[3], slot3[3];
    // Ordinals 1 and 2 name the first and second gem in flight after those already collected. The
    // two fired gems must therefore aim at these two different slots.
    f.GetGemsBar()->GemTarget(slot2, colour, 1);
    f.GetGemsBar()->GemTarget(slot3, colour, 2);
    auto* a = dynamic_cast<CBonusGem*>(first.Get());
    auto* b = dynamic_cast<CBonusGem*>(second.Get());
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->FlyTarget[0], slot2[0]);
    EXPECT_FLOAT_EQ(b->FlyTarget[0], slot3[0]);
    EXPECT_NE(a->FlyTarget[0], b->FlyTarget[0]);
    EXPECT_EQ(d.Plays("GemOut.wav"), 2);
    // Firing a gem sets the move wait back to zero.
    EXPECT_FLOAT_EQ(f.GetMoveTimer(), 0.0f);
}

TEST_F(BonusTest, AGemReachingTheBarLowersTheGemsToCollect) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    const CSharedPtr<CCap> cap = d.Cap(5, 5);
    const int32_t colour = cap->Colour;
    d.Attach(cap, CBonus::kGem);
    const int32_t before = f.GetGemsToCollect();
    // A non-null result means a removal was started. The gem fires only once it finishes, so the
    // frames below are needed.
    ASSERT_FALSE(f.RemoveSingleCell(5, 5, 1).IsNull());
    // The removal finishes and fires the gem; the gem flies to the bar. The
    // board is busy and does not refill.
    f.SetActive(true);
    d.Frames(90);
    EXPECT_EQ(f.GetGemsToCollect(), before - 1);
    EXPECT_EQ(f.GetGemsBar()->Collected(colour), 1);
    EXPECT_EQ(d.Plays("GemBar.wav"), 1);
    // A gem that reaches the bar leaves the bonus list.
    EXPECT_TRUE(d.Bonuses().Bonuses.empty());
}

TEST_F(BonusTest, SolidarityOfLevelZeroSparesAThirdOfItsColour) {
    CPlayField& f = d.Field();
    d.PlaceBoard(SolidarityBoard());
    RayBonus* ray = nullptr;
    f.ActivateBonus(Solidarity(0, 0, 7, &ray));
    // Level 0 takes 6 of the 9 colour-2 caps and leaves 3, each removed by one ray. It does not
    // shake the board.
    EXPECT_EQ(d.Terminators().Live.size(), 6u);
    EXPECT_EQ(ray->Targets.size(), 6u);
    EXPECT_EQ(d.CountCaps([](const CCap& c) { return c.Colour == 2; }), 3);
    EXPECT_EQ(d.Plays("Solidarity.wav"), 1);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 0.0f);
}

TEST_F(BonusTest, SolidarityRemovalsWaitForTheirRaysAndQueueNoSound) {
    CPlayField& f = d.Field();
    d.PlaceBoard(SolidarityBoard());
    RayBonus* ray = nullptr;
    f.ActivateBonus(Solidarity(1, 0, 7, &ray));
    const auto& live = d.Terminators().Live;
    ASSERT_EQ(live.size(), 9u);
    for (size_t i = 0; i < live.size(); ++i) {
        // Each removal starts at minus its ray's delay: the first at -0.1 s, the ninth at -0.9 s.
        EXPECT_FLOAT_EQ(live[i]->Time, -0.1f * static_cast<float>(i + 1));
        ASSERT_EQ(live[i]->Tokens.size(), 1u);
        EXPECT_EQ(live[i]->Tokens[0]->Colour, 2);
        EXPECT_EQ(live[i]->Fast, d.Aux().FastExpTerm);
    }
    EXPECT_TRUE(d.Terminators().SoundQueue.empty());
    // The rays point at the cells' world centres, rows first.
    const CVector3 p = f.CellToWorld(2, 0, true);
    EXPECT_FLOAT_EQ(ray->Targets[0].X, p.X);
    EXPECT_FLOAT_EQ(ray->Targets[0].Y, p.Y);
    EXPECT_EQ(d.CountCaps([](const CCap& c) { return c.Colour == 2; }), 0);
    // Counters: 9 caps removed outright.
    EXPECT_EQ(f.GetCounters().Sets[2].Get(2), 9);
}

TEST_F(BonusTest, SolidarityOfLevelTwoAlsoTakesSteel) {
    CPlayField& f = d.Field();
    d.PlaceBoard(SolidarityBoard());
    RayBonus* ray = nullptr;
    f.ActivateBonus(Solidarity(2, 0, 7, &ray));
    // The 9 colour-2 caps plus the 2 steel caps make 11 removals.
    EXPECT_EQ(d.Terminators().Live.size(), 11u);
    EXPECT_EQ(d.CountCaps([](const CCap& c) { return c.Colour == CCap::kSteel; }), 0);
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 0.0f);
}

TEST_F(BonusTest, SolidarityOfLevelThreeFirstClearsItsBlock) {
    CPlayField& f = d.Field();
    // The bonus sat on (4, 3), which its own removal emptied already.
    BoardRows rows = SolidarityBoard();
    // Row 3, column 4 is the bonus's own cell.
    rows[3][4] = '.';
    d.PlaceBoard(rows);
    RayBonus* ray = nullptr;
    f.ActivateBonus(Solidarity(3, 4, 3, &ray));
    for (int32_t r = 2; r <= 4; ++r)
        for (int32_t c = 3; c <= 5; ++c)
            EXPECT_TRUE(d.Cap(c, r).IsNull()) << c << "," << r;
    // The 8 block caps went with their sound, two of colour 2 and a steel cap
    // among them; the rays take the other 7 and the other steel cap.
    EXPECT_EQ(ray->Targets.size(), 8u);
    // The 3x3 block around (4, 3) holds 8 caps, since its centre is already empty. The other 7
    // colour-2 caps plus the remaining steel cap give 8 rays, so 16 removals in all.
    EXPECT_EQ(d.Terminators().Live.size(), 8u + 8u);
    EXPECT_FALSE(d.Terminators().SoundQueue.empty());
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 2.25f);
}

TEST_F(BonusTest, SolidarityAtTheCornerClampsItsBlock) {
    CPlayField& f = d.Field();
    d.PlaceBoard(SolidarityBoard());
    RayBonus* ray = nullptr;
    // Around (7, 7) the block is cut to columns and rows 6..7, so only four cells clear.
    f.ActivateBonus(Solidarity(3, 7, 7, &ray));
    EXPECT_TRUE(d.Cap(6, 6).IsNull());
    EXPECT_TRUE(d.Cap(7, 6).IsNull());
    EXPECT_TRUE(d.Cap(6, 7).IsNull());
    EXPECT_TRUE(d.Cap(7, 7).IsNull());
    EXPECT_FALSE(d.Cap(5, 5).IsNull());
}

// ---- Requests ----

TEST_F(BonusTest, GemArrivalTakesTheGemIntoTheBar) {
    CPlayField& f = d.Field();
    CSharedPtr<CBonus> gem;
    d.Bonuses().CreateGem(gem, 4, 1);
    gem->State = CBonus::kGemArrived;
    const int32_t before = f.GetGemsToCollect();
    // A is the colour, and the source is the gem that arrived.
    Apply(Request(CBonusEvent::kGemArrived, 4, 0, 0, gem));
    EXPECT_EQ(gem->State, CBonus::kGemTaken);
    EXPECT_EQ(f.GetGemsToCollect(), before - 1);
    EXPECT_EQ(f.GetGemsBar()->Collected(4), 1);
    EXPECT_EQ(d.Plays("GemBar.wav"), 1);
}

TEST_F(BonusTest, DestroyCellRemovesOnlyALandedCap) {
    d.PlaceBoard(DeadBoard());
    // B and C are the column and row of the cell, here (2, 5).
    Apply(Request(CBonusEvent::kDestroyCell, 0, 2, 5));
    ASSERT_EQ(d.Terminators().Live.size(), 1u);
    EXPECT_TRUE(d.Cap(2, 5).IsNull());
    EXPECT_EQ(d.Terminators().Live[0]->Fast, d.Aux().FastExpTerm);

    // A cap still falling is not landed, so the request skips it.
    d.Cap(3, 5)->Landed = 0;
    Apply(Request(CBonusEvent::kDestroyCell, 0, 3, 5));
    Apply(Request(CBonusEvent::kDestroyCell, 0, 2, 5));   // empty now
    Apply(Request(CBonusEvent::kDestroyCell, 0, -1, 99)); // off the board
    EXPECT_EQ(d.Terminators().Live.size(), 1u);
    EXPECT_FALSE(d.Cap(3, 5).IsNull());
}

TEST_F(BonusTest, ABonusNeedingACapFliesToAFreeOneOrOff) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    CSharedPtr<CBonus> b;
    d.Bonuses().CreateBonus(b, CBonus::kScore, 1, 1, 1);
    b->Pos[0] = 500.0f;
    // The board finds a free cap, ties the bonus to it and sends the bonus flying in.
    Apply(Request(CBonusEvent::kNeedsCap, 0, 0, 0, b));
    EXPECT_EQ(b->State, CBonus::kFlyingIn);
    EXPECT_EQ(b->BoardLayers, 1);
    EXPECT_EQ(d.CountCaps([&](const CCap& c) { return c.Bonus == b; }), 1);
    const CSharedPtr<CCap> home = d.Cap(b->Column, b->Row);
    ASSERT_FALSE(home.IsNull());
    EXPECT_TRUE(home->Bonus == b);
    EXPECT_EQ(b->Colour, home->Colour);
    // The target is in world space: the cap's board position plus the board origin.
    EXPECT_FLOAT_EQ(b->Target[0], home->Position.X + f.GetOrigin()[0]);

    // Every cap chained: nowhere to go.
    for (auto& row : f.GetBoard())
        for (auto& cap : row)
            cap->SetValue(1);
    CSharedPtr<CBonus> lost;
    d.Bonuses().CreateBonus(lost, CBonus::kTnt, 0, 1, 1);
    Apply(Request(CBonusEvent::kNeedsCap, 0, 0, 0, lost));
    // With no free cap the bonus flies off instead.
    EXPECT_EQ(lost->State, CBonus::kFlyingOut);
    // A request with no source bonus makes no change.
    Apply(Request(CBonusEvent::kNeedsCap)); // no bonus: nothing
}

TEST_F(BonusTest, TimeAndAdviserTimeAreWonUntilTheLevelIsOver) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    Apply(Request(CBonusEvent::kTimeWon, 1));
    ASSERT_EQ(f.GetEvents().size(), 1u);
    EXPECT_EQ(f.GetEvents()[0].Kind, CFieldEvent::kTimeWon);
    // A = 1 yields 15 s. The ordering test below sees 10 s for A = 0 and 20 s for A = 2.
    EXPECT_FLOAT_EQ(f.GetEvents()[0].Amount, 15.0f);

    Apply(Request(CBonusEvent::kAdviserTimeWon, 1));
    EXPECT_EQ(f.GetAdviser().State, 1);
    // Adviser time for A = 1 is 20 s, and it plays the adviser sound.
    EXPECT_FLOAT_EQ(f.GetAdviser().TimeLeft, 20.0f);
    EXPECT_EQ(d.Plays("AdviserAct.wav"), 1);

    // The level is over: the adviser has let go of its time, and no more comes.
    f.StopPlay();
    f.DropEvents();
    // Compared after the stop, so the check does not depend on how much time the stop itself takes
    // from the adviser.
    const float adviserTime = f.GetAdviser().TimeLeft;
    Apply(Request(CBonusEvent::kTimeWon, 3));
    Apply(Request(CBonusEvent::kAdviserTimeWon, 3));
    EXPECT_TRUE(f.GetEvents().empty());
    EXPECT_FLOAT_EQ(f.GetAdviser().TimeLeft, adviserTime);
    EXPECT_EQ(d.Plays("AdviserAct.wav"), 1);
}

TEST_F(BonusTest, RedirectAndDropPlayTheirSounds) {
    CPlayField& f = d.Field();
    Apply(Request(CBonusEvent::kSolidarityRedirect, 0, 0, 0, CSharedPtr<CBonus>(), 100.0f));
    EXPECT_EQ(d.Plays("SolidarityRedir.wav"), 1);
    // A redirect with value 100 shakes the board by 0.75.
    EXPECT_FLOAT_EQ(f.GetShake().Amount, 0.75f);
    Apply(Request(CBonusEvent::kPlaced, 0, 0, 0, CSharedPtr<CBonus>(), -50.0f));
    EXPECT_EQ(d.Plays("BonusDrop.wav"), 1);
    // Codes the board does not carry out change nothing.
    for (int32_t code : {1, 3, 6, 7, 9, 11, 12, 99})
        Apply(Request(code, 1, 2, 3));
    EXPECT_EQ(d.AllPlays(), 2);
    EXPECT_TRUE(f.GetEvents().empty());
    EXPECT_TRUE(d.Terminators().Live.empty());
}

TEST_F(BonusTest, RequestsOfAFrameAreCarriedOutInOrder) {
    CPlayField& f = d.Field();
    d.PlaceBoard(DeadBoard());
    // Pending is filled directly so that all three requests go through a single ApplyBonusRequests
    // call.
    d.Bonuses().Pending = {Request(CBonusEvent::kTimeWon, 0),
                           Request(CBonusEvent::kDestroyCell, 0, 1, 1),
                           Request(CBonusEvent::kTimeWon, 2)};
    f.ApplyBonusRequests();
    ASSERT_EQ(f.GetEvents().size(), 2u);
    // The time events keep the order of their requests, with 10 s before 20 s, and the cell
    // removal between them does not reorder them.
    EXPECT_FLOAT_EQ(f.GetEvents()[0].Amount, 10.0f);
    EXPECT_FLOAT_EQ(f.GetEvents()[1].Amount, 20.0f);
    EXPECT_TRUE(d.Cap(1, 1).IsNull());
}

} // namespace
} // namespace rulestest
