// The sand bursts, dust trails and sand-box share of a finished removal, and
// the combo sound of a cascade.
#include "RulesDriver.h"
#include "effects/Collection2ParticleSystem.h"
#include "effects/SandKeepers.h"
#include "engine/Texture.h"

namespace rulestest {
namespace {

// Each test starts level 1 with the dead board placed and three fresh effect textures attached.
class SandTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.StartLevel(1);
        PlaceDeadBoard();
    }

    void PlaceDeadBoard() {
        d.PlaceBoard(DeadBoard());
        CPlayField& f = d.Field();
        // The three textures are told apart by index below: 0 for the sand bursts, 1 for the dust
        // trails, 2 for the frenzy look.
        f.AttachEffectTextures({CSharedPtr<CTexture>(new CTexture()),
                                CSharedPtr<CTexture>(new CTexture()),
                                CSharedPtr<CTexture>(new CTexture())});
    }

    // A finished removal of the cells, as the frame update finds it.
    void FinishedGroup(const std::vector<CMatchCell>& cells) {
        // Builds a match group and terminator over the cells and removes each cap the ordinary
        // way, as a removal would.
        CPlayField& f = d.Field();
        CMatchGroup g;
        g.Cells = cells;
        CSharedPtr<CTerminator> t =
            d.Terminators().CreateTerminator(1, g, CSharedPtr<CTexture>(), 0);
        for (const CMatchCell& c : cells)
            f.RemoveCap(*t, d.Cap(c.Column, c.Row), CPlayField::kRemoveOrdinary);
        // The terminator is moved from the live list to the finished list, so DropRemovalSand
        // finds it at index 0.
        d.Terminators().Live.clear();
        d.Terminators().Finished.push_back(t);
    }

    // Collects only the blended systems of manager B that are collection systems; any other kind
    // is skipped.
    std::vector<CCollection2ParticleSystem*> SystemsOfB() {
        std::vector<CCollection2ParticleSystem*> out;
        for (const auto& s : d.Field().GetParticlesB()->BlendedSystems())
            if (auto* c = dynamic_cast<CCollection2ParticleSystem*>(s.Get()))
                out.push_back(c);
        return out;
    }
    static CSandKeeper* SandOf(CCollection2ParticleSystem* s) {
        // Returns null when the keeper is not a sand keeper, which tells a sand burst from a dust
        // trail.
        return dynamic_cast<CSandKeeper*>(s->Keeper.Get());
    }

    RulesDriver d;
};

TEST_F(SandTest, EachDestroyedCapThrowsItsShareIntoTheBox) {
    CPlayField& f = d.Field();
    // Where the middle cap is drawn, as it came to rest in its cell.
    const CVector3 p = d.Cap(2, 1)->DrawnPosition();
    FinishedGroup({{1, 1}, {2, 1}, {3, 1}});
    // Three units split over three destroyed caps gives 1.0 per grain.
    f.DropRemovalSand(0, 3.0f);
    ASSERT_EQ(d.Sandbox()->Grains.size(), 3u);
    for (const SandDrop& g : d.Sandbox()->Grains)
        EXPECT_FLOAT_EQ(g.Amount, 1.0f);

    const auto systems = SystemsOfB();
    // Each destroyed cap adds one sand burst and one dust trail: 3 + 3 = 6.
    ASSERT_EQ(systems.size(), 6u);
    int sand = 0, dust = 0;
    // The sand floor is the bottom of the dune box: its Y minus its height.
    const float bottom = f.GetDune()->Box().Y - f.GetDune()->Box().Height;
    for (CCollection2ParticleSystem* s : systems) {
        if (CSandKeeper* k = SandOf(s)) {
            ++sand;
            EXPECT_FLOAT_EQ(k->Rate, 0.0f);
            EXPECT_FLOAT_EQ(k->Floor, bottom);
            EXPECT_EQ(k->Colour, 0xFFF7D96Bu); // the terminator's colour
            EXPECT_EQ(s->Capacity, 40);
            EXPECT_TRUE(s->Texture == f.GetTextures()[0]);
            EXPECT_FLOAT_EQ(s->Position.Z, f.GetStore()->Offset[2] + 1.0f);
        } else if (auto* k = dynamic_cast<CDustTrackKeeper*>(s->Keeper.Get())) {
            ++dust;
            EXPECT_FLOAT_EQ(k->Speed, 2.0f);
            EXPECT_FALSE(k->Tracked.IsNull());
            EXPECT_EQ(s->Capacity, 200);
            EXPECT_TRUE(s->Texture == f.GetTextures()[1]);
        }
    }
    EXPECT_EQ(sand, 3);
    EXPECT_EQ(dust, 3);
    // The bursts start where the caps were drawn.
    bool found = false;
    // At least one burst must start exactly where the middle cap was drawn.
    for (CCollection2ParticleSystem* s : systems)
        found = found || (SandOf(s) && s->Position.X == p.X && s->Position.Y == p.Y);
    EXPECT_TRUE(found);
}

TEST_F(SandTest, CapsThatOnlyLoseAChainThrowNothing) {
    CPlayField& f = d.Field();
    for (int32_t c = 4; c <= 6; ++c)
        d.Cap(c, 6)->SetValue(1);
    FinishedGroup({{4, 6}, {5, 6}, {6, 6}});
    f.DropRemovalSand(0, 3.0f);
    EXPECT_TRUE(d.Sandbox()->Grains.empty());
    EXPECT_TRUE(SystemsOfB().empty());
}

TEST_F(SandTest, OnlyTheDestroyedCapsOfAMixedGroupShareTheSand) {
    CPlayField& f = d.Field();
    // Value 2 keeps the middle cap, so 1.0 is split over the two destroyed caps, 0.5 each, with 2
    // bursts and 2 trails.
    d.Cap(5, 2)->SetValue(2);
    FinishedGroup({{4, 2}, {5, 2}, {6, 2}});
    f.DropRemovalSand(0, 1.0f);
    ASSERT_EQ(d.Sandbox()->Grains.size(), 2u);
    EXPECT_FLOAT_EQ(d.Sandbox()->Grains[0].Amount, 0.5f);
    EXPECT_EQ(SystemsOfB().size(), 4u);
}

// The field as the game makes it, before its first level: its removals drop
// no sand into the box yet.
class SandBeforeALevelTest : public SandTest {
protected:
    // Skips the level start, so the field is as the game makes it, with sand drop still 0.
    void SetUp() override { PlaceDeadBoard(); }
};

TEST_F(SandBeforeALevelTest, WithoutTheSandDropTheBurstsFallPastTheBoard) {
    CPlayField& f = d.Field();
    ASSERT_EQ(f.GetSandDrop(), 0);
    FinishedGroup({{0, 0}, {0, 1}});
    f.DropRemovalSand(0, 2.0f);
    EXPECT_TRUE(d.Sandbox()->Grains.empty());
    int sand = 0;
    for (CCollection2ParticleSystem* s : SystemsOfB())
        if (CSandKeeper* k = SandOf(s)) {
            ++sand;
            // Without the sand drop the floor is this fixed value, not the dune bottom.
            EXPECT_FLOAT_EQ(k->Floor, -440.0f);
        }
    EXPECT_EQ(sand, 2);
}

TEST_F(SandTest, DuringTheFrenzyTheGrainsTakeTheBoxLook) {
    CPlayField& f = d.Field();
    // In frenzy mode the bursts and trails both use the third texture, and the sand takes the
    // layout's colour and alpha.
    d.Sandbox()->Mode = CSandbox::kFrenzy;
    FinishedGroup({{7, 7}});
    f.DropRemovalSand(0, 0.5f);
    const auto systems = SystemsOfB();
    ASSERT_EQ(systems.size(), 2u);
    for (CCollection2ParticleSystem* s : systems) {
        EXPECT_TRUE(s->Texture == f.GetTextures()[2]);
        if (CSandKeeper* k = SandOf(s)) {
            EXPECT_EQ(k->Colour, d.Layout().SandColour);
            EXPECT_FLOAT_EQ(s->AlphaScale, d.Layout().SandAlpha);
        }
    }
    // The frenzy look does not change the share: one grain for one cap.
    EXPECT_EQ(d.Sandbox()->Grains.size(), 1u);
}

TEST_F(SandTest, AGroupIndexOutsideTheFinishedListIsIgnored) {
    CPlayField& f = d.Field();
    FinishedGroup({{1, 1}});
    // With one finished group, both -1 and 1 are out of range and drop nothing.
    f.DropRemovalSand(-1, 1.0f);
    f.DropRemovalSand(1, 1.0f);
    EXPECT_TRUE(d.Sandbox()->Grains.empty());
    // Removing manager B leaves no particle systems to make.
    f.AttachParticles(f.GetParticlesA(), CSharedPtr<CParticleSystemsManager>());
    f.DropRemovalSand(0, 1.0f); // no particles: the sand still lands
    EXPECT_EQ(d.Sandbox()->Grains.size(), 1u);
}

TEST_F(SandTest, AMatchOnTheQuestBoardThrowsSandThroughTheFrame) {
    CPlayField& f = d.Field();
    BoardRows rows = DeadBoard();
    // Row 0 starts with three equal digits, a run that is ready to match as soon as frames run.
    rows[0] = "11134012";
    d.PlaceBoard(rows);
    size_t most = 0;
    float total = 0.0f;
    // Frames run until the three caps have their six systems; the largest grain count and its
    // total amount are kept.
    for (int i = 0; i < 120 && SystemsOfB().size() < 6; ++i) {
        d.Frame();
        if (d.Sandbox()->Grains.size() > most) {
            most = d.Sandbox()->Grains.size();
            total = 0.0f;
            for (const SandDrop& g : d.Sandbox()->Grains)
                total += g.Amount;
        }
    }
    EXPECT_EQ(SystemsOfB().size(), 6u);
    EXPECT_EQ(most, 3u);
    // The grains together carry the level's sand amount for the removal.
    EXPECT_NEAR(total, f.GetLevelParams()->SandForRemoval(3, 1, 0, 0), 1e-5f);
}

TEST_F(SandTest, ACascadeOfTwoPlaysTheFirstComboSoundAndASingleRowNone) {
    // Column 0 holds a ready run of 5; the 6 above it lands beside two more 6s.
    BoardRows rows = DeadBoard();
    rows[4] = "63401234";
    rows[5] = "51234012";
    rows[6] = "54012340";
    rows[7] = "56640123";
    d.PlaceBoard(rows);
    d.ClearSounds();
    ASSERT_TRUE(d.RunUntilSettled());
    ASSERT_EQ(d.Field().GetCounters().Sets[2].Get(8), 2) << "a chain of exactly two";
    // The second step of the cascade plays Combo2.wav once.
    EXPECT_EQ(d.Plays("Combo2.wav"), 1);

    // This row no longer completes the second run, so only one row clears and no combo sound
    // plays.
    rows[7] = "56140123";
    d.PlaceBoard(rows);
    d.ClearSounds();
    ASSERT_TRUE(d.RunUntilSettled());
    EXPECT_EQ(d.Plays("Combo2.wav"), 0);
}

} // namespace
} // namespace rulestest
