// The won pieces of the card challenges breaking on the field.
#include "RulesDriver.h"
#include "playfield/BlinkerGame.h"
#include "playfield/MemoryGame.h"
#include "playfield/ThimblesGame.h"

namespace rulestest {
namespace {

// Level 3 is started and the level start's sounds are cleared, so AllPlays counts only the plays
// of the effects under test.
class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.StartLevel(3);
        d.ClearSounds();
    }

    // Builds a challenge game whose grid uses the field's caps manager and passes the field's
    // origin and cell measures to its placement, so its cards lie over the field.
    template <class Game> CSharedPtr<Game> Make() {
        CPlayField& f = d.Field();
        CSharedPtr<Game> game(new Game());
        game->CreateGrid(f.GetCapsManager());
        game->SetPlacement(f.GetOrigin()[0], f.GetOrigin()[1], f.GetOrigin()[2], f.GetCellWidth(), f.GetCellWidth(),
                           f.GetCellWidth(), f.GetCellHeight());
        return game;
    }

    // Counts blended and alpha-tested systems together; a missing manager counts as zero.
    size_t SystemsA() { return RulesDriver::Systems(d.Field().GetParticlesA()); }
    size_t SystemsB() { return RulesDriver::Systems(d.Field().GetParticlesB()); }
    size_t Grains() { return d.Sandbox()->Grains.size(); }

    RulesDriver d;
};

TEST_F(ResultsTest, AClosedTokenCupBreaksNothing) {
    CPlayField& f = d.Field();
    CSharedPtr<CThimblesGame> game = Make<CThimblesGame>();
    game->SetUp(1, 1);
    f.HostChallenge(game);
    // Glow level 0 closes the token cup, and a closed cup is not broken.
    game->Cup(CThimblesGame::kTokenCup)->SetGlowLevel(0);
    f.SpawnThimblesEffects(0.13f);
    EXPECT_EQ(game->CardsOnBoard(), 3u);
    EXPECT_EQ(Grains(), 0u);
    EXPECT_EQ(SystemsA() + SystemsB(), 0u);
    EXPECT_EQ(d.AllPlays(), 0);
    // No game at all: nothing either.
    f.HostChallenge(CSharedPtr<CThimblesGame>());
    f.SpawnThimblesEffects(0.13f);
    f.SpawnBlinkerEffects(0.088f);
    f.SpawnMemoryEffects(0.13f);
    EXPECT_EQ(d.AllPlays(), 0);
}

TEST_F(ResultsTest, TheOpenTokenCupShattersAndDropsItsSand) {
    CPlayField& f = d.Field();
    CSharedPtr<CThimblesGame> game = Make<CThimblesGame>();
    game->SetUp(1, 1);
    f.HostChallenge(game);
    const CSharedPtr<CGridCell> cup = game->Cup(CThimblesGame::kTokenCup);
    const CSharedPtr<CGridCell> other = game->Cup(2);
    // SetUp(1, 1) leaves the token cup open, which is the case that breaks.
    ASSERT_TRUE(cup->IsOpen());

    f.SpawnThimblesEffects(0.13f);
    // One cup of three is gone and its slot is null, while the other cups stay at their indexes.
    EXPECT_EQ(game->CardsOnBoard(), 2u);
    EXPECT_TRUE(game->Cup(CThimblesGame::kTokenCup).IsNull());
    EXPECT_TRUE(game->Cup(2) == other); // the other cups keep their numbers
    EXPECT_TRUE(cup->HighSprite.IsNull() || f.GetCapsManager()->ReleaseCap(cup->HighSprite) == -1);
    ASSERT_EQ(Grains(), 1u);
    // The grain's amount is the amount passed to the call.
    EXPECT_FLOAT_EQ(d.Sandbox()->Grains[0].Amount, 0.13f);
    EXPECT_EQ(SystemsA(), 1u); // the shatter
    EXPECT_EQ(SystemsB(), 2u); // the sand and its dust
    EXPECT_EQ(d.Plays("Explode.wav"), 1);
    EXPECT_EQ(d.AllPlays(), 1);

    // Broken once: a second call finds no cup.
    f.SpawnThimblesEffects(0.13f);
    // A second call finds no token cup and adds no sound.
    EXPECT_EQ(d.AllPlays(), 1);
    // The round can still fly the rest away.
    game->FlyOut();
    for (int i = 0; i < 120; ++i)
        game->Update(RulesDriver::kDt);
    EXPECT_EQ(game->CardsOnBoard(), 0u);
}

TEST_F(ResultsTest, TheFirstCaughtCardBreaksOnePerCall) {
    CPlayField& f = d.Field();
    CSharedPtr<CBlinkerGame> game = Make<CBlinkerGame>();
    game->SetUp(1);
    f.HostChallenge(game);
    // SetUp(1) lays out 18 cards.
    ASSERT_EQ(game->Cards.size(), 18u);
    f.SpawnBlinkerEffects(0.088f);
    EXPECT_EQ(game->Cards.size(), 18u); // nothing open yet

    const CSharedPtr<CGridCell> first = game->Cards[3];
    const CSharedPtr<CGridCell> second = game->Cards[9];
    // Both cards are opened and OpenCard points at index 9, the later one.
    first->SetGlowLevel(CGridCell::kOpenLevel);
    second->SetGlowLevel(CGridCell::kOpenLevel);
    game->OpenCard = 9;
    // Only the first open card in the list breaks per call; it is erased, so later cards shift
    // down.
    f.SpawnBlinkerEffects(0.088f);
    ASSERT_EQ(game->Cards.size(), 17u);
    EXPECT_TRUE(std::find(game->Cards.begin(), game->Cards.end(), first) == game->Cards.end());
    // The second card moved from index 9 to 8, and OpenCard followed it, so OpenCardCell still
    // returns it.
    EXPECT_TRUE(game->Cards[8] == second);
    EXPECT_TRUE(game->OpenCardCell() == second);
    EXPECT_EQ(game->CardsOnBoard(), 17u);
    EXPECT_EQ(Grains(), 1u);
    EXPECT_EQ(d.Plays("Explode.wav"), 1);

    // The next call breaks the card that was the open one, so OpenCard becomes -1.
    f.SpawnBlinkerEffects(0.088f);
    EXPECT_EQ(game->Cards.size(), 16u);
    EXPECT_EQ(game->OpenCard, -1);
    EXPECT_EQ(Grains(), 2u);
    EXPECT_EQ(d.Plays("Explode.wav"), 2);
}

TEST_F(ResultsTest, EveryMatchedMemoryCardBreaksWithOneSound) {
    CPlayField& f = d.Field();
    CSharedPtr<CMemoryGame> game = Make<CMemoryGame>();
    game->SetUp(1);
    f.HostChallenge(game);
    const size_t cards = game->CardsOnBoard();
    ASSERT_GE(cards, 4u);

    // With no card matched nothing breaks and no sound plays.
    f.SpawnMemoryEffects(0.13f);
    EXPECT_EQ(game->CardsOnBoard(), cards);
    EXPECT_EQ(d.AllPlays(), 0);
    EXPECT_EQ(game->BrokenCards, 0);

    // Mark three cards matched, wherever cards lie.
    int marked = 0;
    // The first three non-null cells in row order are marked, since the arrangement may hold empty
    // cells.
    for (size_t r = 0; r < game->Cards.size() && marked < 3; ++r)
        for (size_t c = 0; c < game->Cards[r].size() && marked < 3; ++c)
            if (!game->Cards[r][c].IsNull()) {
                game->Matched[r][c] = 1;
                ++marked;
            }
    ASSERT_EQ(marked, 3);
    // All three matched cards break in one call, each with its own grain and systems, yet
    // Explode.wav plays only once.
    f.SpawnMemoryEffects(0.13f);
    EXPECT_EQ(game->CardsOnBoard(), cards - 3);
    EXPECT_EQ(game->BrokenCards, 3);
    EXPECT_EQ(Grains(), 3u);
    EXPECT_EQ(SystemsA(), 6u); // shatter and sand of each card
    EXPECT_EQ(SystemsB(), 3u); // the dust trails
    EXPECT_EQ(d.Plays("Explode.wav"), 1);
    EXPECT_EQ(d.AllPlays(), 1);

    // Broken cards are gone from the arrangement: nothing breaks twice.
    f.SpawnMemoryEffects(0.13f);
    // The broken cards are removed, so their matched flags no longer break anything.
    EXPECT_EQ(game->BrokenCards, 3);
    EXPECT_EQ(d.AllPlays(), 1);
}

TEST_F(ResultsTest, ARaggedMemoryArrangementIsWalkedSafely) {
    CPlayField& f = d.Field();
    CSharedPtr<CMemoryGame> game = Make<CMemoryGame>();
    game->SetUp(1);
    f.HostChallenge(game);
    // Matched flags shorter than the cards, and flags without cards.
    game->Matched.resize(1);
    // Row 0 gets flags for only its first two cells, and row 1 gets 40 flags, more than it has
    // cards.
    game->Matched[0].assign(2, 1);
    game->Matched.push_back(std::vector<int32_t>(40, 1));
    // The expected count is the non-null cards in the first two cells of row 0 plus every non-null
    // card of row 1.
    int32_t expected = 0;
    for (size_t c = 0; c < 2 && c < game->Cards[0].size(); ++c)
        expected += game->Cards[0][c].IsNull() ? 0 : 1;
    // Row 1 is read only when the arrangement has one.
    if (game->Cards.size() > 1)
        for (const auto& card : game->Cards[1])
            expected += card.IsNull() ? 0 : 1;
    // Only cells that have both a card and a flag break; the flags past the cards are skipped.
    f.SpawnMemoryEffects(0.13f);
    EXPECT_EQ(game->BrokenCards, expected);
}

} // namespace
} // namespace rulestest
