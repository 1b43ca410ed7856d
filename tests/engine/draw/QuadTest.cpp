// Glowing quads: their life, flicker, spin and scale, and the quad layer's
// grouping and batched drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Constants.h"
#include "engine/Quad.h"
#include "engine/QuadLayer.h"
#include "engine/Texture.h"
#include "engine/draw/DrawFixture.h"

namespace {

// Builds an untextured white quad at the origin and zeroes its flicker, so that Intensity follows
// only the fade curve and can be checked to exact values.
CSharedPtr<CQuad> SteadyQuad() {
    CSharedPtr<CQuad> q(new CQuad(0, 0, 0, CSharedPtr<CTexture>(), 0xFFFFFFFF));
    q->FlickerAmplitude = 0.0f;
    return q;
}

// Default timings as traced here: a 0.1 s fade-in (0.05 s gives 0.5), a hold until age 2.0, then a
// 0.2 s fade-out (age 2.1 gives 0.5), so age 2.21 is past the end.
TEST(QuadLife, DefaultsFadeInHoldFadeOutAndDieAt2_2Seconds) {
    auto q = SteadyQuad();
    // 0xFFFFFFFF is stored as 0x00FFFFFF.
    EXPECT_EQ(q->Colour, 0x00FFFFFFu) << "the alpha byte is dropped";
    EXPECT_TRUE(q->Update(0.05f));
    EXPECT_NEAR(q->Intensity, 0.5f, 1e-5);
    EXPECT_TRUE(q->Update(0.05f));
    EXPECT_NEAR(q->Intensity, 1.0f, 1e-5);
    EXPECT_TRUE(q->Update(1.9f));  // age 2.0: still holding
    EXPECT_NEAR(q->Intensity, 1.0f, 1e-5);
    EXPECT_TRUE(q->Update(0.1f));  // halfway through the fade-out
    EXPECT_NEAR(q->Intensity, 0.5f, 1e-4);
    EXPECT_FALSE(q->Update(0.11f)) << "gone at 2.2 s";
}

// With a 0.5 s delay, age 0.45 is still dark and age 0.55 is 0.05 s into the fade-in.
TEST(QuadLife, StartDelayKeepsItDarkAndCanOutliveTheQuad) {
    auto q = SteadyQuad();
    q->StartDelay = 0.5f;
    q->Update(0.45f);
    EXPECT_EQ(q->Intensity, 0.0f);
    q->Update(0.1f);  // 0.05 s into the fade-in
    EXPECT_NEAR(q->Intensity, 0.5f, 1e-4);

    // A delay of 2.2 s equals the default life, so the quad stays dark on every step and still
    // dies within the 30 steps of 0.1 s: the delay does not push back its death.
    auto late = SteadyQuad();
    late->StartDelay = 2.2f;
    bool alive = true;
    for (int i = 0; i < 30 && alive; ++i) {
        alive = late->Update(0.1f);
        EXPECT_EQ(late->Intensity, 0.0f);
    }
    EXPECT_FALSE(alive);
}

// The fade-out is placed so that it starts at the intensity already reached: 0.5 is the midpoint
// of a 0.2 s fade-out, so 0.1 s remains and Life() is 0.05 + 0.1 = 0.15.
TEST(QuadLife, BeginFadeOutDuringFadeInStartsFromTheReachedIntensity) {
    auto q = SteadyQuad();
    q->Update(0.05f);  // intensity 0.5
    q->BeginFadeOut();
    EXPECT_EQ(q->FadeInTime, 0.0f);
    EXPECT_NEAR(q->Life(), 0.15f, 1e-5) << "half the fade-out time is left";
    EXPECT_TRUE(q->Update(0.0f));
    EXPECT_NEAR(q->Intensity, 0.5f, 1e-4);
    // At age 0.1, 0.05 s of the remaining 0.1 s have passed, so intensity is 0.25; at age 0.16 the
    // quad is past 0.15 and dead.
    EXPECT_TRUE(q->Update(0.05f));
    EXPECT_NEAR(q->Intensity, 0.25f, 1e-4);
    EXPECT_FALSE(q->Update(0.06f));

    // When the fade-out starts during the hold, HoldEnd moves to the current age.
    auto held = SteadyQuad();
    held->Update(1.0f);
    held->BeginFadeOut();
    EXPECT_NEAR(held->HoldEnd, 1.0f, 1e-6);

    auto fading = SteadyQuad();
    fading->Update(2.05f);
    fading->BeginFadeOut();
    EXPECT_EQ(fading->HoldEnd, 2.0f) << "already fading out: unchanged";
}

// Uses the default flicker, so intensity dips below full.
TEST(QuadFlicker, DipsStayWithinTheAmplitudeAndLongFramesRestartOnTheGrid) {
    CSharedPtr<CQuad> q(new CQuad(0, 0, 0, CSharedPtr<CTexture>(), 0));
    // Moves past the 0.1 s fade-in, so only the dip lowers intensity.
    q->Update(0.1f);
    for (int i = 0; i < 100; ++i) {
        q->Update(0.01f);
        // The bounds fit dips of at most 0.4 under full intensity.
        EXPECT_GE(q->Intensity, 0.6f - 1e-5);
        EXPECT_LE(q->Intensity, 1.0f);
    }
    // A short step past the period moves on by one period.
    const float before = q->LastFlickerTime;
    const float target = q->FlickerTargetDip;
    // Steps until one more 0.01 s step would reach a full period since the last flicker.
    while (q->Age - q->LastFlickerTime + 0.01f < q->FlickerPeriod)
        q->Update(0.01f);
    // This step crosses the period: the start point advances by exactly one period and the old
    // target dip becomes the new starting dip.
    q->Update(0.01f);
    EXPECT_NEAR(q->LastFlickerTime, before + q->FlickerPeriod, 1e-4);
    EXPECT_EQ(q->FlickerStartDip, target);
    // A frame of several periods re-grids.
    q->Update(0.237f);
    EXPECT_NEAR(q->LastFlickerTime, std::floor(q->Age / 0.05f) * 0.05f, 1e-4);
    EXPECT_GE(q->FlickerStartDip, 0.0f);
    EXPECT_LE(q->FlickerStartDip, 0.4f);
}

TEST(QuadMotion, RotationWrapsBothWaysAndTurnsTheEdges) {
    auto q = SteadyQuad();
    q->SetScale(10.0f, 4.0f);
    // Arguments: start angle, speed, then two axes; the axes (2,0,0) and (0,3,0) are normalised.
    q->StartRotation(6.0f, 1.0f, 2, 0, 0, 0, 3, 0);  // axes normalised
    q->Update(0.5f);
    // 6.0 + 1.0 × 0.5 = 6.5 is reduced by 2π into [0, 2π).
    EXPECT_NEAR(q->Angle, 6.5f - kTwoPi, 1e-5);
    EXPECT_GE(q->Angle, 0.0f);

    auto r = SteadyQuad();
    r->SetScale(10.0f, 4.0f);
    // A negative speed gives 0.1 − 0.5 = −0.4, which wraps up to 2π − 0.4.
    r->StartRotation(0.1f, -1.0f, 1, 0, 0, 0, 1, 0);
    r->Update(0.5f);
    EXPECT_NEAR(r->Angle, kTwoPi - 0.4f, 1e-5);

    auto t = SteadyQuad();
    t->SetScale(10.0f, 4.0f);
    // A speed of π for 0.5 s turns π/2: the 10-wide edge along x ends up along y, and the 4-high
    // edge ends up pointing along −x.
    t->StartRotation(0.0f, 3.14159265f, 1, 0, 0, 0, 1, 0);
    t->Update(0.5f);  // a quarter turn
    EXPECT_NEAR(t->EdgeA.X, 0.0f, 1e-4);
    EXPECT_NEAR(t->EdgeA.Y, 10.0f, 1e-4);
    EXPECT_NEAR(t->EdgeB.X, -4.0f, 1e-4);
    EXPECT_NEAR(t->AxisA.Y, 1.0f, 1e-5);

    auto z = SteadyQuad();
    z->StartRotation(0.0f, 1.0f, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(z->RotationAxis1.Y, 1.0f) << "a zero axis becomes (0, 1, 0)";
}

TEST(QuadMotion, ScaleShrinksToTheTargetAndSnaps) {
    auto q = SteadyQuad();
    q->SetScale(100.0f, 50.0f);
    // Target factor 0.5 at −1 per second: after 0.3 s the factor is 0.7, giving 70 × 35.
    q->StartScale(0.5f, -1.0f);
    q->Update(0.3f);
    EXPECT_NEAR(q->Width, 70.0f, 1e-3);
    EXPECT_NEAR(q->Height, 35.0f, 1e-3);
    EXPECT_EQ(q->ScaleOn, 1);
    // The next step would overshoot to 0.4, so it snaps to 0.5 and scaling stops.
    q->Update(0.3f);
    EXPECT_EQ(q->ScaleOn, 0);
    EXPECT_EQ(q->ScaleFactor, 0.5f);
    EXPECT_EQ(q->Width, 50.0f);

    // The last frame only scales up to the end of life.
    auto d = SteadyQuad();
    d->SetScale(10.0f, 10.0f);
    // At age 2.1 only 0.1 s of the 2.2 s life is left, so the 0.5 s step grows the factor by just
    // 0.1.
    d->Update(2.1f);
    d->StartScale(10.0f, 1.0f);
    EXPECT_FALSE(d->Update(0.5f));
    EXPECT_NEAR(d->ScaleFactor, 1.1f, 1e-4);
}

TEST(QuadVertices, CornersColourAndTextureRectangle) {
    // The corners lie at x 10 ± 2 and y 20 ± 1, at depth 5.
    CSharedPtr<CQuad> q(new CQuad(10, 20, 5, CSharedPtr<CTexture>(), 0x80FF0000));
    q->SetScale(4.0f, 2.0f);
    q->SetTexRect(0.25f, 0.5f, 0.75f, 1.0f);
    q->Intensity = 1.0f;
    q->AlphaMultiplier = 0.5f;
    gpu::Vertex v[4];
    q->WriteVertices(v);
    const float expect[4][4] = {
        {8, 21, 0.25f, 0.5f}, {12, 21, 0.75f, 0.5f}, {12, 19, 0.75f, 1.0f}, {8, 19, 0.25f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expect[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expect[i][1]);
        EXPECT_FLOAT_EQ(v[i].z, 5.0f);
        EXPECT_FLOAT_EQ(v[i].u0, expect[i][2]);
        EXPECT_FLOAT_EQ(v[i].v0, expect[i][3]);
        // The colour's own alpha byte is dropped; the alpha comes from 255 × Intensity 1 ×
        // multiplier 0.5, giving 0x7F, while the red, green and blue bytes stay as given.
        EXPECT_EQ(v[i].diffuse, 0x7FFF0000u);
    }
}

// Supplies the device, vertex and index buffers, textures, frame bracketing and a recorder of draw
// calls.
class QuadLayerTest : public drawtest::DrawFixture {};

TEST_F(QuadLayerTest, AddGroupsByTextureAndRenderDrawsOneBatchPerRun) {
    auto a = MakeTexture("A");
    auto b = MakeTexture("B");
    CQuadLayer layer(device, vb, ib);
    EXPECT_TRUE(layer.IsEmpty());
    std::vector<CSharedPtr<CQuad>> q;
    for (auto tex : {a, b, a, CSharedPtr<CTexture>(), CSharedPtr<CTexture>()}) {
        q.emplace_back(new CQuad(0, 0, 0, tex, 0xFFFFFF));
        q.back()->Intensity = 1.0f;
        // Add returns how many quads were held before it.
        EXPECT_EQ(layer.Add(q.back()), static_cast<int32_t>(q.size() - 1));
    }
    const auto& order = layer.GetQuads();
    ASSERT_EQ(order.size(), 5u);
    // Quads with the same texture are grouped, with the newest first in its group; the groups
    // follow in order of their texture's first use, and the untextured quads come last.
    EXPECT_TRUE(order[0] == q[2]);
    EXPECT_TRUE(order[1] == q[0]);
    EXPECT_TRUE(order[2] == q[1]);
    EXPECT_TRUE(order[3] == q[4]);
    EXPECT_TRUE(order[4] == q[3]);

    BeginFrame();
    layer.Render();
    EndFrame();
    const auto& draws = rec->Draws();
    // One draw per texture run, two triangles per quad: 2, 1 and 2 quads.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].primCount, 4u);
    EXPECT_EQ(draws[1].primCount, 2u);
    EXPECT_EQ(draws[2].primCount, 4u);
    EXPECT_EQ(draws[0].state.textures[0], a->GetTexture());
    EXPECT_EQ(draws[1].state.textures[0], b->GetTexture());
    EXPECT_EQ(draws[2].state.textures[0], nullptr);
    for (const auto& d : draws) {
        EXPECT_EQ(d.state.renderStates[gpu::Rs::SrcBlend], gpu::Blend::SrcAlpha);
        EXPECT_EQ(d.state.renderStates[gpu::Rs::DestBlend], gpu::Blend::One);
        EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaTestEnable], 1u);
        EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaRef], 0u);
        EXPECT_EQ(d.state.renderStates[gpu::Rs::AlphaBlendEnable], 1u);
        // Each draw's indices point at its own run of vertices.
        for (size_t i = 0; i < d.indices.size(); ++i) {
            EXPECT_GE(d.indices[i], d.minIndex);
            EXPECT_LT(d.indices[i], d.minIndex + d.numVertices);
        }
    }
    // The second run starts after the first run's 2 quads: 8 vertices and 12 indices on.
    EXPECT_EQ(draws[1].minIndex, draws[0].minIndex + 8);
    EXPECT_EQ(draws[1].startIndex, draws[0].startIndex + 12);
}

TEST_F(QuadLayerTest, UpdateDropsDeadQuadsAndAFailedLockEndsTheLayer) {
    auto a = MakeTexture("A");
    auto b = MakeTexture("B");
    CQuadLayer layer(device, vb, ib);
    CSharedPtr<CQuad> shortLived(new CQuad(0, 0, 0, a, 0));
    // With a 0.1 s hold and a 0.2 s fade-out, this quad is dead well before 0.5 s.
    shortLived->HoldEnd = 0.1f;
    CSharedPtr<CQuad> longLived(new CQuad(0, 0, 0, b, 0));
    layer.Add(shortLived);
    layer.Add(longLived);
    layer.Update(0.5f);
    ASSERT_EQ(layer.Count(), 1u);
    EXPECT_TRUE(layer.GetQuads()[0] == longLived);
    EXPECT_EQ(shortLived.UseCount(), 1u) << "the layer let go of it";

    layer.Add(shortLived);
    BeginFrame();
    // Fails the index lock after the vertex buffer is already locked, so nothing is drawn and the
    // vertex lock must be released.
    rec->FailNext(gpu::Call::LockIndexBuffer);
    layer.Render();
    EndFrame();
    EXPECT_TRUE(rec->Draws().empty());
    EXPECT_EQ(vb->GetLockCount(), 0u) << "the vertex lock was undone";
}

} // namespace
