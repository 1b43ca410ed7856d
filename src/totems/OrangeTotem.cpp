/*
 * Drives the Orange totem's power: a swirl of digit particles and a swirl of star particles appear
 * at a point of the figure, wait, fly in a straight line to a fixed point and linger there. A
 * spinning twirl sprite follows them, and a glass flash marks the landing. Activate sets up the
 * clouds and a countdown, and Update advances PhaseTime through the wait, the flight and the
 * after-flight phase. Arrive marks the landing once, and EmitActions turns it into a single
 * kOrange record for the panel. EndClouds tears the effect down when the power ends, the totem is
 * disarmed or it is released.
 */
#include "totems/OrangeTotem.h"

#include <algorithm>

#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/VortexKeeper.h"
#include "engine/Constants.h"
#include "engine/Quad.h"
#include "engine/QuadLayer.h"
#include "engine/Random.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "totems/TotemAction.h"
#include "totems/TotemPanel.h"

namespace {

constexpr int32_t kCloudParticles = 120;
// The clouds emit until the power ends them.
constexpr float kDigitRate = 40.0f;
constexpr int32_t kDigitFrames = 2;
constexpr int32_t kWholeTexture = 0;
constexpr int32_t kDigitBlend = 2;
constexpr int32_t kStarBlend = 0;
// The keeper's appearance besides colour and size: its own defaults.
constexpr float kSwirlSpeed = 20.0f;
constexpr float kSwirlFadeIn = 10.0f;
constexpr float kSwirlHold = 0.5f;
constexpr float kSwirlFadeOut = 2.0f;
constexpr float kSwirlSpin = 256.0f;
constexpr float kFlashShare = 0.35f;
constexpr float kOrangeFlashGrowth = 3.0f;
constexpr float kArrivalFlashScale = 140.0f;
constexpr float kArrivalFlashUV = 0.546875f;
constexpr float kArrivalHold = 5.0f;
constexpr int32_t kFlyAbove = 5;

// Alpha of an ARGB colour from its top byte: 0x80 there gives 128 / 255, about 0.5.
float AlphaOf(uint32_t argb) {
    return static_cast<float>(argb >> 24) / 255.0f;
}

} // namespace

COrangeTotem::COrangeTotem() : CTotem(kColour) {
    ShineColour = 0xFFFFF89Au;
}

COrangeTotem::~COrangeTotem() {
    // The qualified call runs this class's clean-up. The base destructor's later CTotem::Release
    // then finds its sprite lists already empty.
    COrangeTotem::Release();
}

void COrangeTotem::SetParams(const CTotemColourParams& params) {
    CTotem::SetParams(params);
    // Params keeps its previous values when the given params are not orange ones.
    if (const auto* orange = dynamic_cast<const COrangeTotemParams*>(&params))
        Params = *orange;
}

void COrangeTotem::Release() {
    CTotem::Release();
    EndClouds();
}

void COrangeTotem::SetArmed(int32_t armed, int32_t) {
    // Arming has no effect of its own; only disarming ends the clouds.
    if (armed == 0)
        EndClouds();
}

void COrangeTotem::EndClouds() {
    for (int i = 0; i < 2; ++i) {
        // Each system is told to end its emission before its handle is dropped, and the twirl
        // sprite is taken out of the sprite layer.
        Keepers[i] = CSharedPtr<CVortexKeeper>();
        if (!Systems[i].IsNull())
            Systems[i]->EndEmission();
        Systems[i] = CSharedPtr<CParticleSystem>();
    }
    if (!FlySprite.IsNull() && !Res.SpriteLayer.IsNull())
        Res.SpriteLayer->Remove(FlySprite);
    FlySprite = CSharedPtr<CSpriteQuad>();
}

void COrangeTotem::Activate(int32_t kind) {
    CTotem::Activate(kind);
    Arrived = kOnTheWay;
    // A relaunch starts from a clean sky.
    EndClouds();
    // The start point is the figure-relative point chosen by tier, clamped into 1..kPoints - 1.
    // Point 0 is the absolute target: FlyVector and Arrive use it without FigurePoint.
    const CVector3& k = Params.Points[std::clamp(Tier, 1, COrangeTotemParams::kPoints - 1)];
    const CVector3 s = FigurePoint(k.X, k.Y, k.Z);
    FlyFrom = s;
    FlyVector = Params.Points[0] - s;
    // PhaseTime counts up from minus the wait, so 0 marks the start of the flight.
    PhaseTime = -Params.PreFlyTime;
    if (!Res.Particles.IsNull()) {
        for (int i = 0; i < 2; ++i) {
            const bool digits = i == 0;
            CSharedPtr<CVortexKeeper> keeper(new CVortexKeeper());
            keeper->SetFrameLayout(digits ? kDigitFrames : kWholeTexture);
            keeper->SetAppearance(digits ? 0xFFFFFFFFu : Params.StarColour, Params.DigitsSize,
                                  Params.DigitsSize, kSwirlSpeed, kSwirlFadeIn, kSwirlHold,
                                  kSwirlFadeOut, kSwirlSpin);
            // Keeper 0 is stored in the first pass, so the star keeper can read its rate. With
            // EffectScale 0.5 the digits get 20 and the stars 0.5 * 0.5 * 20 = 5.
            keeper->EmissionRate =
                digits ? EffectScale * kDigitRate : EffectScale * 0.5f * Keepers[0]->EmissionRate;
            CCollection2Parametres block(s.X, s.Y, s.Z, nullptr, keeper,
                                         digits ? kDigitBlend : kStarBlend);
            block.KeeperEmission = 1;
            block.EmissionDuration = kForever;
            // Only the star cloud takes its alpha from the star colour; the digits use opaque
            // white.
            if (!digits)
                block.AlphaScale = AlphaOf(Params.StarColour);
            Keepers[i] = keeper;
            Systems[i] = Res.Particles->AddCollection(block, kCloudParticles,
                                                      digits ? Res.Digits : Res.Star);
        }
    }
    if (!Res.QuadLayer.IsNull()) {
        CSharedPtr<CQuad> flash(new CQuad(s.X, s.Y, s.Z, Res.Twirl, Params.TwirlColour));
        flash->SetScale(Size[0] * kFlashShare, Size[1] * kFlashShare);
        flash->FlickerAmplitude = 0.0f;
        flash->StartRotation(kTwoPi * RandomFloat(), kPi / 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                             0.0f);
        const float pre = Params.PreFlyTime;
        // The flash follows the wait. With PreFlyTime 2 it fades in over 0.2, holds until 1.8 and
        // fades out over 0.6, growing at a rate of 2 / 1.5.
        flash->FadeInTime = pre * 0.1f;
        flash->HoldEnd = pre * 0.9f;
        flash->FadeOutTime = pre * 0.3f;
        // Without a wait the flash just shows at its size.
        if (pre > 0.0f)
            flash->StartScale(kOrangeFlashGrowth, 2.0f / (pre * 0.75f));
        flash->AlphaMultiplier = AlphaOf(Params.TwirlColour);
        Res.QuadLayer->Add(flash);
    }
}

// A sprite made during the wait (t < 0) starts at a quarter of the figure size and invisible. One
// made during the flight starts at half size.
void COrangeTotem::MakeFlySprite(const CVector3& at, float t) {
    const bool growing = t < 0.0f;
    const float share = growing ? 0.25f : 0.5f;
    CSharedPtr<CSpriteQuad> sprite(new CSpriteQuad(at.X, at.Y, at.Z + 1.0f, Size[0] * share,
                                                   Size[1] * share, Params.FlyTwirlColour,
                                                   Res.Twirl, 1));
    sprite->SetBlend(1, Params.FlyTwirlFilter);
    if (growing) {
        // It reaches full size and full sight as the flight begins.
        sprite->SetAlpha(0.0f);
        // The fade and the growth both take -t seconds. At t = -0.8 the sprite fades in at 1.25
        // per second and reaches full alpha and half size at t = 0.
        sprite->FadeSpeed = -1.0f / t;
        sprite->FadeTo(1.0f);
        sprite->WidthSpeed = Size[0] * 0.25f / -t;
        sprite->HeightSpeed = Size[1] * 0.25f / -t;
        sprite->ScaleTo(Size[0] * 0.5f, Size[1] * 0.5f);
    }
    sprite->SetRotation(kTwoPi * RandomFloat());
    sprite->SpinOn = 1;
    sprite->SpinSpeed = kPi / 2.0f;
    sprite->Key = ZOrder - kFlyAbove;
    if (!Res.SpriteLayer.IsNull())
        Res.SpriteLayer->Add(sprite);
    FlySprite = sprite;
}

void COrangeTotem::Arrive(float t) {
    // Arrive runs on every frame after the flight. Only the first call moves kOnTheWay to
    // kArrived, so a landing already reported stays reported.
    if (Arrived == kOnTheWay)
        Arrived = kArrived;
    const CVector3& to = Params.Points[0];
    for (const CSharedPtr<CParticleSystem>& s : Systems)
        if (!s.IsNull())
            s->SetPosition(to.X, to.Y, to.Z);
    // Only the first call after the flight still holds the sprite, so the fade and the glass flash
    // happen once. Later calls only keep the systems at the target.
    if (FlySprite.IsNull())
        return;
    FlySprite->Position = CVector3(to.X, to.Y, to.Z + 1.0f);
    FlySprite->LifeOn = 1;
    // Time left of the after-flight phase. The sprite fades to 0 and dies within it, or is removed
    // at once when none is left.
    const float left = Params.FlyTime + Params.PostFlyTime - t;
    if (left > 0.0f) {
        FlySprite->RemainingLife = left;
        FlySprite->FadeSpeed = 1.0f / left;
        FlySprite->FadeTo(0.0f);
    } else if (!Res.SpriteLayer.IsNull()) {
        Res.SpriteLayer->Remove(FlySprite);
    }
    // The layer keeps the fading sprite.
    FlySprite = CSharedPtr<CSpriteQuad>();
    if (!Res.QuadLayer.IsNull()) {
        CSharedPtr<CQuad> flash(new CQuad(to.X, to.Y, to.Z, Res.Glass, 0xFFFFFFFFu));
        flash->SetTexRect(0.0f, 0.0f, kArrivalFlashUV, kArrivalFlashUV);
        flash->SetScale(kArrivalFlashScale, kArrivalFlashScale);
        // The flash fades in over PostFlyTime, holds until five times that and fades out over
        // PostFlyTime again.
        flash->FadeInTime = Params.PostFlyTime;
        flash->HoldEnd = kArrivalHold * Params.PostFlyTime;
        flash->FadeOutTime = Params.PostFlyTime;
        Res.QuadLayer->Add(flash);
    }
}

int32_t COrangeTotem::Update(float dt) {
    if (FadeStep(dt))
        return 1;
    if (State == kMoving)
        return MoveStep(dt);
    if (State != kRunning && State != kRunningLevel3)
        return 0;
    PhaseTime += dt;
    const float t = PhaseTime;
    if (t < 0.0f) {
        // The twirl sprite appears in the second half of the wait.
        if (FlySprite.IsNull() && t > -0.5f * Params.PreFlyTime)
            MakeFlySprite(FlyFrom, t);
    } else if (t < Params.FlyTime) {
        // The flight is linear: halfway through FlyTime the clouds are halfway between FlyFrom and
        // point 0.
        const CVector3 p = FlyFrom + FlyVector * (t / Params.FlyTime);
        for (int i = 0; i < 2; ++i) {
            if (!Systems[i].IsNull())
                Systems[i]->SetPosition(p.X, p.Y, p.Z);
            if (!Keepers[i].IsNull())
                Keepers[i]->SetOrigin(p.X, p.Y, p.Z, 0.0f);
        }
        // A sprite that was not made during the wait, for instance after a large dt, is made at
        // once.
        if (FlySprite.IsNull())
            MakeFlySprite(p, t);
        FlySprite->Position = CVector3(p.X, p.Y, p.Z + 1.0f);
    } else {
        // Past FlyTime. The final frame also goes through Arrive before the power finishes.
        Arrive(t);
    }
    // The power ends once the after-flight time has passed, not at the landing.
    if (t < Params.FlyTime + Params.PostFlyTime)
        return 0;
    EndClouds();
    return FinishPower();
}

void COrangeTotem::EmitActions(CTotemPanel& panel) {
    // Reports the landing once: kReported keeps later calls from pushing another record.
    if (Arrived != kArrived)
        return;
    CTotemAction a;
    a.kind = CTotemAction::kOrange;
    a.value = Level;
    a.value2 = Tier;
    panel.PushAction(a);
    Arrived = kReported;
}
