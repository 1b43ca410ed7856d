// The quest field's sand box on screen: geometry, landing times of thrown
// sand, the two render passes on the recording back end, the fade, the frenzy
// bar and the particle systems it keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KeeperTestSupport.h"
#include "effects/DuneEffect.h"
#include "effects/QuestFieldLayout.h"
#include "effects/SandKeepers.h"
#include "effects/Sandbox.h"
#include "engine/draw/DrawFixture.h"

using keepertest::AsCollection;

namespace {

// Each test gets a fresh CSandbox of 11 columns and a CDuneEffect bound to it with a fixed box and
// textures. Tests then call the effect directly and read back what DrawFixture's recorder captured
// for each draw.
class DuneTest : public drawtest::DrawFixture {
protected:
    // 11 columns in a box 100 wide and 200 high, its top-left corner at (0, 100, 5).
    void SetUp() override {
        DrawFixture::SetUp();
        // Seeding the global generator makes any draws from it repeat from run to run, so the
        // exact values asserted below do not vary.
        Rand15::Global().Seed(777);
        sandbox = CSharedPtr<CSandbox>(new CSandbox());
        sandbox->SetColumns(11);
        dune = CSharedPtr<CDuneEffect>(new CDuneEffect());
        dune->SetSandbox(sandbox);
        // With 11 columns over a width of 100, neighbouring columns sit 10 apart, and the bottom
        // lies at 100 - 200 = -100.
        dune->SetBox(0.0f, 100.0f, 5.0f, 100.0f, 200.0f);
        surfaceTex = MakeTexture("Sandbox");
        glassTex = MakeTexture("SandboxGlass");
        frontTex = MakeTexture("SandboxFront");
        barTex = MakeTexture("ScoreFrenzyStar");
        // The second and third slots get empty pointers; only the surface, glass, front and bar
        // textures are checked against the recorded draws.
        dune->SetTextures(surfaceTex, CSharedPtr<CTexture>(), CSharedPtr<CTexture>(), frontTex,
                          glassTex, barTex);
    }
    // Every pointer is reset before the base teardown, so the effect, manager, sandbox and
    // textures are released while the base fixture is still set up.
    void TearDown() override {
        dune = CSharedPtr<CDuneEffect>();
        manager = CSharedPtr<CParticleSystemsManager>();
        sandbox = CSharedPtr<CSandbox>();
        surfaceTex = glassTex = frontTex = barTex = CSharedPtr<CTexture>();
        DrawFixture::TearDown();
    }

    // Setting the stored profile, the displayed profile and the mean level alike before
    // UpdateSurface puts every column at the same height h, a fraction of the box height. For
    // example, h = 0.25 gives a surface at -100 + 0.25 * 200 = -50.
    void ShowHeights(double h) {
        std::fill(sandbox->Profile.begin(), sandbox->Profile.end(), h);
        std::fill(sandbox->DisplayProfile.begin(), sandbox->DisplayProfile.end(), h);
        sandbox->MeanLevel = h;
        dune->UpdateSurface();
    }

    // Depth writes are switched off before the pass, so the tests can see that the effect turns
    // them on for its own draw and that the cached state reads 0 again afterwards.
    void Render(bool sand) {
        BeginFrame();
        device->SetRenderState(gpu::Rs::ZWriteEnable, 0);
        if (sand)
            dune->RenderSand(device, vb, ib);
        else
            dune->RenderBox(device, vb, ib);
        EndFrame();
    }

    // Diffuse colours carry alpha in the top byte, so a shift by 24 leaves the alpha alone, in
    // 0..255.
    static uint32_t Alpha(const gpu::Vertex& v) { return v.diffuse >> 24; }

    // Captures log output during the test; the parameter test searches it for the names of
    // replaced keys.
    testsupport::CapturedLog log;
    CSharedPtr<CSandbox> sandbox;
    CSharedPtr<CDuneEffect> dune;
    CSharedPtr<CParticleSystemsManager> manager;
    CSharedPtr<CTexture> surfaceTex, glassTex, frontTex, barTex;
};

// Columns are 10 apart, so column 4 sits at x = 40 and column 10 at the right edge, 100. U grows
// by 0.25 per column (4 * 0.25 = 1.0, 10 * 0.25 = 2.5), and each column vector spans the full
// height of 200 up from the bottom at -100.
TEST_F(DuneTest, BoxSpacesTheColumnsAcrossItsWidth) {
    const CDuneBox& box = dune->Box();
    ASSERT_EQ(box.BasePoints.size(), 11u);
    EXPECT_FLOAT_EQ(box.BasePoints[4].X, 40.0f);
    EXPECT_FLOAT_EQ(box.BasePoints[10].X, 100.0f);
    EXPECT_FLOAT_EQ(box.BasePoints[4].Y, -100.0f);
    EXPECT_FLOAT_EQ(box.ColumnVectors[4].Y, 200.0f);
    EXPECT_FLOAT_EQ(box.BaseTexCoords[4].U, 1.0f);
    EXPECT_FLOAT_EQ(box.BaseTexCoords[10].U, 2.5f);
    // At height 0.25, column 7 rises to -100 + 50 = -50 and keeps the box depth of 5.
    ShowHeights(0.25);
    EXPECT_FLOAT_EQ(dune->SurfacePoints()[7].Y, -50.0f);
    EXPECT_FLOAT_EQ(dune->SurfacePoints()[7].Z, 5.0f);
}

// Each case throws one grain and checks its landing time and column. From y = 5 the bottom at -100
// lies 105 below. With vmax 100 and gravity 1000, the limit is reached after 0.1 s and 5 units,
// and the other 100 take 1.0 s, giving 1.1 s. With a limit it never reaches, 105 = 500 t^2 gives t
// = 0.4583 s.
TEST_F(DuneTest, ThrownSandLandsWhenItReachesTheBoxBottom) {
    struct Case {
        float x, y, offset, hSpeed, up, vmax, gravity, time, column;
    } cases[] = {
        {50, -120, 0, 0, 0, 10000, 1000, 0.0f, 5.0f},            // below the bottom: at once
        {20, 5, 0, 0, 0, 100, 1000, 1.1f, 2.0f},                 // reaches the speed limit
        {20, 5, 0, 0, 0, 10000, 1000, 0.4582576f, 2.0f},         // lands before it
        {20, 5, 0, 0, 50, 100, 1000, 1.1625f, 2.0f},             // thrown upward first
        {20, 5, 0, 10, 0, 100, 1000, 1.1f, 3.1f},                // drifting sideways
        {20, 5, 5, 0, 0, 100, 1000, 1.05f, 2.0f},                // its lowest point is lower
        {20, 5, 0, 0, 0, 100, 0, 0.0f, 2.0f},                    // no gravity: at once
    };
    for (const Case& c : cases) {
        // Cleared per case so the single grain checked is the one this case threw.
        sandbox->Grains.clear();
        dune->DropSand(0.01f, c.x, c.y, 0.0f, c.offset, c.hSpeed, c.up, c.vmax, c.gravity);
        ASSERT_EQ(sandbox->Grains.size(), 1u);
        // Thrown up at 50, the grain needs 0.15 s to reach 100 downward, ending 3.75 below its
        // start. The remaining 101.25 take 1.0125 s, 1.1625 s in all. An offset of 5 leaves 100 to
        // fall: 0.1 + 0.95 = 1.05 s.
        EXPECT_NEAR(sandbox->Grains[0].TimeLeft, c.time, 1e-4f) << c.y << " " << c.vmax;
        // Column is x / 10 plus the sideways drift: x = 20 gives 2.0, and 10 units per second over
        // 1.1 s adds 1.1, giving 3.1.
        EXPECT_NEAR(sandbox->Grains[0].Column, c.column, 1e-4f);
        EXPECT_EQ(sandbox->Grains[0].Amount, 0.01f);
    }
    // An effect without a sandbox is only required to return from DropSand; nothing is asserted.
    CDuneEffect lonely;
    lonely.DropSand(0.01f, 0, 0, 0, 0, 0, 0, 100, 1000);  // no sandbox: nothing to feed
}

// With 11 columns the strip has a base and a top vertex per column, giving 22 indices and 22 - 2 =
// 20 triangles.
TEST_F(DuneTest, SandIsOneStripOverTheColumns) {
    dune->Create(1, 0.0f);
    ShowHeights(0.5);
    Render(true);
    ASSERT_EQ(rec->Draws().size(), 1u);
    const gpu::DrawRecord& d = rec->Draws()[0];
    EXPECT_EQ(d.type, gpu::Prim::TriangleStrip);
    EXPECT_EQ(d.primCount, 20u);
    EXPECT_EQ(d.indices.size(), 22u);
    EXPECT_EQ(d.state.textures[0], surfaceTex->GetTexture());
    // Fully shown: no blending, alpha test at 1, depth written during the draw.
    EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaBlendEnable], 0u);
    EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaTestEnable], 1u);
    EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaRef], 1u);
    EXPECT_EQ(d.state.renderStates[gpu::Rs::CullMode], gpu::Cull::None);
    EXPECT_EQ(d.state.renderStates[gpu::Rs::ZWriteEnable], 1u);
    EXPECT_EQ(d.state.stageStates[0][gpu::Tss::ColorOp], gpu::Top::Modulate);
    EXPECT_EQ(d.state.stageStates[1][gpu::Tss::ColorOp], gpu::Top::Disable);
    // After the draw the cached depth-write state is back at 0, as Render set it.
    EXPECT_EQ(device->GetCachedRenderState(gpu::Rs::ZWriteEnable), 0u);

    // Indices 8 and 9 are column 4's base and top: x = 40, bottom -100, and at height 0.5 a top of
    // -100 + 100 = 0.
    const gpu::Vertex base = d.IndexedVertex(8);
    const gpu::Vertex top = d.IndexedVertex(9);
    EXPECT_FLOAT_EQ(base.x, 40.0f);
    EXPECT_FLOAT_EQ(base.y, -100.0f);
    EXPECT_FLOAT_EQ(top.y, 0.0f);
    EXPECT_FLOAT_EQ(base.u0, 1.0f);
    // Upper half of the texture in normal play.
    EXPECT_FLOAT_EQ(base.v0, 0.5f);
    // V falls with height from 0.5 at the bottom, so half full stops at 0.25.
    EXPECT_FLOAT_EQ(top.v0, 0.25f);
    EXPECT_EQ(base.diffuse, 0xFFFFFFFFu);
}

// Without ShowHeights, SetActive(1, 0.2) draws the sand up to the box top at y = 100, with V
// running from 1.0 at the bottom to 0.5 at the top.
TEST_F(DuneTest, FrenzySandUsesTheLowerHalfOfTheTexture) {
    dune->Create(1, 0.0f);
    dune->SetActive(1, 0.2);
    Render(true);
    ASSERT_EQ(rec->Draws().size(), 1u);
    const gpu::DrawRecord& d = rec->Draws()[0];
    EXPECT_FLOAT_EQ(d.IndexedVertex(0).v0, 1.0f);
    EXPECT_FLOAT_EQ(d.IndexedVertex(1).v0, 0.5f);
    EXPECT_FLOAT_EQ(d.IndexedVertex(1).y, 100.0f);
}

// Create(1, 2.0) starts hidden and fades in at 2 per second. After 0.25 s the level is 0.5, drawn
// with alpha 0.5 * 255 = 127.5, stored as 127.
TEST_F(DuneTest, FadingSandIsBlended) {
    dune->Create(1, 2.0f);
    EXPECT_FALSE(dune->IsShown());
    dune->Update(0.25f);
    EXPECT_TRUE(dune->IsShown());
    EXPECT_FLOAT_EQ(dune->FadeLevel, 0.5f);
    ShowHeights(0.5);
    Render(true);
    ASSERT_EQ(rec->Draws().size(), 1u);
    const gpu::DrawRecord& d = rec->Draws()[0];
    EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaBlendEnable], 1u);
    EXPECT_EQ(d.state.renderStates[gpu::Rs::SrcBlend], gpu::Blend::SrcAlpha);
    EXPECT_EQ(d.state.renderStates[gpu::Rs::DestBlend], gpu::Blend::InvSrcAlpha);
    EXPECT_EQ(Alpha(d.IndexedVertex(0)), 127u);

    // Another 0.5 s would overshoot to 1.5; instead the level stops at 1 and the speed drops to 0.
    dune->Update(0.5f);
    EXPECT_EQ(dune->FadeLevel, 1.0f);
    EXPECT_EQ(dune->FadeSpeed, 0.0f);
    // Fading out at 4 per second, 0.1 s leaves 0.6. Another 0.2 s would pass 0, so the level stops
    // at 0 and the sand is no longer shown.
    dune->Create(0, 4.0f);
    dune->Update(0.1f);
    EXPECT_NEAR(dune->FadeLevel, 0.6f, 1e-6f);
    EXPECT_TRUE(dune->IsShown());
    dune->Update(0.2f);
    EXPECT_EQ(dune->FadeLevel, 0.0f);
    EXPECT_FALSE(dune->IsShown());
}

// FadeLevel 0.5 gives alpha 127 on both panel draws, and BarAlpha 0 leaves out the bar draw, so
// only two draws are recorded. The glass draw is a list of 6 triangles, three quads.
TEST_F(DuneTest, FrontPanelIsGlassThenFront) {
    dune->Create(1, 0.0f);
    dune->FadeLevel = 0.5f;
    dune->BarAlpha = 0.0f;
    Render(false);
    ASSERT_EQ(rec->Draws().size(), 2u);
    const gpu::DrawRecord& glass = rec->Draws()[0];
    const gpu::DrawRecord& front = rec->Draws()[1];
    EXPECT_EQ(glass.type, gpu::Prim::TriangleList);
    EXPECT_EQ(glass.primCount, 6u);
    EXPECT_EQ(glass.state.textures[0], glassTex->GetTexture());
    EXPECT_EQ(front.state.textures[0], frontTex->GetTexture());
    EXPECT_EQ(glass.state.renderStates[gpu::Rs::AlphaBlendEnable], 1u);
    EXPECT_EQ(glass.state.renderStates[gpu::Rs::ZWriteEnable], 1u);
    EXPECT_EQ(device->GetCachedRenderState(gpu::Rs::ZWriteEnable), 0u);

    // First quad: 242 x 42 from (box x - 9, box y + 4).
    const gpu::Vertex tl = glass.IndexedVertex(0);
    const gpu::Vertex br = glass.IndexedVertex(2);
    EXPECT_FLOAT_EQ(tl.x, -9.0f);
    EXPECT_FLOAT_EQ(tl.y, 104.0f);
    EXPECT_FLOAT_EQ(br.x, 233.0f);
    EXPECT_FLOAT_EQ(br.y, 62.0f);
    // The far corner's UVs equal 242 / 256 and 42 / 128.
    EXPECT_FLOAT_EQ(br.u0, 0.9453125f);
    EXPECT_FLOAT_EQ(br.v0, 0.328125f);
    // The glass tint 0x6CC8F7 carries the fade alpha 127, while the front draw below uses white.
    EXPECT_EQ(tl.diffuse, (127u << 24) | 0x6CC8F7u);
    // The third quad ends 658 units from the panel's left edge.
    EXPECT_FLOAT_EQ(front.IndexedVertex(14).x, 649.0f);
    EXPECT_EQ(front.IndexedVertex(0).diffuse, (127u << 24) | 0xFFFFFFu);
}

// At 0.5, 19 elements give 9.5. Nine elements form one repeated run, and the tenth, at x = 14 + 9
// * 32, is lit by the remaining half with alpha 127. Elements are 32 wide and 32 high (102 down to
// 70), and U counts whole elements, so the run ends at U 9. The two quads give 4 triangles.
TEST_F(DuneTest, HalfFullBarShowsNineElementsAndAHalfLitTenth) {
    dune->Create(1, 0.0f);
    dune->SetActive(1, 0.5);
    Render(false);
    ASSERT_EQ(rec->Draws().size(), 3u);
    const gpu::DrawRecord& bar = rec->Draws()[2];
    EXPECT_EQ(bar.state.textures[0], barTex->GetTexture());
    EXPECT_EQ(bar.state.renderStates[gpu::Rs::DestBlend], gpu::Blend::One);
    EXPECT_EQ(bar.primCount, 4u);
    const gpu::Vertex element = bar.IndexedVertex(0);
    EXPECT_FLOAT_EQ(element.x, 14.0f + 9 * 32.0f);
    EXPECT_FLOAT_EQ(element.y, 102.0f);
    EXPECT_FLOAT_EQ(bar.IndexedVertex(2).y, 70.0f);
    EXPECT_EQ(element.diffuse, (127u << 24) | 0x01DDFFu);
    const gpu::Vertex runStart = bar.IndexedVertex(6);
    const gpu::Vertex runEnd = bar.IndexedVertex(7);
    EXPECT_FLOAT_EQ(runStart.x, 14.0f);
    EXPECT_FLOAT_EQ(runEnd.x, 14.0f + 9 * 32.0f);
    EXPECT_FLOAT_EQ(runEnd.u0, 9.0f);
    EXPECT_EQ(Alpha(runStart), 255u);
}

// At 1.0 all 19 elements are filled: the run covers 18 (U 18), and the last element, index 18, is
// fully lit at 255.
TEST_F(DuneTest, FullBarLightsTheLastElementNextToTheRun) {
    dune->Create(1, 0.0f);
    dune->SetActive(1, 1.0);
    Render(false);
    ASSERT_EQ(rec->Draws().size(), 3u);
    const gpu::DrawRecord& bar = rec->Draws()[2];
    EXPECT_FLOAT_EQ(bar.IndexedVertex(0).x, 14.0f + 18 * 32.0f);
    EXPECT_EQ(Alpha(bar.IndexedVertex(0)), 255u);
    EXPECT_FLOAT_EQ(bar.IndexedVertex(7).u0, 18.0f);

    // Below one element's worth only the element being filled is drawn.
    dune->SetActive(1, 0.02);
    Render(false);
    ASSERT_EQ(rec->Draws().size(), 3u);
    // 0.02 * 19 = 0.38 of one element, so a single quad is drawn with alpha 0.38 * 255 = 96.9,
    // stored as 96.
    EXPECT_EQ(rec->Draws()[2].primCount, 2u);
    EXPECT_EQ(Alpha(rec->Draws()[2].IndexedVertex(0)), 96u);
}

// Leaving the frenzy keeps its progress (0.3) and returns the sandbox to normal. The bar then
// loses 0.4 alpha per 0.1 s and stops at 0 rather than going to -0.2.
TEST_F(DuneTest, BarFadesOutAfterTheFrenzy) {
    dune->Create(1, 0.0f);
    dune->SetActive(1, 0.3);
    dune->Update(0.1f);
    EXPECT_EQ(dune->BarAlpha, 1.0f);
    dune->SetActive(0, 0.0);
    EXPECT_EQ(sandbox->Mode, CSandbox::kNormal);
    EXPECT_DOUBLE_EQ(sandbox->FrenzyProgress, 0.3);
    dune->Update(0.1f);
    EXPECT_NEAR(dune->BarAlpha, 0.6f, 1e-6f);
    dune->Update(0.2f);
    EXPECT_EQ(dune->BarAlpha, 0.0f);
}

// Two Create(1) calls register only two blended systems, so showing an effect that is already
// shown builds nothing new.
TEST_F(DuneTest, ShowingBuildsTheTwoSystemsOnce) {
    manager = keepertest::MakeManager();
    dune->SetManager(manager);
    ShowHeights(0.5);
    dune->Create(1, 0.0f);
    dune->Create(1, 0.0f);
    ASSERT_EQ(manager->BlendedSystems().size(), 2u);
    CCollection2ParticleSystem& flyOut = AsCollection(dune->FlyOutSystem);
    CCollection2ParticleSystem& dust = AsCollection(dune->DustSystem);
    EXPECT_EQ(flyOut.Capacity, 320);
    EXPECT_EQ(flyOut.KeeperEmission, 1);
    EXPECT_EQ(flyOut.DestBlend, gpu::Blend::InvSrcAlpha);
    EXPECT_FLOAT_EQ(flyOut.EmissionDuration, 100000000.0f);
    EXPECT_FLOAT_EQ(dust.AlphaScale, 0.5f);
    EXPECT_EQ(dune->DustKeeper->Speed, 40.0f);
    EXPECT_EQ(dune->DustKeeper->Size, 10.0f);

    // Frenzy pauses both keepers.
    dune->SetActive(1, 0.0);
    EXPECT_EQ(dune->FlyOutKeeper->Enabled, 0);
    EXPECT_EQ(dune->DustKeeper->Enabled, 0);
    dune->SetActive(0, 0.0);
    EXPECT_EQ(dune->FlyOutKeeper->Enabled, 1);

    // Hiding lets the systems run out.
    ShowHeights(0.5);
    sandbox->Running = 1;
    for (int i = 0; i < 10; ++i)
        manager->Update(0.05f);
    // Hiding drops the effect's handles to the fly-out system and the dust keeper at once. The
    // manager keeps the systems until they run out, within 200 updates of 0.05 s.
    dune->Create(0, 0.0f);
    EXPECT_TRUE(dune->FlyOutSystem.IsNull());
    EXPECT_TRUE(dune->DustKeeper.IsNull());
    EXPECT_FALSE(dune->IsShown());
    for (int i = 0; i < 200 && !manager->BlendedSystems().empty(); ++i)
        manager->Update(0.05f);
    EXPECT_TRUE(manager->BlendedSystems().empty());
}

// The effect is destroyed while fly-out particles are alive; within two further updates the
// manager must hold no blended systems.
TEST_F(DuneTest, DestroyedDuneLeavesNoKeeperLookingAtIt) {
    manager = keepertest::MakeManager();
    dune->SetManager(manager);
    ShowHeights(0.6);
    sandbox->Running = 1;
    dune->Create(1, 0.0f);
    for (int i = 0; i < 10; ++i)
        manager->Update(0.05f);
    ASSERT_GT(keepertest::LiveParticles(dune->FlyOutSystem), 0);
    dune = CSharedPtr<CDuneEffect>();
    manager->Update(0.05f);
    manager->Update(0.05f);
    EXPECT_TRUE(manager->BlendedSystems().empty());
}

// SetParameters copies layout values and replaces unusable ones: post time 0 becomes 0.25 and
// count -3 becomes 19, each logged under its skin key. The colour loses its alpha byte (0xFF102030
// to 0x102030). The two path keys add up to 0.5 + 0.25 = 0.75 s, where the point reaches the last
// end at y = 30.
TEST_F(DuneTest, LayoutValuesAreCopiedAndBadDivisorsReplaced) {
    CQuestFieldLayout layout;
    layout.SandPath.resize(2);
    layout.SandPath[0].End[1] = 10.0f;
    layout.SandPath[0].Duration = 0.5f;
    layout.SandPath[1].End[1] = 30.0f;
    layout.SandPath[1].Duration = 0.25f;
    layout.FrenzyBarPostTime = 0.0f;
    layout.FrenzyBarCount = -3;
    layout.DustSpeed = 60.0f;
    layout.FrenzyBarColour = 0xFF102030;
    dune->SetParameters(layout);
    EXPECT_EQ(dune->BarPostTime, 0.25f);
    EXPECT_EQ(dune->BarElementCount, 19);
    EXPECT_EQ(dune->DustSpeedCopy, 60.0f);
    EXPECT_EQ(dune->BarColour, 0x102030u);
    EXPECT_FLOAT_EQ(dune->FrontShift[1], 4.0f);
    EXPECT_EQ(dune->SandPath.GetKeyCount(), 2u);
    EXPECT_FLOAT_EQ(dune->SandPath.GetTotal(), 0.75f);
    float point[3];
    dune->SandPath.GetPoint(point, 0.75f);
    EXPECT_FLOAT_EQ(point[1], 30.0f);
    const std::string text = log.Text();
    EXPECT_NE(text.find("SandboxFrenzyBarPostTime"), std::string::npos);
    EXPECT_NE(text.find("SandboxFrenzyBarCount"), std::string::npos);
}

} // namespace
