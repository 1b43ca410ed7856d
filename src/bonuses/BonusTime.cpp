/*
 * Draws the time bonus as a clock of turning hands, their dark shadows, an optional number plate,
 * a face and a rim, and runs its flight once fired. Init builds the Clock sprites in a fixed order
 * that ScaleSprites and PlaceSprites index into, and Update scales, fades and places them during
 * the base motion. Fire expires the clock, starts a growing twirl and two particle streams at the
 * bonus, and queues the fired event. UpdateFired then waits PreFlyTime, moves twirl and streams to
 * the target over FlyTime, calls Arrive once, and ends the streams PostFlyTime later. The bonus is
 * done once the streams have ended and no events are queued.
 */
#include "bonuses/BonusTime.h"

#include <algorithm>
#include <cmath>

#include "bonuses/BonusParametres.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/VortexKeeper.h"
#include "engine/Constants.h"
#include "engine/Quad.h"
#include "engine/QuadLayer.h"
#include "totems/BoardGrid.h"

using namespace bonusdraw;

namespace {

// One clock sprite's recipe: its size at scale 1, its sheet rectangle, blend and key offset, and
// for turning parts a pivot and a spin speed in radians per second.
struct ClockPart {
    float Width, Height;  // at scale 1
    float U0, V0, U1, V1;
    int32_t Blend;        // CSpriteQuad blend mode
    int32_t KeyOffset;    // below the bonus's depth order
    float PivotX, PivotY;
    float SpinSpeed;      // 0: a still part
};

constexpr int32_t kAdd = CSpriteQuad::BlendAdd;
constexpr int32_t kDark = CSpriteQuad::BlendMultiply;

// The hands turn from twelve o'clock, the long one a full turn in two
// seconds, the short one in twenty-four.
constexpr ClockPart kLongHandPart = {CBonusTime::kLongHand, CBonusTime::kHandWidth, 0.796875f,
                                     0.9453125f, 1.0f, 1.0f, kAdd, 5, -0.3653846f, 0.0714286f,
                                     kPi};
// Each shadow shares its hand's size and spin but uses the strip above it on the sheet, a multiply
// blend, a slightly different pivot and a smaller key offset.
constexpr ClockPart kLongShadowPart = {CBonusTime::kLongHand, CBonusTime::kHandWidth, 0.796875f,
                                       0.890625f, 1.0f, 0.9453125f, kDark, 4, -0.3846154f, 0.0f,
                                       kPi};
constexpr ClockPart kShortHandPart = {CBonusTime::kShortHand, CBonusTime::kHandWidth, 0.6328125f,
                                      0.9453125f, 0.796875f, 1.0f, kAdd, 3, -0.3333333f,
                                      -0.0714286f, kPi / 12.0f};
constexpr ClockPart kShortShadowPart = {CBonusTime::kShortHand, CBonusTime::kHandWidth,
                                        0.6328125f, 0.890625f, 0.796875f, 0.9453125f, kDark, 2,
                                        -0.3571429f, 0.0f, kPi / 12.0f};
// Face and rim are the same size; the face is added and the rim multiplied, and neither turns.
constexpr ClockPart kFacePart = {CBonusTime::kFaceSize, CBonusTime::kFaceSize, 0.3515625f, 0.0f,
                                 0.703125f, 0.3515625f, kAdd, 1, 0.0f, 0.0f, 0.0f};
constexpr ClockPart kRimPart = {CBonusTime::kFaceSize, CBonusTime::kFaceSize, 0.0f, 0.0f,
                                0.3515625f, 0.3515625f, kDark, 0, 0.0f, 0.0f, 0.0f};
// The number plates are stacked in the right-hand column of the sheet.
constexpr float kPlateU0 = 0.703125f, kPlateHeight = 0.296875f;
constexpr int32_t kPlateKeyOffset = 1;

// The vortex keeper's own look, with only the particle size changed.
constexpr float kVortexSpeed = 20.0f, kVortexFadeIn = 10.0f, kVortexHold = 0.5f;
constexpr float kVortexFadeOut = 2.0f, kVortexSpin = 256.0f;
// Particles per second of the digit stream before the effect factor; the star stream takes half.
constexpr float kStreamRate = 50.0f;
// The streams are advanced this much at once, so that they show at the start.
constexpr int32_t kStreamWarmUpSteps = 6;
// Six steps of 0.05 s, so each stream starts 0.3 s into its life.
constexpr float kStreamWarmUpStep = 0.05f;

// Builds a part at pos. Key is ZOrder minus the offset, so the long hand (offset 5) gets the
// lowest key and the rim (0) gets ZOrder itself. Turning parts start a quarter turn round their
// pivot.
Sprite MakePart(const ClockPart& part, const float* pos, float scale, int32_t zOrder,
                const CSharedPtr<CTexture>& texture) {
    Sprite s = MakeSprite(pos[0], pos[1], pos[2], part.Width * scale, part.Height * scale, kWhite,
                          texture);
    s->SetFrameRect(0, part.U0, part.V0, part.U1, part.V1);
    s->SetBlend(1, part.Blend);
    s->Key = zOrder - part.KeyOffset;
    if (part.SpinSpeed != 0.0f) {
        s->PivotX = part.PivotX;
        s->PivotY = part.PivotY;
        s->SetRotation(kPi / 2.0f);
        s->SpinOn = 1;
        s->SpinSpeed = part.SpinSpeed;
    }
    return s;
}

} // namespace

CBonusTime::CBonusTime(const CBonusContext& context) : CBonusDrawn(context) {
    Kind = kTime;
    // Init makes at most seven parts, so its push_backs do not reallocate.
    Clock.reserve(8);
}

CBonusTime::~CBonusTime() {
    // A bonus dropped in flight takes its twirl and its streams along.
    RemoveHeldSprites();
    EndStreams();
}

int32_t CBonusTime::Variant() const {
    // Param kept within 0..3; it picks the number plate.
    return std::clamp(Param, 0, 3);
}

void CBonusTime::SetTextures(const CBonusHandles& handles) {
    // Slots 0..4 hold the clock sheet, twirl, digit stream, star stream and flash textures.
    Layers.Take(handles, BoardLayers);
    SheetTexture = handles.Texture(0);
    TwirlTexture = handles.Texture(1);
    StreamTexture = handles.Texture(2);
    StarTexture = handles.Texture(3);
    FlashTexture = handles.Texture(4);
}

void CBonusTime::Init() {
    LaidOutSize = Size;
    State = kStill;
    Scale = Size / ReferenceSize();

    // Removes any earlier parts first, so a repeated Init leaves no old sprites in the layer.
    for (auto& s : Clock)
        RemoveFrom(Layers.Current.Sprites, s);
    Clock.clear();
    // The order is fixed: long hand, its shadow, short hand, its shadow, the plate when there is
    // one, face, rim. ScaleSprites and PlaceSprites find parts by index.
    Clock.push_back(MakePart(kLongHandPart, Pos, Scale, ZOrder, SheetTexture));
    Clock.push_back(MakePart(kLongShadowPart, Pos, Scale, ZOrder, SheetTexture));
    Clock.push_back(MakePart(kShortHandPart, Pos, Scale, ZOrder, SheetTexture));
    Clock.push_back(MakePart(kShortShadowPart, Pos, Scale, ZOrder, SheetTexture));
    if (HasPlate()) {
        const auto v = static_cast<float>(Variant());
        // Variant v uses the v-th plate down the column, with V from (v - 1) × 0.296875 to v ×
        // 0.296875: v = 2 spans 0.296875 to 0.59375.
        const ClockPart plate = {kPlateSize,   kPlateSize, kPlateU0, (v - 1.0f) * kPlateHeight,
                                 1.0f,         v * kPlateHeight, kAdd, kPlateKeyOffset,
                                 0.0f,         0.0f,       0.0f};
        Clock.push_back(MakePart(plate, Pos, Scale, ZOrder, SheetTexture));
    }
    Clock.push_back(MakePart(kFacePart, Pos, Scale, ZOrder, SheetTexture));
    Clock.push_back(MakePart(kRimPart, Pos, Scale, ZOrder, SheetTexture));
    for (auto& s : Clock)
        AddTo(Layers.Current.Sprites, s);
    // The shadows start at their full offset.
    PlaceSprites(1.0f);
}

void CBonusTime::ScaleSprites(float factor) {
    if (Clock.empty())
        return;
    const float s = Scale * factor;
    // Seven parts mean the plate sits at index 4; with six parts, index 4 is the face.
    const bool plate = Clock.size() == 7;
    for (size_t i = 0; i < Clock.size(); ++i) {
        if (Clock[i].IsNull())
            continue;
        if (i < 2)
            Clock[i]->SetScale(kLongHand * s, kHandWidth * s);
        else if (i < 4)
            Clock[i]->SetScale(kShortHand * s, kHandWidth * s);
        else if (plate && i == 4)
            Clock[i]->SetScale(kPlateSize * s, kPlateSize * s);
        else
            Clock[i]->SetScale(kFaceSize * s, kFaceSize * s);
    }
}

void CBonusTime::SetAlpha(float alpha) {
    for (auto& s : Clock)
        if (!s.IsNull())
            s->SetAlpha(alpha);
}

void CBonusTime::PlaceSprites(float k) {
    // The shadows sit Scale × k off Pos in both x and y, so their offset shrinks with the ramp:
    // Scale 0.5 at k 0.4 gives 0.2. Every other part sits on Pos.
    const float shift = Scale * k;
    for (size_t i = 0; i < Clock.size(); ++i) {
        if (Clock[i].IsNull())
            continue;
        if (i == kLongShadow || i == kShortShadow)
            Clock[i]->Position = CVector3(Pos[0] + shift, Pos[1] + shift, Pos[2]);
        else
            Clock[i]->Position = CVector3(Pos[0], Pos[1], Pos[2]);
    }
}

int32_t CBonusTime::Update(float dt) {
    if (!Visible)
        return 1;
    // A pop that has ended only waits for its event.
    if (PopSettled())
        return Events.empty() ? 0 : 1;
    // A fired clock runs its flight instead.
    if (State == kFinished)
        return UpdateFired(dt);
    Age += dt;

    bool ended = false;
    CBonusRamp ramp;
    // During motion, scale and alpha are reapplied every frame. When still, the sprites are
    // rescaled only if Size has changed since the last layout.
    if (InBaseMotion()) {
        ended = AdvanceMotion(dt);
        ramp = MotionRamp();
        ScaleSprites(ramp.Scale);
        SetAlpha(ramp.Alpha);
        LaidOutSize = Size;
    } else if (LaidOutSize != Size) {
        ScaleSprites(1.0f);
        LaidOutSize = Size;
    }
    // Placed every frame because Pos moves; the shadow offset follows the ramp's scale.
    PlaceSprites(ramp.Scale);

    if (ended) {
        // When EndMotion gives 0, Update returns 0. A clock that has landed is laid out once more
        // with the last ramp.
        if (EndMotion() == 0)
            return 0;
        if (State == kPlaced) {
            ScaleSprites(ramp.Scale);
            SetAlpha(ramp.Alpha);
            PlaceSprites(ramp.Scale);
        }
    }
    return 1;
}

void CBonusTime::MoveEffect(float x, float y, float z) {
    // Only the twirl and the streams follow the flight; the clock sprites have been expired by
    // Fire.
    if (!Twirl.IsNull())
        Twirl->Position = CVector3(x, y, z);
    for (auto& s : Streams)
        if (!s.IsNull())
            s->SetPosition(x, y, z);
}

int32_t CBonusTime::UpdateFired(float dt) {
    const CBonusParametres::TimeSection& p = Context.Bonus.Time;
    // A non-finite dt leaves the timer as it is.
    if (std::isfinite(dt))
        FlyTimer += dt;
    const float arrival = p.PreFlyTime + p.FlyTime;
    if (FlyTimer < arrival) {
        // Between PreFlyTime and arrival the effect moves in a straight line: PreFlyTime 0.5 and
        // FlyTime 1 put it halfway at FlyTimer 1.0. Before that it stays at FlyStart, and a zero
        // FlyTime goes straight to Arrive.
        if (FlyTimer > p.PreFlyTime && p.FlyTime > 0.0f) {
            const float f = (FlyTimer - p.PreFlyTime) / p.FlyTime;
            MoveEffect(FlyStart[0] + f * FlyDelta[0], FlyStart[1] + f * FlyDelta[1],
                       FlyStart[2] + f * FlyDelta[2]);
        }
        return 1;
    }
    // Arrive runs once, on the first frame at or past arrival, and snaps the effect to the target.
    if (!Arrived)
        Arrive();
    // PostFlyTime after arrival the streams end; from then on the bonus is done as soon as its
    // events have drained.
    if (FlyTimer >= arrival + p.PostFlyTime && !StreamsEnded) {
        EndStreams();
        StreamsEnded = 1;
    }
    if (StreamsEnded)
        return Events.empty() ? 0 : 1;
    return 1;
}

void CBonusTime::Arrive() {
    const CBonusParametres::TimeSection& p = Context.Bonus.Time;
    Arrived = 1;
    MoveEffect(p.Target[0], p.Target[1], p.Target[2]);
    if (!Twirl.IsNull()) {
        // The twirl fades toward 0 at 1 per PostFlyTime and then its layer drops it. PerSecond
        // makes a non-positive PostFlyTime fade it on the next frame.
        Twirl->FadeSpeed = PerSecond(1.0f, p.PostFlyTime);
        Twirl->FadeTo(0.0f);
        Expire(Twirl, p.PostFlyTime);
    }
    // The flash always goes to the upper quad layer, whichever set the bonus draws into.
    const CSharedPtr<CQuadLayer>& quads = Layers.Upper.Quads;
    if (!quads.IsNull()) {
        CSharedPtr<CQuad> flash(new CQuad(p.Target[0], p.Target[1], p.Target[2], FlashTexture,
                                          kWhite));
        flash->SetTexRect(0.0f, 0.0f, 0.546875f, 0.546875f);
        flash->SetScale(kFlashSize, kFlashSize);
        // The flash's fade-in, hold and fade-out all scale with PostFlyTime.
        flash->FadeInTime = 0.75f * p.PostFlyTime;
        flash->HoldEnd = 4.0f * p.PostFlyTime;
        flash->FadeOutTime = 0.75f * p.PostFlyTime;
        quads->Add(flash);
    }
    // The win event carries Param.
    QueueEvent(CBonusEvent::kTimeWon, Param);
}

void CBonusTime::EndStreams() {
    // Without the whirl the last particles fly straight out.
    for (auto& k : Keepers) {
        if (!k.IsNull())
            k->WhirlOn = 0;
        // Handles are nulled, so a second call finds nothing left to end.
        k = CSharedPtr<CVortexKeeper>();
    }
    for (auto& s : Streams) {
        if (!s.IsNull())
            s->EndEmission();
        s = CSharedPtr<CParticleSystem>();
    }
}

void CBonusTime::AddStreams() {
    const CBonusParametres::TimeSection& p = Context.Bonus.Time;
    const CSharedPtr<CParticleSystemsManager>& manager = Layers.Current.Particles;
    if (manager.IsNull())
        return;
    // Stream 0 carries the digits on the stream texture in white; stream 1 carries the stars in
    // StarColor. Both use DigitsSize particles.
    const CSharedPtr<CTexture> textures[2] = {StreamTexture, StarTexture};
    for (int i = 0; i < 2; ++i) {
        CSharedPtr<CVortexKeeper> keeper(new CVortexKeeper());
        keeper->SetFrameLayout(i == 0 ? 2 : 0);
        keeper->SetAppearance(i == 0 ? kWhite : p.StarColor, p.DigitsSize, p.DigitsSize,
                              kVortexSpeed, kVortexFadeIn, kVortexHold, kVortexFadeOut,
                              kVortexSpin);
        // The star stream runs at half the digits' rate.
        keeper->EmissionRate = EffectFactor * kStreamRate * (i == 0 ? 1.0f : 0.5f);
        // Both streams emit at FlyStart, and MoveEffect moves them along the flight. kForever
        // keeps them emitting until EndStreams stops them.
        CCollection2Parametres block(FlyStart[0], FlyStart[1], FlyStart[2], nullptr,
                                     CSharedPtr<CCollection2Keeper>(keeper), 2);
        block.EmissionDuration = kForever;
        block.KeeperEmission = 1;
        if (i == 1)
            block.AlphaScale = static_cast<float>(p.StarColor >> 24) / 255.0f;
        CSharedPtr<CParticleSystem> system =
            manager->AddCollection(block, kStreamCapacity, textures[i]);
        // The warm-up is skipped when the manager gave no system; the handles are stored either
        // way.
        for (int step = 0; step < kStreamWarmUpSteps && !system.IsNull(); ++step)
            system->Update(kStreamWarmUpStep);
        Keepers[i] = keeper;
        Streams[i] = system;
    }
}

void CBonusTime::Fire() {
    // Dead makes firing happen once; any later call returns at once.
    if (Dead)
        return;
    Dead = 1;
    State = kFinished;
    PopEnded = 0;
    // Each clock sprite gets a short life and is left to its layer, which drops it.
    for (auto& s : Clock)
        Expire(s, kFiredSpriteLife);
    Clock.clear();

    const CBonusParametres::TimeSection& p = Context.Bonus.Time;
    FlyTimer = 0.0f;
    Arrived = 0;
    StreamsEnded = 0;
    FlyStart[0] = Pos[0];
    FlyStart[1] = Pos[1];
    // The flight starts at the bonus's x and y but already at the target's depth, so FlyDelta[2]
    // is 0 and only x and y change.
    FlyStart[2] = p.Target[2];
    for (int a = 0; a < 3; ++a)
        FlyDelta[a] = p.Target[a] - FlyStart[a];

    const CBoardGrid& grid = Context.Grid;
    // The twirl starts at half a cell (times Scale) and grows by 1.5 cells over PreFlyTime to two
    // cells, while it fades in from 0 to 1 over the same time. It turns a quarter turn per second.
    Twirl = MakeSprite(FlyStart[0], FlyStart[1], FlyStart[2], 0.5f * Scale * grid.cellWidth,
                       0.5f * Scale * grid.cellHeight, p.TwirlColor, TwirlTexture);
    Twirl->SetBlend(1, CSpriteQuad::BlendScreen);
    Twirl->Key = p.TwirlZOrder;
    Twirl->SetRotation(RandomAngle());
    Twirl->SpinOn = 1;
    Twirl->SpinSpeed = kPi / 2.0f;
    Twirl->SetAlpha(0.0f);
    Twirl->FadeSpeed = PerSecond(1.0f, p.PreFlyTime);
    Twirl->FadeTo(1.0f);
    Twirl->WidthSpeed = PerSecond(1.5f * Scale * grid.cellWidth, p.PreFlyTime);
    Twirl->HeightSpeed = PerSecond(1.5f * Scale * grid.cellHeight, p.PreFlyTime);
    Twirl->ScaleTo(2.0f * Scale * grid.cellWidth, 2.0f * Scale * grid.cellHeight);
    AddTo(Layers.Current.Sprites, Twirl);

    // Without a particle manager the streams are not made, and only the twirl shows the flight.
    AddStreams();
    QueueEvent(CBonusEvent::kTimeFired, Param);
}
