/*
 * Runs the arcade catching challenge. Tokens are launched on curved flights out from one token
 * width past AreaX, the player clicks them, and each hit token glides into the next slot of a row.
 * Update paces the launches, moves every token along its flight or collection path, and erases
 * tokens that come back without being hit. OnClick turns a flying token into a collecting one.
 * Once Hits reaches Slots, launching stops, ResetTargets sends the remaining flyers straight back
 * to the edge, and Update reports kOver a single time when every token has settled or left. Start
 * sets the state that Update and OnClick act on.
 */
#include "playfield/ArcadeGame.h"

#include <algorithm>
#include <cmath>

#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/Constants.h"
#include "engine/Random.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"

namespace {

// Multiplies the sprite's spin on a hit, with a fresh random sign.
constexpr float kHitSpinFactor = 7.0f;
// Emission time of a hit burst. OnClick also steps each new burst by this same span.
constexpr float kBurstLife = 0.05f;
// Used when the computed flight time is zero, negative or not finite.
constexpr float kDefaultFlightTime = 1.0f;

// Spells values of the trail and of the burst of a hit token. A trail emits
// until the token is gone; the token's end stops it.
struct SparkValues {
    float speed, speedVariation, size, sizeVariation;
    float life;
    float fadeRate, fadeVariation, emissionRate, spin, spinVariation;
};
// The trail emits for kForever, until EndTrail stops it. The burst emits for kBurstLife at twenty
// times the trail's rate.
constexpr SparkValues kTrail{16.0f, 8.0f, 8.0f, 4.0f, kForever, 0.5f, 0.25f, 20.0f, 512.0f, 256.0f};
constexpr SparkValues kBurst{96.0f, 32.0f, 8.0f,   4.0f,   kBurstLife,
                             1.0f,  0.25f, 400.0f, 512.0f, 256.0f};

float RandomSign() {
    // Gives +1 or -1, chosen by comparing RandomFloat against 0.5.
    return RandomFloat() >= 0.5f ? 1.0f : -1.0f;
}

} // namespace

// ---- CArcadeItem ----

CArcadeItem::~CArcadeItem() {
    // The sprite is given zero remaining life and removed from the layer the item kept from
    // Launch. The trail's emission is then ended.
    if (!Sprite.IsNull()) {
        Sprite->LifeOn = 1;
        Sprite->RemainingLife = 0.0f;
        if (!Layer.IsNull())
            Layer->Remove(Sprite);
    }
    EndTrail();
}

void CArcadeItem::EndTrail() {
    if (!Trail.IsNull())
        Trail->EndEmission();
    // The reference is dropped after EndEmission, so a second call does nothing.
    Trail = CSharedPtr<CParticleSystem>();
}

// ---- CArcadeGame ----

CArcadeGame::CArcadeGame() {
    Tokens.reserve(40);
}

CArcadeGame::~CArcadeGame() {
    // Tokens are released first, so each item's destructor runs while the game still holds its
    // layer and particle references.
    Tokens.clear();
    SpriteLayer = CSharedPtr<CSpriteLayer>();
    Particles = CSharedPtr<CParticleSystemsManager>();
    TokenTexture = CSharedPtr<CTexture>();
    SparkTexture = CSharedPtr<CTexture>();
    SoundBank = CSharedPtr<CSoundBank>();
}

void CArcadeGame::SetResources(float areaX, float areaY, float areaZ, float areaWidth,
                               float areaHeight, float rowX, float rowY, float rowZ,
                               float slotWidth, float slotHeight, int32_t slots) {
    AreaX = areaX;
    AreaY = areaY;
    AreaZ = areaZ;
    AreaWidth = areaWidth;
    AreaHeight = areaHeight;
    RowX = rowX;
    RowY = rowY;
    RowZ = rowZ;
    SlotWidth = slotWidth;
    SlotHeight = slotHeight;
    Slots = slots;
}

void CArcadeGame::SetTextures(CSharedPtr<CSpriteLayer> layer,
                              CSharedPtr<CParticleSystemsManager> particles,
                              CSharedPtr<CTexture> token, CSharedPtr<CTexture> sparks) {
    SpriteLayer = layer;
    Particles = particles;
    TokenTexture = token;
    SparkTexture = sparks;
}

void CArcadeGame::Start(int32_t group) {
    State = kLaunching;
    LaunchTimer = 0.0f;
    Hits = 0;
    Launched = 0;
    LaunchPeriod = 1.0f;
    // Group 1 flies at 175, and each later group is 100 faster, so group 3 gives 375.
    Speed = static_cast<float>(group - 1) * 100.0f + 175.0f;
    TokenWidth = 64.0f;
    TokenHeight = 64.0f;
}

CSharedPtr<CParticleSystem> CArcadeGame::AddSparks(float x, float y, float z, bool burst) const {
    if (Particles.IsNull())
        return CSharedPtr<CParticleSystem>();
    const SparkValues& v = burst ? kBurst : kTrail;
    CSpellsSpringParametres params(x, y, z, 0.0f, 0.0f, 0.0f, v.speed, v.speedVariation, v.size,
                                   v.sizeVariation, kTokenColour);
    params.EmissionDuration = v.life;
    params.RandomAngle = 1;
    params.RandomSpinSign = 1;
    params.FadeRate = v.fadeRate;
    params.FadeVariation = v.fadeVariation;
    params.EmissionRate = v.emissionRate;
    params.Spin = v.spin;
    params.SpinVariation = v.spinVariation;
    return Particles->AddSpells(params, kTrailParticles, SparkTexture);
}

void CArcadeGame::Launch() {
    // For RandomFloat between 0 and 1, the turning point lies 70 to 100 per cent of AreaWidth
    // before AreaX, and both heights lie within AreaHeight below AreaY.
    const float edgeX = AreaX + TokenWidth;
    const float leaveY = AreaY - RandomFloat() * AreaHeight;
    const float returnY = AreaY - RandomFloat() * AreaHeight;
    const float turnX = AreaX - (0.7f + 0.3f * RandomFloat()) * AreaWidth;
    // The distance to the turn is divided by Speed varied by 0.75 to 1.25. For example, 350 units
    // at Speed 175 with a factor of 1 gives 2 s.
    float flightTime = (edgeX - turnX) / ((0.75f + 0.5f * RandomFloat()) * Speed);
    // A speed or area that gives no proper flight (zero, negative, not finite)
    // still launches a token that comes back.
    if (!(flightTime > 0.0f) || !std::isfinite(flightTime))
        flightTime = kDefaultFlightTime;

    CSharedPtr<CArcadeItem> item(new CArcadeItem());
    // The coefficients fit x = A·t² + B·t + C, which starts at edgeX, reaches turnX at half the
    // flight time and is back at edgeX at the end. With a 400-unit gap and 2 s, A = 400 and B =
    // -800, so x(1) = edgeX - 400. D·t² + E·t + F runs straight from leaveY to returnY.
    item->A = 4.0f * (edgeX - turnX) / (flightTime * flightTime);
    item->B = -item->A * flightTime;
    item->C = edgeX;
    item->D = 0.0f;
    item->E = (returnY - leaveY) / flightTime;
    item->F = leaveY;
    item->Elapsed = 0.0f;
    item->Duration = flightTime;
    item->State = CArcadeItem::kFlying;

    CSharedPtr<CSpriteQuad> sprite(new CSpriteQuad(edgeX, leaveY, AreaZ, TokenWidth, TokenHeight,
                                                   kTokenColour, TokenTexture, 1));
    sprite->SetFrameRect(0, 0.0f, 0.75f, 0.25f, 1.0f);
    sprite->SetBlend(1, CSpriteQuad::BlendAdd);
    sprite->SpinOn = 1;
    // The spin is between 0.75 and 1.25 times kHalfPi, in a random direction.
    const float spin = (0.75f + 0.5f * RandomFloat()) * kHalfPi;
    sprite->SpinSpeed = spin * RandomSign();
    sprite->Key = DrawKey;
    item->Sprite = sprite;
    // The item keeps the layer so that its destructor can remove the sprite from the layer it was
    // added to.
    item->Layer = SpriteLayer;
    if (!SpriteLayer.IsNull())
        SpriteLayer->Add(sprite);
    // The trail starts at the launch point, and Update moves it with the token.
    item->Trail = AddSparks(edgeX, leaveY, AreaZ, false);
    Tokens.push_back(item);
}

int32_t CArcadeGame::OnClick(float x, float y) {
    // Clicks count only while launching, so after the last slot fills they all miss.
    if (State != kLaunching)
        return kMissed;
    for (const CSharedPtr<CArcadeItem>& token : Tokens) {
        // Only the first flying token under the cursor is hit. Collecting and settled tokens are
        // skipped.
        if (token.IsNull() || token->State != CArcadeItem::kFlying || token->Sprite.IsNull())
            continue;
        CSpriteQuad& sprite = *token->Sprite;
        const float dx = x - sprite.Position.X, dy = y - sprite.Position.Y;
        // A round hit test with a radius of half the sprite width around its centre. It is written
        // negated so that a NaN distance misses.
        if (!(std::sqrt(dx * dx + dy * dy) <= sprite.Width * 0.5f))
            continue;

        token->StartX = sprite.Position.X;
        token->StartY = sprite.Position.Y;
        token->StartZ = sprite.Position.Z;
        // Aims at slot centres: with Hits 0 the token heads for RowX + 0.5 × SlotWidth, with Hits
        // 2 for RowX + 2.5 × SlotWidth, in both cases half a slot below RowY.
        token->TargetX = RowX + (static_cast<float>(Hits) + 0.5f) * SlotWidth;
        token->TargetY = RowY - 0.5f * SlotHeight;
        token->TargetZ = RowZ;
        token->Elapsed = 0.0f;
        token->Duration = kCollectTime;
        sprite.SpinSpeed *= kHitSpinFactor * RandomSign();
        token->State = CArcadeItem::kCollecting;

        // The burst is stepped once by kBurstLife straight away. A null system, given when there
        // is no particle manager, is skipped.
        if (CSharedPtr<CParticleSystem> burst =
                AddSparks(sprite.Position.X, sprite.Position.Y, sprite.Position.Z, true);
            !burst.IsNull())
            burst->Update(kBurstLife);
        if (!SoundBank.IsNull())
            SoundBank->PlaySampleAt(SoundBank->Group(ESound::Explode2), x, 0, 0);

        // Hits is raised only after the target was taken, so the next hit aims at the next slot.
        ++Hits;
        // Reaching Slots stops launching and sends the tokens still in the air back out.
        if (Hits >= Slots) {
            State = kFinishing;
            ResetTargets();
        }
        return kHit;
    }
    return kMissed;
}

int32_t CArcadeGame::Update(float dt) {
    if (State == kLaunching) {
        LaunchTimer += dt;
        // At most one launch happens per call. A step longer than LaunchPeriod leaves a remainder,
        // which launches again on the next call.
        if (LaunchTimer >= LaunchPeriod) {
            Launched = 1;
            LaunchTimer -= LaunchPeriod;
            Launch();
        }
    } else if (State == kFinishing) {
        Launched = 1;
    }

    // An index is used because returning flyers are erased in place, and i is not advanced after
    // an erase.
    size_t i = 0;
    while (i < Tokens.size()) {
        CArcadeItem* token = Tokens[i].Get();
        if (!token || token->State == CArcadeItem::kInSlot) {
            ++i;
            continue;
        }
        CSpriteQuad* sprite = token->Sprite.Get();
        token->Elapsed += dt;
        // While the path is under way, only positions change. The end of the path is handled
        // below.
        if (token->Elapsed < token->Duration) {
            float x, y, z;
            if (token->State == CArcadeItem::kFlying) {
                x = token->XAt(token->Elapsed);
                y = token->YAt(token->Elapsed);
                z = sprite ? sprite->Position.Z : AreaZ;
            } else {
                // Collecting tokens move and scale linearly. At u = 0.5, a 64-wide token heading
                // for a 48-wide slot is drawn 56 wide.
                const float u = token->Elapsed / token->Duration;
                x = token->StartX * (1.0f - u) + token->TargetX * u;
                y = token->StartY * (1.0f - u) + token->TargetY * u;
                z = token->StartZ * (1.0f - u) + token->TargetZ * u;
                if (sprite)
                    sprite->SetScale(TokenWidth * (1.0f - u) + SlotWidth * u,
                                     TokenHeight * (1.0f - u) + SlotHeight * u);
            }
            if (sprite)
                sprite->Position = CVector3(x, y, z);
            if (!token->Trail.IsNull())
                token->Trail->SetPosition(x, y, z);
            ++i;
            continue;
        }

        // Clamped so that a token that finishes in a large step ends exactly at its duration.
        token->Elapsed = token->Duration;
        if (token->State == CArcadeItem::kFlying) {
            // Back at the edge without being hit: it is gone.
            Tokens.erase(Tokens.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // A collected token snaps to its slot at slot size, stops spinning and gets zero rotation.
        // Its trail is moved there before the emission ends.
        if (sprite) {
            sprite->Position = CVector3(token->TargetX, token->TargetY, token->TargetZ);
            sprite->SetScale(SlotWidth, SlotHeight);
            sprite->SpinOn = 0;
            sprite->SetRotation(0.0f);
        }
        if (!token->Trail.IsNull())
            token->Trail->SetPosition(token->TargetX, token->TargetY, token->TargetZ);
        token->EndTrail();
        token->State = CArcadeItem::kInSlot;
        ++i;
    }

    // Launched is set to 1 in every finishing call above, so the result turns on whether every
    // token has settled in a slot or been erased after returning.
    if (State == kFinishing && Launched == 1) {
        const bool allInSlots =
            std::all_of(Tokens.begin(), Tokens.end(), [](const CSharedPtr<CArcadeItem>& t) {
                return t.IsNull() || t->State == CArcadeItem::kInSlot;
            });
        if (allInSlots) {
            // Reported once: the challenge is over.
            State = kIdle;
            return kOver;
        }
    }
    return kNothing;
}

void CArcadeGame::ResetTargets() {
    // Only tokens still flying are redirected, so collecting ones keep their slot.
    for (const CSharedPtr<CArcadeItem>& token : Tokens) {
        if (token.IsNull() || token->State != CArcadeItem::kFlying)
            continue;
        const float x = token->Sprite.IsNull() ? AreaX : token->Sprite->Position.X;
        const float y = token->Sprite.IsNull() ? AreaY : token->Sprite->Position.Y;
        token->Elapsed = 0.0f;
        token->Duration = kDashTime;
        token->A = 0.0f;
        token->C = x;
        // Sets a straight dash along x from the current position to the launch edge in kDashTime,
        // at constant height, since A, D and E are zero.
        token->B = (AreaX + TokenWidth - x) / kDashTime;
        token->D = 0.0f;
        token->E = 0.0f;
        token->F = y;
    }
}
