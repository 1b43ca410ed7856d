/*
 * Builds, animates and fires the score bonus: a chest sprite cut from a 256 by 256 sheet, a ring
 * of coin sprites that orbit it, and a particle collection whose emitters follow the coins. Init
 * lays out the sprites and then calls BuildOrbit. Each Update advances every coin's frame clock,
 * applies the base motion's scale and alpha ramp, moves the sprites to Pos and puts the orbit's
 * emitter origins back on the coins. Sprites holds the chest at index 0 and coin i at i + 1, while
 * CoinPhases is indexed by coin, so the two are rebuilt together. Fire swaps the whole display for
 * a falling-coin burst and an event, and Hide, Show and a layer change end or rebuild the orbit.
 */
#include "bonuses/BonusScore.h"

#include <algorithm>
#include <cmath>

#include "bonuses/BonusParametres.h"
#include "effects/MultiOriginSystemKeeper.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SimpleSpriteSystemKeeper.h"
#include "engine/Constants.h"

using namespace bonusdraw;

namespace {

// Texture coordinates are pixels of the 256 by 256 sheet.
constexpr float kTexel = 1.0f / 256.0f;
// Each tier's chest spans u 4 to 54 and starts at v 94, one 36-pixel row lower per tier; this 50
// by 36 cell matches kChestWidth by kChestHeight.
constexpr float kChestU0 = 4.0f, kChestU1 = 54.0f, kChestV0 = 94.0f, kChestRow = 36.0f;
// The eight coin frames are 24-pixel cells in a block starting at (54, 94), right of the chests;
// frame k sits in column k / 4 and row k % 4.
constexpr float kCoinU0 = 54.0f, kCoinV0 = 94.0f, kCoinCell = 24.0f;
// The chest pictures of the four tiers are stacked on the sheet.
constexpr int32_t kChestRows = 4;
constexpr float kOrbitRate = 60.0f;

// Removes whole cycles so a coin's frame clock stays in [0, kCoinFrames), and a NaN or infinite
// clock restarts at 0; for example 9.5 gives 9.5 - 1 * 8 = 1.5, and -0.5 gives floor(-0.0625) =
// -1, so -0.5 + 8 = 7.5.
float WrapPhase(float phase) {
    const float frames = static_cast<float>(CBonusScore::kCoinFrames);
    if (!std::isfinite(phase))
        return 0.0f;
    const float turns = std::floor(phase / frames);
    if (turns != 0.0f)
        phase -= turns * frames;
    // Rounding may leave the phase on the upper bound.
    return phase >= frames || phase < 0.0f ? 0.0f : phase;
}

int32_t CoinFrameOf(float phase) {
    return static_cast<int32_t>(std::floor(phase)) & (CBonusScore::kCoinFrames - 1);
}

} // namespace

CBonusScore::CBonusScore(const CBonusContext& context) : CBonusDrawn(context) {
    Kind = kScore;
    // Sixteen slots hold the chest plus the ten coins of the largest tier without a reallocation.
    Sprites.reserve(16);
}

// Takes the sprites out of the layers and ends the orbit's emission, so no sparkle is left
// emitting after the bonus is gone.
CBonusScore::~CBonusScore() {
    RemoveHeldSprites();
    EndOrbit();
}

// The coins' centres lie on CoinOrbitRadius, so the outer edge is half a coin further out; with
// defaults this is (42 + 12) / ReferenceSize().
float CBonusScore::Reach() const {
    return (Context.Bonus.Score.CoinOrbitRadius + 0.5f * kCoinSize) / ReferenceSize();
}

// A negative tier also falls to the default case and gets 10 coins, while Init clamps that tier's
// chest row to 0.
int32_t CBonusScore::CoinCount(int32_t tier) {
    switch (tier) {
    case 0:
        return 3;
    case 1:
        return 5;
    case 2:
        return 7;
    default:
        return 10;
    }
}

// Init, BuildOrbit and Fire read SheetTexture, SparkleTexture and Layers.Current, so the textures
// have to be set before they run.
void CBonusScore::SetTextures(const CBonusHandles& handles) {
    Layers.Take(handles, BoardLayers);
    SheetTexture = handles.Texture(0);
    SparkleTexture = handles.Texture(1);
}

// Reads the live angle of Sprites[1], which has spun since Init, so the sparkle origins and the
// burst start on the coins where they are now; with no coin it returns the starting angle pi/2.
float CBonusScore::FirstCoinAngle() const {
    return Sprites.size() > 1 && !Sprites[1].IsNull() ? Sprites[1]->Angle : kPi / 2.0f;
}

// Removes the held sprites and the orbit before rebuilding them, so a second Init does not leave
// duplicates in the layers.
void CBonusScore::Init() {
    LaidOutSize = Size;
    State = kStill;
    Scale = Size / ReferenceSize();
    const CBonusParametres::ScoreSection& p = Context.Bonus.Score;
    const float s = Scale;
    const float x = Pos[0], y = Pos[1], z = Pos[2];

    RemoveHeldSprites();
    Sprites.clear();
    EndOrbit();

    // Tiers beyond the sheet's four chests show the last one.
    const auto row = static_cast<float>(std::clamp(Param, 0, kChestRows - 1));
    // The chest row comes from the clamped tier; for example tier 2 takes v from 94 + 72 = 166 to
    // 202 pixels.
    Sprite chest = MakeSprite(x, y, z, kChestWidth * s, kChestHeight * s, kWhite, SheetTexture);
    chest->SetFrameRect(0, kChestU0 * kTexel, (kChestV0 + kChestRow * row) * kTexel,
                        kChestU1 * kTexel, (kChestV0 + kChestRow * (row + 1.0f)) * kTexel);
    chest->Key = ZOrder;
    Sprites.push_back(chest);

    // The coins are spaced evenly from pi/2; for example tier 0 gives 3 coins, 2pi/3 apart.
    const int32_t n = CoinCount(Param);
    CoinPhases.assign(static_cast<size_t>(n), 0.0f);
    const float step = kTwoPi / static_cast<float>(n);
    const float radius = p.CoinOrbitRadius;
    for (int32_t i = 0; i < n; ++i) {
        Sprite coin = MakeSprite(x, y, z, kCoinSize * s, kCoinSize * s, kWhite, SheetTexture);
        for (int32_t k = 0; k < kCoinFrames; ++k) {
            // For example frame k = 5 lies in column 1 and row 1, so its cell's top-left corner is
            // at (78, 118) pixels.
            const float left = (kCoinU0 + kCoinCell * static_cast<float>(k / 4)) * kTexel;
            const float top = (kCoinV0 + kCoinCell * static_cast<float>(k % 4)) * kTexel;
            const float right = left + kCoinCell * kTexel, bottom = top + kCoinCell * kTexel;
            // The coin pictures lie a quarter turn round on the sheet.
            const CTexCoord corners[4] = {{right, top}, {right, bottom}, {left, bottom},
                                          {left, top}};
            if (k == 0)
                coin->SetFrameCorners(0, corners);
            else
                coin->AddFrameCorners(corners);
        }
        // Each coin starts at a random phase in [0, 8), so the coins do not flip through their
        // frames in step.
        CoinPhases[static_cast<size_t>(i)] = RandomFloat() * static_cast<float>(kCoinFrames);
        coin->CurrentFrame = CoinFrameOf(CoinPhases[static_cast<size_t>(i)]);
        // Pivoted so that the coin's centre lies on the orbit.
        coin->PivotX = -radius / kCoinSize;
        coin->SetRotation(kPi / 2.0f + static_cast<float>(i) * step);
        // Every coin turns about its offset pivot at CoinW, which makes the whole ring revolve
        // round the chest.
        coin->SpinSpeed = p.CoinW;
        coin->SpinOn = 1;
        coin->Key = ZOrder;
        Sprites.push_back(coin);
    }
    AddHeldSprites();
    BuildOrbit(Layers.Current.Particles);
}

// Ends any orbit that already exists, so there is at most one. Without a particle manager the
// bonus runs with no sparkle, and LayoutSprites then returns early.
void CBonusScore::BuildOrbit(const CSharedPtr<CParticleSystemsManager>& manager) {
    EndOrbit();
    if (manager.IsNull())
        return;
    const CBonusParametres::ScoreSection& p = Context.Bonus.Score;
    const int32_t n = CoinCount(Param);
    CSharedPtr<CMultiOriginSystemKeeper> keeper(new CMultiOriginSystemKeeper());
    keeper->ZFactor = 0.0f;
    // The ring gets one origin per coin, starting at pi/2 like the coins.
    keeper->SetRing(p.CoinOrbitRadius, n, kPi / 2.0f, EffectFactor * kOrbitRate, 0.0f, 20.0f, 5.0f,
                    12.0f, 12.0f, 4.0f, 4.0f, 512.0f, -256.0f, p.TailColor, 0.01f, 0.1f, 0.2f,
                    0.001f, 0.025f, 0.025f, 0);
    CCollection2Parametres block(Pos[0], Pos[1], Pos[2], nullptr,
                                 CSharedPtr<CCollection2Keeper>(keeper), 0);
    block.KeeperEmission = 1;
    // The emission has no end of its own; only EndEmission, called from EndOrbit, stops it.
    block.EmissionDuration = kForever;
    Orbit = manager->AddCollection(block, kOrbitCapacity, SparkleTexture);
    OrbitKeeper = keeper;
}

// Stops emission and clears both handles. When there is no orbit, the call only resets the handles
// that are already null.
void CBonusScore::EndOrbit() {
    if (!Orbit.IsNull())
        Orbit->EndEmission();
    Orbit = CSharedPtr<CParticleSystem>();
    OrbitKeeper = CSharedPtr<CMultiOriginSystemKeeper>();
}

// Index 0 is the chest and every later index is a coin; factor is the motion ramp's scale, or 1
// outside a motion.
void CBonusScore::ScaleSprites(float factor) {
    const float k = Scale * factor;
    for (size_t i = 0; i < Sprites.size(); ++i) {
        if (Sprites[i].IsNull())
            continue;
        if (i == 0)
            Sprites[i]->SetScale(kChestWidth * k, kChestHeight * k);
        else
            Sprites[i]->SetScale(kCoinSize * k, kCoinSize * k);
    }
}

// Moves the emitter origins onto the coins, scaling the orbit radius by Scale and the ramp factor;
// for example Scale 1, factor 0.5 and radius 42 place them 21 from the centre.
void CBonusScore::LayoutSprites(float factor) {
    if (Orbit.IsNull())
        return;
    Orbit->SetPosition(Pos[0], Pos[1], Pos[2]);
    if (OrbitKeeper.IsNull())
        return;
    const int32_t n = CoinCount(Param);
    const float r = Scale * factor * Context.Bonus.Score.CoinOrbitRadius;
    const float step = kTwoPi / static_cast<float>(n);
    float angle = FirstCoinAngle();
    for (int32_t i = 0; i < n; ++i, angle += step)
        OrbitKeeper->SetEmitterOffset(i, std::cos(angle) * r, std::sin(angle) * r, 0.0f);
}

void CBonusScore::SetAlpha(float alpha) {
    ForEachSprite([&](Sprite& s) { s->SetAlpha(alpha); });
}

void CBonusScore::PlaceSprites() {
    const CVector3 at(Pos[0], Pos[1], Pos[2]);
    ForEachSprite([&](Sprite& s) { s->Position = at; });
}

// Returns 0 once a fired bonus has no queued events, or when EndMotion returns 0; otherwise it
// returns 1.
int32_t CBonusScore::Update(float dt) {
    if (!Visible)
        return 1;
    // Fired, or a pop that has ended: only the queued events keep it.
    if (State == kFinished)
        return Events.empty() ? 0 : 1;
    Age += dt;

    // The frame clocks advance CoinFPS frames per second; at 30 fps with dt 0.1, phase 6 becomes 9
    // and wraps to 1.
    const float fps = Context.Bonus.Score.CoinFPS;
    for (size_t i = 0; i < CoinPhases.size(); ++i) {
        CoinPhases[i] = WrapPhase(CoinPhases[i] + fps * dt);
        // Coin i is drawn by Sprites[i + 1], because the chest takes slot 0.
        if (i + 1 < Sprites.size() && !Sprites[i + 1].IsNull())
            Sprites[i + 1]->CurrentFrame = CoinFrameOf(CoinPhases[i]);
    }

    bool ended = false;
    CBonusRamp ramp;
    // During a base motion the ramp is applied every frame; otherwise the sprites are rescaled
    // only when Size has changed since the last layout.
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
    // The position and the emitter origins are refreshed every frame, so both follow Pos and the
    // spinning coins.
    PlaceSprites();
    LayoutSprites(ramp.Scale);

    if (ended) {
        if (EndMotion() == 0)
            return 0;
        // When the motion has just ended in a placed state, the final ramp is applied once more so
        // the sprites match it.
        if (State == kPlaced) {
            ScaleSprites(ramp.Scale);
            SetAlpha(ramp.Alpha);
            LayoutSprites(ramp.Scale);
        }
    }
    return 1;
}

// Dead makes any later Fire do nothing. The burst below is built before Sprites is cleared.
void CBonusScore::Fire() {
    if (Dead)
        return;
    Dead = 1;
    State = kFinished;
    PopEnded = 0;

    const CSharedPtr<CParticleSystemsManager>& manager = Layers.Current.Particles;
    if (!manager.IsNull()) {
        const int32_t n = CoinCount(Param);
        CSharedPtr<CSimpleSpriteSystemKeeper> keeper(new CSimpleSpriteSystemKeeper());
        keeper->SetParameters(n, 40.0f, 40.0f, 0.0f);
        // Every falling coin shows only frame 0 of the coin cells.
        keeper->SetFrameRect(0, kCoinU0 * kTexel, kCoinV0 * kTexel, (kCoinU0 + kCoinCell) * kTexel,
                             (kCoinV0 + kCoinCell) * kTexel);
        keeper->Floor = -400.0f;
        keeper->Width = 40.0f;
        keeper->Height = 40.0f;
        keeper->WidthSpread = 0.0f;
        keeper->HeightSpread = 8.0f;
        keeper->Gravity = 2000.0f;
        keeper->Speed = 500.0f;
        keeper->SpeedSpread = 150.0f;
        // Each falling coin starts where a coin of the ring is.
        keeper->GenerateRing(Context.Bonus.Score.CoinOrbitRadius, n, FirstCoinAngle());
        CCollection2Parametres block(Pos[0], Pos[1], Pos[2], nullptr,
                                     CSharedPtr<CCollection2Keeper>(keeper), 0);
        block.KeeperEmission = 1;
        manager->AddCollection(block, kBurstCapacity, SheetTexture);
    }

    // The sprites are left to expire after kFiredSpriteLife; clearing Sprites means ForEachSprite
    // and Update no longer touch them.
    for (auto& s : Sprites)
        Expire(s, kFiredSpriteLife);
    Sprites.clear();
    EndOrbit();
    QueueEvent(CBonusEvent::kScoreFired, Param);
}

// The orbit is rebuilt only when the layer set actually changed and an orbit was running, so a
// hidden or fired bonus stays without one.
void CBonusScore::SetLayerFlag(int32_t onBoard) {
    const int32_t before = BoardLayers;
    CBonusDrawn::SetLayerFlag(onBoard);
    // The sparkle starts again in the new set's particles.
    if (BoardLayers != before && !Orbit.IsNull())
        BuildOrbit(Layers.Current.Particles);
}

// Hiding ends the sparkle, and Show rebuilds it.
void CBonusScore::Hide() {
    CBonusDrawn::Hide();
    EndOrbit();
}

void CBonusScore::Show() {
    CBonusDrawn::Show();
    // A fired bonus has nothing left to show.
    if (!Dead)
        BuildOrbit(Layers.Current.Particles);
}
