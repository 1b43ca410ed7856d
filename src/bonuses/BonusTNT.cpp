/*
 * Draws the TNT bonus as a back body, a front part and three animated wire sparks, and explodes it
 * when fired. Init builds the sprites from the tier's picture cell and adds them to the current
 * layer. Each frame, Update advances the base motion and calls LayOut, which turns the sparks
 * round their wires and steps their frames. Fire lets the body linger briefly and drops the
 * sparks. It then adds the blast ring, halos and particle sparks, and queues the explosion event
 * followed by one destroy event per cell that BlastCells finds. After that, Update only waits for
 * the queued events to drain.
 */
#include "bonuses/BonusTNT.h"

#include <algorithm>
#include <cmath>

#include "bonuses/BonusParametres.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SparksParticleSystem.h"
#include "engine/Constants.h"
#include "engine/Random.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "totems/BoardGrid.h"

using namespace bonusdraw;

namespace {

// Tier pictures on the sheet: a 2 by 2 grid of cells this wide and high.
constexpr float kTierCellU = 0.3359375f, kTierCellV = 0.359375f;
// The front part, and the strip of eight 32 by 32 spark frames.
constexpr float kFrontU0 = 0.671875f, kFrontU1 = 1.0f, kFrontV1 = 0.359375f;
// The spark strip's V band; each of the eight frames is 0.125 wide in U, so frame k spans U k/8 to
// (k+1)/8.
constexpr float kSparkV0 = 0.734375f, kSparkV1 = 0.859375f;
constexpr int32_t kSparkFrames = 8;
constexpr float kSparkFramesPerSecond = 20.0f;
// Seconds the body stays after the blast.
constexpr float kBodyAfterBlast = 0.05f;
// Alpha speed of the ring as it appears.
constexpr float kRingFadeIn = 25.0f;
// How long the blast's particle emission lasts; AddBlastSparks also uses it to size the particle
// pool and to run the new system forward once.
constexpr float kBlastSparksTime = 0.1f;

// Wraps a frame counter into 0..7, negatives too: -1 gives ((-1 % 8) + 8) % 8 = 7. The cast
// truncates toward zero first, so 7.9 gives 7 and -0.5 gives 0.
int32_t SparkFrameOf(float frame) {
    const auto f = static_cast<int32_t>(frame);
    return ((f % kSparkFrames) + kSparkFrames) % kSparkFrames;
}

} // namespace

CBonusTNT::CBonusTNT(const CBonusContext& context) : CBonusDrawn(context) {
    Kind = kTnt;
}

CBonusTNT::~CBonusTNT() {
    // Takes every held sprite out of the current layer before the bonus goes.
    ReleaseSprites();
}

int32_t CBonusTNT::Tier() const {
    return CBonusParametres::TntSection::TierIndex(Param);
}

void CBonusTNT::SetTextures(const CBonusHandles& handles) {
    // Makes the board or the upper set current according to BoardLayers and keeps both. Slots 0 to
    // 3 hold the body sheet, halo, ring and particle-spark textures; the wire sparks are cut from
    // the body sheet, not from slot 3.
    Layers.Take(handles, BoardLayers);
    BodyTexture = handles.Texture(0);
    HaloTexture = handles.Texture(1);
    RingTexture = handles.Texture(2);
    SparkTexture = handles.Texture(3);
}

void CBonusTNT::ReleaseSprites() {
    // Removes each non-null sprite from the current layer and nulls its handle, so a later
    // ForEachSprite visits nothing.
    ForEachSprite([&](CSharedPtr<CSpriteQuad>& s) {
        RemoveFrom(Layers.Current.Sprites, s);
        s = Sprite();
    });
}

void CBonusTNT::Init() {
    // Records the size the sprites are laid out for and derives Scale as Size over the reference
    // size; every width below multiplies by it.
    LaidOutSize = Size;
    State = kStill;
    Scale = Size / ReferenceSize();

    const auto t = static_cast<float>(Tier());
    // The tier picks a cell of the 2 by 2 picture grid: tier 3 gives column fmod(3, 2) = 1 and row
    // floor(1.5) = 1, so U 0.3359375..0.671875 and V 0.359375..0.71875.
    const float column = std::fmod(t, 2.0f), row = std::floor(t / 2.0f);
    // Back body half a unit behind the bonus, front part half a unit in front; keys ZOrder-1 and
    // ZOrder, with the sparks at ZOrder-2, fix the order of the three layers.
    Body[0] = CSharedPtr<CSpriteQuad>(new CSpriteQuad(Pos[0], Pos[1], Pos[2] - 0.5f,
                                                      kBodyWidth * Scale, kBodyHeight * Scale,
                                                      kWhite, BodyTexture, 1));
    Body[0]->SetFrameRect(0, kTierCellU * column, kTierCellV * row, kTierCellU * (column + 1.0f),
                          kTierCellV * (row + 1.0f));
    Body[0]->Key = ZOrder - 1;
    Body[1] = CSharedPtr<CSpriteQuad>(new CSpriteQuad(Pos[0], Pos[1], Pos[2] + 0.5f,
                                                      kFrontWidth * Scale, kFrontHeight * Scale,
                                                      kWhite, BodyTexture, 1));
    Body[1]->SetFrameRect(0, kFrontU0, 0.0f, kFrontU1, kFrontV1);
    Body[1]->Key = ZOrder;

    for (int i = 0; i < 3; ++i) {
        // A random start frame in [0, 8) keeps the sparks from flickering in step. The angle lies
        // in [(i + 0.25)/3, (i + 0.75)/3] of a turn, which puts each spark in its own third of the
        // circle.
        WireFrame[i] = 8.0f * RandomFloat();
        WireAngle[i] = kTwoPi * (0.25f + 0.5f * RandomFloat() + static_cast<float>(i)) / 3.0f;
        CSharedPtr<CSpriteQuad> spark(new CSpriteQuad(Pos[0], Pos[1], Pos[2],
                                                      kSparkSize * Scale, kSparkSize * Scale,
                                                      kWhite, BodyTexture, 1));
        spark->SetFrameRect(0, 0.0f, kSparkV0, 0.125f, kSparkV1);
        // Frames 1..7 follow frame 0 along the strip; CurrentFrame then starts from the random
        // counter.
        for (int k = 1; k < kSparkFrames; ++k)
            spark->AddFrame(0.125f * static_cast<float>(k), kSparkV0,
                            0.125f * static_cast<float>(k + 1), kSparkV1);
        spark->CurrentFrame = SparkFrameOf(WireFrame[i]);
        spark->SetBlend(1, CSpriteQuad::BlendAdd);
        spark->Key = ZOrder - 2;
        WireSparks[i] = spark;
    }
    // The sprites go into their layer before LayOut, so the first frame shows them. A zero dt
    // places them without advancing angles or frames.
    AddHeldSprites();
    LayOut(CBonusRamp{}, 0.0f);
}

void CBonusTNT::LayOut(const CBonusRamp& ramp, float dt) {
    const float s = ramp.Scale;
    if (!Body[0].IsNull()) {
        Body[0]->SetScale(kBodyWidth * Scale * s, kBodyHeight * Scale * s);
        Body[0]->SetAlpha(ramp.Alpha);
        Body[0]->Position = CVector3(Pos[0], Pos[1], Pos[2] - 0.5f);
    }
    if (!Body[1].IsNull()) {
        Body[1]->SetScale(kFrontWidth * Scale * s, kFrontHeight * Scale * s);
        Body[1]->SetAlpha(ramp.Alpha);
        Body[1]->Position = CVector3(Pos[0], Pos[1], Pos[2] + 0.5f);
    }
    // Without sparks (before Init, or after Fire) only the body is laid out.
    if (WireSparks[0].IsNull())
        return;
    const CBonusParametres::TntSection& p = Context.Bonus.TNT;
    for (int i = 0; i < 3; ++i) {
        CSpriteQuad& spark = *WireSparks[i];
        // A non-finite dt leaves angles and frames where they were, so one bad frame cannot turn
        // them into NaN.
        if (std::isfinite(dt)) {
            WireAngle[i] += p.SparkerW * dt;
            // Brings the angle back into [0, 2π) in one step, even after a large dt or with a
            // negative SparkerW: 7.0 becomes 7.0 - 2π ≈ 0.717.
            if (WireAngle[i] >= kTwoPi || WireAngle[i] < 0.0f)
                WireAngle[i] -= kTwoPi * std::floor(WireAngle[i] / kTwoPi);
            WireFrame[i] = std::fmod(WireFrame[i] + kSparkFramesPerSecond * dt,
                                     static_cast<float>(kSparkFrames));
            // fmod keeps the sign of its first operand, so a negative dt could give a negative
            // counter; this resets it, and NaN, to 0.
            if (!(WireFrame[i] >= 0.0f))
                WireFrame[i] = 0.0f;
        }
        spark.CurrentFrame = SparkFrameOf(WireFrame[i]);
        const float c = std::cos(WireAngle[i]), n = std::sin(WireAngle[i]);
        const CTntWire& w = p.Wire[i];
        // Round the wire in the picture's units, which the bonus's scale and
        // the ramp stretch like the body.
        const float k = Scale * s;
        float at[3];
        for (int a = 0; a < 3; ++a)
            at[a] = w.Centre[a] + c * w.Half[a] + n * w.Normal[a];
        spark.Position = CVector3(Pos[0] + at[0] * k, Pos[1] + at[1] * k, Pos[2] - 0.5f + at[2] * s);
        spark.SetScale(kSparkSize * Scale * s, kSparkSize * Scale * s);
        // The spark shows on one side of its circle only. It is fully lit where sin < -0.25 and
        // fades linearly to 0 at sin = 0 (sin = -0.1 gives 0.4); it is hidden where sin ≥ 0.
        float alpha = n < -0.25f ? 1.0f : (n < 0.0f ? -4.0f * n : 0.0f);
        alpha *= ramp.Alpha;
        // A finished bonus hides its sparks whatever the ramp says.
        if (State == kFinished)
            alpha = 0.0f;
        spark.SetAlpha(alpha);
    }
}

int32_t CBonusTNT::Update(float dt) {
    // An invisible bonus does no work but reports 1, the value it gives while it is to stay.
    if (!Visible)
        return 1;
    // Finished (exploded, or a pop that has ended): stay while events wait.
    if (State == kFinished)
        return Events.empty() ? 0 : 1;
    Age += dt;
    CBonusRamp ramp;
    // During the base motion the ramp scales and fades the picture; otherwise the default ramp
    // leaves it at full size and alpha.
    if (InBaseMotion()) {
        const bool ended = AdvanceMotion(dt);
        ramp = MotionRamp();
        if (ended) {
            // When EndMotion gives 0, Update passes that 0 on and does no layout.
            if (EndMotion() == 0)
                return 0;
            // Landed: full size and alpha. A finished pop keeps its last look.
            if (State == kPlaced)
                ramp = CBonusRamp{};
        }
    }
    LayOut(ramp, dt);
    return 1;
}

void CBonusTNT::AddBlastSprites(int32_t tier) {
    // With no sprite layer there is nowhere to draw the blast; Fire still queues the cell events.
    if (Layers.Current.Sprites.IsNull())
        return;
    const CBonusParametres::TntSection& p = Context.Bonus.TNT;
    const float ringSize = p.RingSize[tier];
    const float expand = p.RingExpandTime;
    const float edge = kRingSize * Scale;
    // The blast fades over what remains of LifeTime after the ring has grown; a non-positive
    // remainder switches the life fade off.
    const float fadeTime = p.LifeTime - expand;

    CSharedPtr<CSpriteQuad> ring(new CSpriteQuad(Pos[0], Pos[1], Pos[2] - 2.0f, edge, edge,
                                                 p.RingColor, RingTexture, 1));
    ring->SetBlend(1, CSpriteQuad::BlendAdd);
    ring->SetAlpha(0.0f);
    ring->FadeSpeed = kRingFadeIn;
    ring->FadeTo(1.0f);
    // The growth speed is (ringSize - 1) × edge / expand, so the ring reaches edge × ringSize in
    // RingExpandTime. With ringSize 3, edge 96 and expand 0.5, it grows 192 units at 384 per
    // second.
    ring->WidthSpeed = ring->HeightSpeed = (ringSize - 1.0f) * Scale * kRingSize / expand;
    ring->ScaleTo(edge * ringSize, edge * ringSize);
    ring->LifeOn = 1;
    ring->RemainingLife = p.LifeTime;
    ring->LifeFadeOn = fadeTime > 0.0f ? 1 : 0;
    ring->LifeFadeTime = fadeTime;
    ring->Key = ZOrder;
    Layers.Current.Sprites->Add(ring);

    const float haloEdge = edge * p.HaloSizeFactor;
    // Two halos turn in opposite directions from random angles. They fade in within a quarter of
    // the expand time but grow at half the speed their target needs, so they reach full size only
    // after twice the expand time, if their life lasts that long.
    for (int i = 0; i < 2; ++i) {
        CSharedPtr<CSpriteQuad> halo(new CSpriteQuad(Pos[0], Pos[1], Pos[2] - 2.0f, haloEdge,
                                                     haloEdge, p.HaloColor, HaloTexture, 1));
        halo->SetBlend(1, CSpriteQuad::BlendScreen);
        halo->SetAlpha(0.0f);
        halo->FadeSpeed = 4.0f / expand;
        halo->FadeTo(1.0f);
        halo->WidthSpeed = halo->HeightSpeed =
            (ringSize - 1.0f) * p.HaloSizeFactor * Scale * 0.5f * kRingSize / expand;
        halo->ScaleTo(haloEdge * ringSize, haloEdge * ringSize);
        halo->SetRotation(RandomFloat() * kTwoPi);
        halo->SpinOn = 1;
        halo->SpinSpeed = i == 0 ? p.HaloW : -p.HaloW;
        halo->LifeOn = 1;
        halo->RemainingLife = p.LifeTime;
        halo->LifeFadeOn = fadeTime > 0.0f ? 1 : 0;
        halo->LifeFadeTime = fadeTime;
        halo->Key = ZOrder;
        Layers.Current.Sprites->Add(halo);
    }
}

void CBonusTNT::AddBlastSparks() {
    // No particle manager, no sparks.
    if (Layers.Current.Particles.IsNull())
        return;
    const CBonusParametres::TntSection& p = Context.Bonus.TNT;
    const float speed = p.ExpSparkSpeed;
    CSparksSpringParametres b(Pos[0], Pos[1], Pos[2], 0.0f, 0.25f * speed, 0.0f, 1.0f, 0.0f, 0.0f,
                              speed, 0.5f * speed, p.ExpSparkColor);
    b.SphereMode = 1;
    b.Size = p.ExpSparkSize;
    b.LengthFactor = 2.0f / speed;
    b.MaxLength = 5.0f * p.ExpSparkSize;
    b.FadeRate = p.ExpSparkFading;
    b.EmissionDuration = kBlastSparksTime;
    // Ten emissions per second per spark count, scaled by the effect setting.
    b.EmissionRate = 10.0f * p.ExpSparkCount * EffectFactor;
    // Room for one whole emission.
    const float wanted = std::ceil(b.EmissionRate * kBlastSparksTime) + 1.0f;
    // The capacity holds one whole emission: rate 200 gives ceil(200 × 0.1) + 1 = 21. It is capped
    // at 4096, and a non-finite value or one of 1 or less gives 1.
    const int32_t capacity =
        std::isfinite(wanted) && wanted > 1.0f ? static_cast<int32_t>(std::min(wanted, 4096.0f)) : 1;
    CSharedPtr<CParticleSystem> system =
        Layers.Current.Particles->AddSparks(b, capacity, SparkTexture);
    // The manager may give no system; then nothing more is set.
    if (system.IsNull())
        return;
    // The sparks fall at ExpSparkGravity units per second squared.
    const float gy = Layers.Current.Particles->Environment().Gravity.Y;
    // GravityFactor scales the environment's gravity so that factor × gy equals -ExpSparkGravity.
    // It is skipped when gy is 0, which would divide by zero, and when the system is not a sparks
    // system.
    if (auto* sparks = dynamic_cast<CSparksParticleSystem*>(system.Get()); sparks && gy != 0.0f)
        sparks->GravityFactor = -p.ExpSparkGravity / gy;
    // Runs the whole emission window at once, so the burst is out on the frame of the blast.
    system->Update(kBlastSparksTime);
}

std::vector<CTntCell> CBonusTNT::BlastCells(int32_t tier, int32_t column, int32_t row,
                                            int32_t columns, int32_t rows) {
    std::vector<CTntCell> cells;
    // Only a 5 by 5 window is scanned, which suffices because the largest radius, 2.4, is below 3.
    // On an open board, tier 0 (1.1) reaches 5 cells, tier 1 (1.5) 9, tier 2 (2.1) 13 and tier 3
    // (2.4) 21; cells off the board are skipped.
    const float r = BlastRadius(tier);
    const float r2 = r * r;
    for (int32_t j = row - 2; j <= row + 2; ++j) {
        if (j < 0 || j >= rows)
            continue;
        for (int32_t i = column - 2; i <= column + 2; ++i) {
            if (i < 0 || i >= columns)
                continue;
            const auto di = static_cast<float>(i - column), dj = static_cast<float>(j - row);
            if (di * di + dj * dj <= r2)
                cells.push_back(CTntCell{i, j});
        }
    }
    return cells;
}

float CBonusTNT::BlastRadius(int32_t tier) {
    // Tiers below 0 act as tier 0, and tiers above 3 as tier 3.
    if (tier < 1)
        return 1.1f;
    if (tier == 1)
        return 1.5f;
    if (tier == 2)
        return 2.1f;
    return 2.4f;
}

void CBonusTNT::Fire() {
    // Dead makes the blast happen once; any later call returns at once.
    if (Dead)
        return;
    Dead = 1;
    State = kFinished;
    PopEnded = 0;

    // The body lingers a moment; the wire sparks go at once.
    for (auto& s : Body) {
        // Body sprites stay in their layer with a short life, and the layer drops them when it
        // runs out; nulling the handles lets the bonus stop holding them.
        if (s.IsNull())
            continue;
        s->LifeOn = 1;
        s->RemainingLife = kBodyAfterBlast;
        s = CSharedPtr<CSpriteQuad>();
    }
    for (auto& s : WireSparks) {
        if (s.IsNull())
            continue;
        RemoveFrom(Layers.Current.Sprites, s);
        s = Sprite();
    }

    const int32_t tier = Tier();
    // Visuals come first, then the events: the explosion event carries Param, and each reached
    // cell follows as a destroy event with its column and row.
    AddBlastSprites(tier);
    AddBlastSparks();

    QueueEvent(CBonusEvent::kTntExploded, Param);
    // A TNT that never had a cell destroys none.
    if (Column < 0 || Row < 0)
        return;
    const CBoardGrid& grid = Context.Grid;
    // The bounds come from the shared grid, so a blast near an edge queues fewer cells.
    for (const CTntCell& cell : BlastCells(Param, Column, Row, grid.columns, grid.rows))
        QueueEvent(CBonusEvent::kDestroyCell, 0, cell.Column, cell.Row);
}
