/*
 * Runs the collectible gem. Init puts two big flares and a coloured halo on the board sprite
 * layer. Each Update pulses the halo, moves and resizes the flares, places the sprites and sheds
 * small flare quads on a fixed period. Fire lifts the flares and halo to the upper sprite layer,
 * creates the spinning gem sprite, starts a sparkle trail and sends the gem along a random curve
 * to FlyTarget; on arrival it bursts and queues its colour index. The index set by SetGemColour
 * picks every colour, frame and spin from the tables.
 */
#include "bonuses/BonusGem.h"

#include <algorithm>
#include <cmath>

#include "bonuses/BonusParametres.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/Constants.h"
#include "engine/Quad.h"
#include "engine/QuadLayer.h"
#include "engine/Random.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"

namespace {

// Colour of the trail and the burst of a collected gem.
constexpr uint32_t kSparkleColour = 0xFFC0C0FFu;
// Particle capacity of both the trail and the arrival burst.
constexpr int32_t kSpellsCapacity = 200;
// Small flares made in one frame at most; a longer frame drops the rest.
constexpr int32_t kMostSmallFlares = 64;

} // namespace

// Spin given to the halo and gem sprite in flight, one per colour index; negative entries turn the
// other way.
const float CBonusGem::kFlightSpin[kGemColours] = {
    0.25f * kPi,  // green
    0.5f * kPi,   // yellow
    -0.5f * kPi,  // red
    0.3f * kPi,   // blue
    -0.25f * kPi, // orange
    0.25f * kPi,  // white
    -0.5f * kPi,  // violet
    0.25f * kPi,  // spare
};

CBonusGem::CBonusGem(const CBonusContext& context) : CBonus(context) {
    Kind = kGem;
}

// Removes the sprites from whichever sprite layer is current and stops the trail's emission.
CBonusGem::~CBonusGem() {
    const CSharedPtr<CSpriteLayer>& layer = CurrentSpriteLayer();
    if (!layer.IsNull()) {
        layer->Remove(Halo);
        layer->Remove(Flares[0]);
        layer->Remove(Flares[1]);
        layer->Remove(GemSprite);
    }
    if (!Trail.IsNull())
        Trail->EndEmission();
}

// The index is clamped for the tables while Colour keeps the raw value: colour 9 gives index 7.
// CreateGem rejects such colours, so for gems it makes the two match.
void CBonusGem::SetGemColour(int32_t colour) {
    GemColourIndex = std::clamp(colour, 0, kGemColours - 1);
    Colour = colour;
}

// Slots follow HandlesFor's order for kGem: lights, gems, flares, star. No board particle system
// is kept, since the gem's board set has none.
void CBonusGem::SetTextures(const CBonusHandles& handles) {
    SpriteLayer1 = handles.Board.Sprites;
    QuadLayer1 = handles.Board.Quads;
    SpriteLayer2 = handles.Upper.Sprites;
    Particles2 = handles.Upper.Particles;
    QuadLayer2 = handles.Upper.Quads;
    LightsTexture = handles.Texture(0);
    GemsTexture = handles.Texture(1);
    FlaresTexture = handles.Texture(2);
    StarTexture = handles.Texture(3);
}

void CBonusGem::MoveSprite(const CSharedPtr<CSpriteQuad>& sprite,
                           const CSharedPtr<CSpriteLayer>& from, const CSharedPtr<CSpriteLayer>& to) {
    if (sprite.IsNull())
        return;
    if (!from.IsNull())
        from->Remove(sprite);
    if (!to.IsNull())
        to->Add(sprite);
}

// The gem sprite itself is made only by Fire. Flare i takes the i-th half of the top half of the
// flare sheet. The halo takes cell (c % 4, c / 4) of a 4 by 2 grid, so colour 5 reads u 0.25..0.5,
// v 0.5..1.
void CBonusGem::Init() {
    const CGemsParametres& g = Context.Gems;
    const int32_t c = GemColourIndex;
    LaidOutSize = Size;
    State = kStill;
    Scale = Size / ReferenceSize();

    for (int i = 0; i < 2; ++i) {
        g.RandomFlareOffset(c, 1, &FlareOffset[i][0], &FlareOffset[i][1]);
        const float edge = Scale * g.BigFlares.Size;
        CSharedPtr<CSpriteQuad> flare(new CSpriteQuad(Pos[0] + Scale * FlareOffset[i][0],
                                                      Pos[1] + Scale * FlareOffset[i][1], Pos[2],
                                                      edge, edge, kWhite, FlaresTexture, 1));
        const auto fi = static_cast<float>(i);
        flare->SetFrameRect(0, 0.5f * fi, 0.0f, 0.5f * (fi + 1.0f), 0.5f);
        flare->SetBlend(1, g.BigFlares.Method);
        flare->Key = ZOrder;
        flare->SetRotation(RandomFloat() * kPi);
        flare->SpinOn = 1;
        flare->SpinSpeed = g.BigFlares.W;
        Flares[i] = flare;
        if (!SpriteLayer1.IsNull())
            SpriteLayer1->Add(flare);
    }

    const float haloEdge = Scale * g.Halo.Size;
    Halo = CSharedPtr<CSpriteQuad>(new CSpriteQuad(Pos[0], Pos[1], Pos[2], haloEdge, haloEdge,
                                                   g.Halo.Color[c], LightsTexture, 1));
    const auto column = static_cast<float>(c % 4), row = static_cast<float>(c / 4);
    Halo->SetFrameRect(0, 0.25f * column, 0.5f * row, 0.25f * (column + 1.0f),
                       0.5f * (row + 1.0f));
    Halo->SetBlend(1, g.Halo.Method);
    Halo->SetAlpha(g.Halo.MinIntensity);
    Halo->Key = ZOrder;
    if (!SpriteLayer1.IsNull())
        SpriteLayer1->Add(Halo);
}

// Keeps one trail at a time, because the old one stops emitting first. Without an upper particle
// system Trail stays empty. The new trail emits until EndEmission comes from Hide, the destructor
// or the next StartTrail.
void CBonusGem::StartTrail(float fadeRate, float rate) {
    if (!Trail.IsNull())
        Trail->EndEmission();
    Trail = CSharedPtr<CParticleSystem>();
    if (Particles2.IsNull())
        return;
    CSpellsSpringParametres p(Pos[0], Pos[1], Pos[2], 0.0f, 0.0f, 0.0f, Size, 0.5f * Size,
                              0.5f * Size, 0.25f * Size, kSparkleColour);
    p.FadeRate = fadeRate;
    p.FadeVariation = 0.25f;
    p.EmissionDuration = kForever;
    p.EmissionRate = rate;
    p.RandomAngle = 1;
    p.RandomSpinSign = 1;
    p.Spin = 512.0f;
    p.SpinVariation = 256.0f;
    Trail = Particles2->AddSpells(p, kSpellsCapacity, StarTexture);
}

// A quarter second at 60 per second makes about 15 sparkles. The new system is advanced by its
// whole emission duration at once.
void CBonusGem::Burst() {
    if (Particles2.IsNull())
        return;
    CSpellsSpringParametres p(Pos[0], Pos[1], Pos[2], 0.0f, 0.0f, 0.0f, Size, 0.5f * Size,
                              0.35f * Size, 0.15f * Size, kSparkleColour);
    p.FadeRate = 0.75f;
    p.FadeVariation = 0.25f;
    p.EmissionDuration = 0.25f;
    p.EmissionRate = 60.0f;
    p.RandomAngle = 1;
    p.RandomSpinSign = 1;
    p.Spin = 512.0f;
    p.SpinVariation = 256.0f;
    CSharedPtr<CParticleSystem> burst = Particles2->AddSpells(p, kSpellsCapacity, StarTexture);
    if (!burst.IsNull())
        burst->Update(0.25f);
}

// Alpha follows a cosine with period T, from MinIntensity at Age 0 to Intensity at half a period:
// with T 2 and Age 1 the angle is pi, so alpha is Intensity.
void CBonusGem::UpdateHalo() {
    const CGemsParametres& g = Context.Gems;
    if (Halo.IsNull())
        return;
    const float angle = Age * 2.0f * kPi / g.Halo.T;
    const float alpha = (0.5f - 0.5f * std::cos(angle)) * (g.Halo.Intensity - g.Halo.MinIntensity) +
                        g.Halo.MinIntensity;
    Halo->SetAlpha(alpha);
}

// f is 1 at whole periods and 0 at half ones. Flare 0 is sized by f, so it is smallest at p = k +
// 0.5, just when floor(p + 0.5) changes and it jumps; flare 1 is sized by 1 - f and jumps at whole
// p. Each fades linearly over its last tenth (f 0.05 gives flare 0 half intensity) and never drops
// below 0.01 of its edge.
void CBonusGem::UpdateBigFlares() {
    const CGemsParametres& g = Context.Gems;
    const float p = Age / g.BigFlares.T;
    // Each flare jumps to a new place while it is small.
    const float period0 = std::floor(p + 0.5f), period1 = std::floor(p);
    if (period0 != FlarePeriod[0]) {
        FlarePeriod[0] = period0;
        g.RandomFlareOffset(GemColourIndex, 1, &FlareOffset[0][0], &FlareOffset[0][1]);
    }
    if (period1 != FlarePeriod[1]) {
        FlarePeriod[1] = period1;
        g.RandomFlareOffset(GemColourIndex, 1, &FlareOffset[1][0], &FlareOffset[1][1]);
    }
    const float f = 0.5f + 0.5f * std::cos(2.0f * kPi * p);
    const float intensity = g.BigFlares.Intensity;
    const float edge = Scale * g.BigFlares.Size;
    if (!Flares[0].IsNull()) {
        Flares[0]->SetAlpha(f >= 0.1f ? intensity : 10.0f * f * intensity);
        const float e = edge * std::max(f, 0.01f);
        Flares[0]->SetScale(e, e);
    }
    if (!Flares[1].IsNull()) {
        Flares[1]->SetAlpha(f <= 0.9f ? intensity : 10.0f * (1.0f - f) * intensity);
        const float e = edge * (f >= 0.99f ? 0.01f : 1.0f - f);
        Flares[1]->SetScale(e, e);
    }
}

// Flares get their size in UpdateBigFlares; the halo and gem sprite are rescaled only when Size
// differs from the size last laid out.
void CBonusGem::PlaceSprites() {
    const CGemsParametres& g = Context.Gems;
    if (!Halo.IsNull())
        Halo->Position = CVector3(Pos[0], Pos[1], Pos[2]);
    if (!GemSprite.IsNull())
        GemSprite->Position = CVector3(Pos[0], Pos[1], Pos[2]);
    for (int i = 0; i < 2; ++i)
        if (!Flares[i].IsNull())
            Flares[i]->Position = CVector3(Pos[0] + Scale * FlareOffset[i][0],
                                           Pos[1] + Scale * FlareOffset[i][1], Pos[2]);
    if (!Trail.IsNull())
        Trail->SetPosition(Pos[0], Pos[1], Pos[2]);
    if (LaidOutSize != Size) {
        LaidOutSize = Size;
        if (!Halo.IsNull())
            Halo->SetScale(Scale * g.Halo.Size, Scale * g.Halo.Size);
        if (!GemSprite.IsNull())
            GemSprite->SetScale(Scale * g.Gems.Size, Scale * g.Gems.Size);
    }
}

// Counts whole periods on a clock and emits that many flares, keeping the remainder: with T 0.1, a
// clock of 0.35 gives 3 flares and leaves 0.05. A non-finite dt is ignored, and a remainder
// outside 0..T resets the clock. Once Upper is set, the flares go to the upper quad layer.
void CBonusGem::EmitSmallFlares(float dt) {
    const CGemsParametres& g = Context.Gems;
    const float period = g.SmallFlares.T;
    if (std::isfinite(dt))
        FlareClock += dt;
    if (!(FlareClock >= period))
        return;
    const float due = std::floor(FlareClock / period);
    FlareClock -= due * period;
    if (!(FlareClock >= 0.0f && FlareClock < period))
        FlareClock = 0.0f;
    const int32_t n = due < static_cast<float>(kMostSmallFlares) ? static_cast<int32_t>(due)
                                                                  : kMostSmallFlares;
    const CSharedPtr<CQuadLayer>& layer = Upper ? QuadLayer2 : QuadLayer1;
    if (layer.IsNull())
        return;
    const float life = g.SmallFlares.LifeTime;
    const float edge = Scale * g.SmallFlares.Size;
    for (int32_t i = 0; i < n; ++i) {
        float dx = 0.0f, dy = 0.0f;
        g.RandomFlareOffset(GemColourIndex, 0, &dx, &dy);
        // One of four flare frames; the min keeps a draw of exactly 1 on frame 3.
        const auto k = static_cast<float>(std::min(static_cast<int32_t>(4.0f * RandomFloat()), 3));
        CSharedPtr<CQuad> quad(new CQuad(Pos[0] + Scale * dx, Pos[1] + Scale * dy, Pos[2],
                                         FlaresTexture, g.Gems.ParticleColor[GemColourIndex]));
        quad->SetTexRect(0.25f * k, 0.625f, 0.25f * (k + 1.0f), 0.875f);
        quad->SetScale(edge, edge);
        quad->Intensity = g.SmallFlares.Intensity;
        quad->FlickerAmplitude = 0.0f;
        quad->FadeInTime = 0.1f * life;
        quad->HoldEnd = life;
        quad->FadeOutTime = 0.2f * life;
        quad->StartRotation(RandomFloat() * 2.0f * kPi, g.SmallFlares.W, 1.0f, 0.0f, 0.0f, 0.0f,
                            1.0f, 0.0f);
        layer->Add(quad);
    }
}

// Returns 0 when the gem can be dropped: once taken, or once PopSettled holds with no events
// queued. A hidden gem neither ages nor moves.
int32_t CBonusGem::Update(float dt) {
    if (!Visible)
        return 1;
    if (PopSettled())
        return Events.empty() ? 0 : 1;
    if (State == kGemTaken)
        return 0;
    Age += dt;

    if (InBaseMotion() || State == kGemFlight) {
        if (AdvanceMotion(dt)) {
            // The end of the flight does not go through EndMotion: the gem becomes kGemArrived,
            // bursts and queues its colour index.
            if (State == kGemFlight) {
                State = kGemArrived;
                Burst();
                QueueEvent(CBonusEvent::kGemArrived, GemColourIndex);
            } else if (EndMotion() == 0) {
                return 0;
            }
        }
    }

    UpdateHalo();
    UpdateBigFlares();
    PlaceSprites();
    EmitSmallFlares(dt);
    return 1;
}

// A second Fire does nothing. The flight starts and ends at the target's depth.
void CBonusGem::Fire() {
    if (Dead)
        return;
    const CGemsParametres& g = Context.Gems;
    Dead = 1;
    State = kGemFlight;
    Upper = 1;

    // Every gem takes its own curve to the bar.
    const float z = g.Gems.TargetPos[2];
    float a[3] = {1.0f - 2.0f * RandomFloat(), 1.0f - 2.0f * RandomFloat(), 1.0f};
    float b[3] = {1.0f - 2.0f * RandomFloat(), 1.0f - 2.0f * RandomFloat(), 1.0f};
    Pos[2] = z;
    Target[0] = FlyTarget[0];
    Target[1] = FlyTarget[1];
    Target[2] = z;
    StartSegment(g.Gems.FlyTime, a, b);

    const float spin = kFlightSpin[GemColourIndex];
    // Keys are set to TargetZOrder before the move, so the sprites enter the upper layer already
    // ordered.
    for (CSharedPtr<CSpriteQuad>* s : {&Flares[0], &Flares[1], &Halo}) {
        if (s->IsNull())
            continue;
        (*s)->Key = g.Gems.TargetZOrder;
        MoveSprite(*s, SpriteLayer1, SpriteLayer2);
    }
    if (!Halo.IsNull()) {
        Halo->SpinOn = 1;
        Halo->SpinSpeed = spin;
    }

    // The gem sheet is a grid of four columns of 0.1875 by 0.375 cells, indexed like the halo.
    const float edge = Scale * g.Gems.Size;
    GemSprite = CSharedPtr<CSpriteQuad>(
        new CSpriteQuad(Pos[0], Pos[1], Pos[2], edge, edge, kWhite, GemsTexture, 1));
    const auto column = static_cast<float>(GemColourIndex % 4);
    const auto row = static_cast<float>(GemColourIndex / 4);
    GemSprite->SetFrameRect(0, 0.1875f * column, 0.375f * row, 0.1875f * (column + 1.0f),
                            0.375f * (row + 1.0f));
    GemSprite->Key = g.Gems.TargetZOrder;
    GemSprite->SpinOn = 1;
    GemSprite->SpinSpeed = spin;
    if (!SpriteLayer2.IsNull())
        SpriteLayer2->Add(GemSprite);

    // The trail's rate follows EffectFactor: 0.5 gives 10 per second.
    StartTrail(0.75f, 20.0f * EffectFactor);
    QueueEvent(CBonusEvent::kGemFired, GemColourIndex);
}

// Sprites in a layer are switched with SetDynamic and loose ones with Shown; the trail stops
// emitting.
void CBonusGem::Hide() {
    const CSharedPtr<CSpriteLayer>& layer = CurrentSpriteLayer();
    for (const CSharedPtr<CSpriteQuad>& s : {Halo, Flares[0], Flares[1], GemSprite}) {
        if (s.IsNull())
            continue;
        if (layer.IsNull())
            s->Shown = 0;
        else
            layer->SetDynamic(s, 0);
    }
    if (!Trail.IsNull())
        Trail->EndEmission();
    CBonus::Hide();
}

void CBonusGem::Show() {
    const CSharedPtr<CSpriteLayer>& layer = CurrentSpriteLayer();
    for (const CSharedPtr<CSpriteQuad>& s : {Halo, Flares[0], Flares[1], GemSprite}) {
        if (s.IsNull())
            continue;
        if (layer.IsNull())
            s->Shown = 1;
        else
            layer->SetDynamic(s, 1);
    }
    CBonus::Show();
    // Only a gem still in flight gets a new trail, with fade rate 0.5 and a rate of 20 that does
    // not follow EffectFactor.
    if (State == kGemFlight)
        StartTrail(0.5f, 20.0f);
}
