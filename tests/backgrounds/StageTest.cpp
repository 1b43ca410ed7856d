// The progress decorations of a stage and the Museum's map and dust.
#include <cmath>

#include "BackdropFixture.h"
#include "engine/IniHelpers.h"

using bgtest::Advance;
using bgtest::BackdropFixture;

// Three slots reached with a second argument of 1 each pass through flare growing, gem lit, ray
// lit and idle together. The layer holds the hall and its fan of light plus nine decorations,
// three for each slot.
TEST_F(BackdropFixture, AQuietSlotLightsFlareGemAndRayInTurn) {
    RegisterTextures();
    MakeManager();
    testsupport::ShowBackdrop(*manager, *device, CBackgroundsManager::kMuseum);
    manager->SetStage(3, 1);
    CStageElements& e = manager->Museum().Elements;
    ASSERT_EQ(e.GemSprites.size(), 3u);
    EXPECT_EQ(LayerSize(), 2u + 9u);
    // Flare first; gem after NewFlareTime; ray after NewGemTime more; idle
    // after NewRayTime more.
    struct Step {
        float until;
        int state;
    } steps[] = {{0.2f, CStageElements::kFlareGrowing},
                 {0.3f, CStageElements::kGemLit},
                 {0.8f, CStageElements::kRayLit},
                 {1.2f, CStageElements::kIdle}};
    float now = 0;
    for (const Step& s : steps) {
        // Advancing by the gap to the next mark keeps the clock cumulative. The steps are 0.2,
        // 0.1, 0.5 and 0.4 s, so the states are checked at 0.2, 0.3, 0.8 and 1.2 s.
        Advance(*manager, s.until - now);
        now = s.until;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(e.SlotStateAt(i), s.state) << "slot " << i << " at " << now;
    }
    EXPECT_FLOAT_EQ(e.FlareSprites[0]->Width, 174.0f) << "the flare grew to its full size";
    EXPECT_TRUE(e.Streaks.empty()) << "a quiet slot does not celebrate";

    // Fewer levels: the extra decorations fade out and leave the layer.
    manager->SetStage(1, 1);
    // GemSprites shrinks as soon as the stage drops. The layer lets the dropped sprites go only
    // after a second of updates, leaving the backdrop's two plus one slot's three.
    EXPECT_EQ(e.GemSprites.size(), 1u);
    Advance(*manager, 1.0f);
    EXPECT_EQ(LayerSize(), 2u + 3u);
}

// Reaching two with a second argument of 0, after one with 1, makes the new slot spray streaks.
// That lasts until its ray lights, which the quiet test above never does.
TEST_F(BackdropFixture, AFreshWinSpraysStreaksUntilItsRayLights) {
    RegisterTextures();
    MakeManager();
    testsupport::ShowBackdrop(*manager, *device, CBackgroundsManager::kMuseum);
    manager->SetStage(1, 1);
    manager->SetStage(2, 0);
    CStageElements& e = manager->Museum().Elements;
    ASSERT_EQ(e.GemSprites.size(), 2u);
    size_t most = 0;
    // There are 44 frames of 0.05 s up to 2.2 s. Each frame may add at most one streak, yet the
    // count must climb above three.
    for (float t = 0; t < 2.2f; t += 0.05f) {
        const size_t before = e.Streaks.size();
        manager->Update(0.05f);
        EXPECT_LE(e.Streaks.size(), before + 1) << "one streak a frame at most";
        most = std::max(most, e.Streaks.size());
    }
    EXPECT_GT(most, 3u);
    // At 2.2 s the ray of slot 1 has not lit. It lights 0.1 s later, and after 0.4 s more the slot
    // is idle and every streak has gone.
    EXPECT_EQ(e.SlotStateAt(1), CStageElements::kGemLit) << "the ray waits for RainbowTime";
    Advance(*manager, 0.1f);
    EXPECT_EQ(e.SlotStateAt(1), CStageElements::kRayLit);
    Advance(*manager, 0.4f);
    EXPECT_EQ(e.SlotStateAt(1), CStageElements::kIdle);
    EXPECT_TRUE(e.Streaks.empty());
    // A long frame still spawns at most one.
    manager->SetStage(3, 0);
    Advance(*manager, 0.3f);
    const size_t before = e.Streaks.size();
    manager->Update(0.5f);
    EXPECT_LE(e.Streaks.size(), before + 1);
}

TEST_F(BackdropFixture, TheCompleteStageUnrollsTheMap) {
    RegisterTextures();
    // The map settings shorten its timing. RaysMethod=Screen, capitalised, gives the
    // inverse-source-colour blend checked below.
    MakeManager("[Museum]\nMapBegin=0.4\nMapExpandTime=0.5\nMapTime=0.4\nRayT6=0 800 100 "
                "900\nRaysMethod=Screen\n");
    testsupport::ShowBackdrop(*manager, *device, CBackgroundsManager::kMuseum);
    manager->SetStage(9, 0);
    // The museum clamps the stage count of nine to five, yet six ray sprites are made.
    EXPECT_EQ(manager->GetStageResult(), 5);
    CStageElements& e = manager->Museum().Elements;
    ASSERT_EQ(e.RaySprites.size(), 6u) << "the map is the sixth ray";
    CSpriteQuad& map = *e.RaySprites[5];
    EXPECT_EQ(map.DestBlend, gpu::Blend::InvSrcColor) << "RaysMethod Screen";
    // Before it unrolls, the map's lower V is 0.5 minus MapBegin, so 0.5 − 0.4 = 0.1.
    EXPECT_FLOAT_EQ(map.Corners[2].V, 0.5f - 0.4f);
    // The map waits for the fifth relic: 0.25 + 2 + 0.4 s, then its flare time.
    Advance(*manager, 2.6f);
    EXPECT_EQ(e.SlotStateAt(5), CStageElements::kIdle);
    Advance(*manager, 0.1f);
    EXPECT_EQ(e.SlotStateAt(5), CStageElements::kFlareGrowing);
    Advance(*manager, 0.25f + 0.25f);
    // Half a second after its flare starts, the corner V is expected near 0.5 − 0.79. The frame's
    // V is expected the same fraction along its range.
    EXPECT_NEAR(map.Corners[2].V, 0.5f - 0.79f, 0.05f) << "partly unrolled";
    EXPECT_NEAR(map.Frames[2].V, 0.78125f + 0.09765625f * 0.79f, 0.006f);
    Advance(*manager, 0.4f);
    // After 0.4 s more the corner V reaches −0.5 and the slot is idle again.
    EXPECT_FLOAT_EQ(map.Corners[2].V, -0.5f) << "fully unrolled";
    EXPECT_EQ(e.SlotStateAt(5), CStageElements::kIdle);
    // Back to four: the map goes with the fifth slot.
    manager->SetStage(4, 1);
    // Dropping to four removes the map along with the fifth slot's ray.
    EXPECT_EQ(e.RaySprites.size(), 4u);
}

TEST_F(BackdropFixture, MuseumParametersTurnAndPack) {
    RegisterTextures();
    // All four dust layers are given the same vector (0.001, −0.002). FlareRaysRotT is 12 s per
    // turn, and the lower-case "screen" is not a known method.
    MakeManager("[Museum]\nDustVec_0=0.001 -0.002\nDustVec_1=0.001 -0.002\nDustVec_2=0.001 -0.002\n"
                "DustVec_3=0.001 -0.002\nFlareRaysRotT=12\nFlareColor1=255 125 16 "
                "255\nRaysMethod=screen\n");
    const CMuseumBackground& m = manager->Museum();
    const float turned[4][2] = {
        {-0.001f, 0.002f}, {-0.002f, -0.001f}, {0.001f, -0.002f}, {0.002f, 0.001f}};
    for (int i = 0; i < 4; ++i) {
        // Each layer stores the vector turned a further quarter turn, packed as two floats per
        // layer. For example, layer 1 holds (−0.002, −0.001).
        EXPECT_FLOAT_EQ(m.DustField.Velocity[2 * i], turned[i][0]) << "layer " << i;
        EXPECT_FLOAT_EQ(m.DustField.Velocity[2 * i + 1], turned[i][1]) << "layer " << i;
    }
    EXPECT_NEAR(m.FlareRaysSpin * 12.0f, 6.2831853f, 1e-4f) << "one turn in 12 s";
    // The colour is packed as alpha, red, green, blue in one byte each: 255, 125, 16, 255 gives
    // FF, FF, 7D, 10.
    EXPECT_EQ(m.Elements.Flares[0].Colour, 0xFFFF7D10u);
    EXPECT_EQ(m.Elements.RaysMode, CSpriteQuad::BlendAdd) << "the method's name is case-sensitive";
    EXPECT_EQ(CStageElements::RaysBlend("Normal"), CSpriteQuad::BlendNormal);
    // Dust scrolls by its velocity and wraps into [0, 1].
    const float before = m.DustField.Offset[2];
    manager->Museum().Update(10.0f);
    // Offset[2] is layer 1's x, moving at −0.002 per second. After 10 s it has moved −0.02, and 1
    // is added when the result falls below 0.
    float expected = before - 0.02f;
    if (expected < 0)
        expected += 1.0f;
    EXPECT_NEAR(m.DustField.Offset[2], expected, 1e-5f);
    // Vertex 4 is the first vertex of layer 1, with four vertices per layer. Its v0 differs from
    // vertex 5's by 4, showing that layer's quarter turn.
    EXPECT_NEAR(m.DustVertices[4].u0, expected, 1e-5f);
    EXPECT_NEAR(m.DustVertices[5].v0 - m.DustVertices[4].v0, 4.0f, 1e-5f)
        << "layer 1 turned a quarter";
}
