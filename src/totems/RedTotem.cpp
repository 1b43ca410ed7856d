/*
 * Runs the Red totem's orb power. While the totem is armed, SetArmed lights two spell-particle
 * systems per orb on the figure. Activate turns each burning orb into a CRedShot aimed at a random
 * board cell, hands it the orb's second system as its trail and fires a short burst. Update flies
 * the shots, and each one that lands explodes and moves from FlyingShots to HitShots. EmitActions
 * turns HitShots into kRed records and empties the list. The power finishes only when both lists
 * are empty, and a rearm then lights a fresh set of orbs.
 */
#include "totems/RedTotem.h"

#include <algorithm>
#include <cmath>

#include "effects/ParticleSystemsManager.h"
#include "effects/SparksParticleSystem.h"
#include "effects/SpellsParticleSystem.h"
#include "engine/Constants.h"
#include "engine/Quad.h"
#include "engine/QuadLayer.h"
#include "engine/Random.h"
#include "totems/BoardGrid.h"
#include "totems/LevelRules.h"
#include "totems/TotemAction.h"
#include "totems/TotemPanel.h"

namespace {

// Spin values of the spell blocks are in 512ths of half a turn per second.
constexpr float kSpinUnit = 512.0f;
constexpr float kOrbSpin = 512.0f;
constexpr float kOrbSpinSpread = 256.0f;
// An orb burns until it is stopped.
constexpr int32_t kOrbParticles = 40;
constexpr float kOrbRate1 = 8.0f;
constexpr float kOrbRate2 = 16.0f;
constexpr float kTrailLift = 25.0f;
constexpr float kBurstTime = 0.2f;
constexpr float kBurstSpeedFactor = 15.0f;
constexpr float kBurstRate = 80.0f;
constexpr int32_t kGlowsPerShot = 3;
constexpr int32_t kExplosionParticles = 80;
constexpr int32_t kSparkParticles = 40;
constexpr float kSparkFall = 500.0f;
constexpr float kSparkTime = 0.1f;

// A random sign and speed for the rotation of a glow quad.
void StartSpin(CQuad& quad, float spin, float spread) {
    // Speed in radians per second: spin 512 with no spread gives pi, half a turn per second, in a
    // random direction.
    const float sign = RandomFloat() < 0.5f ? -1.0f : 1.0f;
    const float angle = kTwoPi * RandomFloat();
    const float speed = sign * kPi * (spin + (2.0f * RandomFloat() - 1.0f) * spread) / kSpinUnit;
    quad.StartRotation(angle, speed, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

const CSpellsParticleSystem* Spells(const CSharedPtr<CParticleSystem>& system) {
    // Null when the system is not a spells system; callers use this to skip the effects that need
    // its shape.
    return dynamic_cast<const CSpellsParticleSystem*>(system.Get());
}

// A random board index 0..count - span; RandomFloat may return 1.0 exactly.
int32_t RandomIndex(int32_t count, int32_t span) {
    // Example: 8 columns and span 2 give 0..6. A count below span gives 0, and the clamp keeps the
    // result within 0..last whatever RandomFloat returns.
    const int32_t last = std::max(count - span, 0);
    return std::clamp(static_cast<int32_t>(std::floor(RandomFloat() * static_cast<float>(last))), 0,
                      last);
}

} // namespace

// ---- CRedShot ----

CRedShot::~CRedShot() {
    // A shot dropped before it explodes still stops its trail and fades its glows. After Explode
    // the glow list is empty.
    if (!Trail.IsNull())
        Trail->Stop();
    for (const CSharedPtr<CQuad>& q : Glows)
        q->BeginFadeOut();
}

void CRedShot::Launch(float effectScale, int32_t level, int32_t column, int32_t row,
                      const CVector3& from, const CVector3& to, float flightTime,
                      CSharedPtr<CTexture> fireTexture, uint32_t colour,
                      const CParticleSystem& glow, CSharedPtr<CParticleSystem> trail,
                      CSharedPtr<CParticleSystemsManager> particles,
                      CSharedPtr<CQuadLayer> quadLayer) {
    EffectScale = effectScale;
    ShotLevel = level;
    Column = column;
    Row = row;
    Position = From = from;
    To = to;
    Duration = flightTime;
    Time = 0.0f;
    FireTexture = fireTexture;
    Colour = colour;
    Trail = trail;
    Particles = particles;
    QuadLayer = quadLayer;
    // The glows need the spells system's size and spin. Without such a system or a quad layer, the
    // shot flies with its trail only.
    const auto* spells = dynamic_cast<const CSpellsParticleSystem*>(&glow);
    if (QuadLayer.IsNull() || !spells)
        return;
    for (int32_t i = 0; i < kGlowsPerShot; ++i) {
        CSharedPtr<CQuad> q(
            new CQuad(Position.X, Position.Y, Position.Z, glow.Texture, spells->Colour));
        // Each glow picks its own size within Size ± SizeVariation and its own spin.
        const float s = spells->Size + (2.0f * RandomFloat() - 1.0f) * spells->SizeVariation;
        q->SetScale(s, s);
        StartSpin(*q, spells->Spin, spells->SpinVariation);
        q->FadeInTime = 0.1f;
        q->FadeOutTime = 0.1f;
        // The glows stay until BeginFadeOut in Explode or the destructor.
        q->HoldEnd = kForever;
        q->FlickerAmplitude = 0.0f;
        q->StartScale(2.0f, 5.0f);
        QuadLayer->Add(q);
        Glows.push_back(q);
    }
}

bool CRedShot::Fly(float dt) {
    Time += dt;
    // Shots start at -kWait, so nothing moves for the first 0.2 seconds.
    if (Time < 0.0f)
        return false;
    // Clamping Time keeps the shot at its end point when dt overshoots.
    Time = std::min(Time, Duration);
    // A shot with no way to go is there at once.
    const float t = Duration > 0.0f ? Time / Duration : 1.0f;
    Position = From * (1.0f - t) + To * t;
    if (!Trail.IsNull())
        Trail->SetPosition(Position.X, Position.Y, Position.Z);
    for (const CSharedPtr<CQuad>& q : Glows)
        q->Position = Position;
    return Time >= Duration;
}

void CRedShot::Explode() {
    const float cell = Grid.cellWidth;
    // Burst size in cells: level 1 gives 1 cell and level 2 gives 1.5.
    const float k = static_cast<float>(ShotLevel) * 0.5f + 0.5f;
    const auto* trail = Spells(Trail);
    if (!Particles.IsNull()) {
        CExplosionParametres e(Position.X, Position.Y, Position.Z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                               0.0f, k * cell, 0.5f, static_cast<int32_t>(EffectScale * 8.0f),
                               Colour, 0);
        e.Size = k * cell;
        e.SizeVariation = k * cell * 0.25f;
        e.Growth *= kSpinUnit;
        e.GrowthVariation *= kSpinUnit;
        Particles->AddExplosion(e, kExplosionParticles, FireTexture);

        // The sparks and the flash copy the trail's colour, spin and texture, so they need a
        // spells trail.
        if (trail) {
            CSparksSpringParametres s(Position.X, Position.Y, Position.Z, 0.0f, 50.0f, 0.0f, 1.0f,
                                      0.0f, 0.0f, 200.0f, 100.0f, trail->Colour);
            s.Size = cell * 0.2f;
            s.LengthFactor = 0.01f;
            s.MaxLength = cell * 0.2f * 5.0f;
            s.EmissionDuration = kSparkTime;
            s.EmissionRate = EffectScale * 15.0f * 10.0f;
            s.SphereMode = 1;
            CSharedPtr<CParticleSystem> sparks =
                Particles->AddSparks(s, kSparkParticles, Trail->Texture);
            // GravityFactor times the environment's gravity Y gives -kSparkFall. With a gravity Y
            // of -1000 the factor is 0.5; zero gravity leaves the factor unchanged rather than
            // dividing by it.
            const float gy = Particles->Environment().Gravity.Y;
            if (auto* sp = dynamic_cast<CSparksParticleSystem*>(sparks.Get()); sp && gy != 0.0f)
                sp->GravityFactor = -kSparkFall / gy;
            if (!sparks.IsNull())
                sparks->Update(kSparkTime);
        }
    }
    if (!QuadLayer.IsNull() && trail) {
        CSharedPtr<CQuad> flash(
            new CQuad(Position.X, Position.Y, Position.Z, Trail->Texture, Colour));
        // The flash is twice the burst size: 2 cells wide for level 1 and 3 for level 2.
        flash->SetScale(2.0f * k * cell, 2.0f * k * cell);
        StartSpin(*flash, trail->Spin, trail->SpinVariation);
        flash->FadeInTime = 0.05f;
        flash->HoldEnd = 0.1f;
        flash->FadeOutTime = 0.1f;
        flash->FlickerAmplitude = 0.0f;
        QuadLayer->Add(flash);
    }
    if (!Trail.IsNull())
        Trail->Stop();
    for (const CSharedPtr<CQuad>& q : Glows)
        q->BeginFadeOut();
    // Clearing the list keeps the destructor from fading the same glows again.
    Glows.clear();
}

// ---- CRedTotem ----

CRedTotem::CRedTotem() : CTotem(kColour) {
    ShineColour = 0xFFC8E0FFu;
    ArmedSystems.reserve(4 * CRedTotemParams::kOrbs);
    FlyingShots.reserve(CRedTotemParams::kOrbs);
    HitShots.reserve(CRedTotemParams::kOrbs);
}

CRedTotem::~CRedTotem() {
    CRedTotem::Release();
}

void CRedTotem::SetParams(const CTotemColourParams& params) {
    CTotem::SetParams(params);
    // Params keeps its previous values when the given params are not red ones.
    if (const auto* red = dynamic_cast<const CRedTotemParams*>(&params))
        Params = *red;
}

void CRedTotem::EndOrbs() {
    for (const CSharedPtr<CParticleSystem>& s : ArmedSystems)
        if (!s.IsNull())
            s->EndEmission();
    ArmedSystems.clear();
}

void CRedTotem::Release() {
    CTotem::Release();
    EndOrbs();
}

void CRedTotem::FadeOut(float speed) {
    CTotem::FadeOut(speed);
    // A fading figure puts out its orbs as well.
    EndOrbs();
}

void CRedTotem::SetArmed(int32_t armed, int32_t level) {
    // The old orbs are stopped before the list forgets them.
    for (const CSharedPtr<CParticleSystem>& s : ArmedSystems)
        if (!s.IsNull())
            s->Stop();
    // Arming again replaces the orbs rather than lighting a second set.
    ArmedSystems.clear();
    if (armed == 0 || Res.Particles.IsNull())
        return;
    // Orb sizes follow TotemLevels: an orb of level 0 is 0.05 of the figure width and one of level
    // 2 is 0.15.
    int32_t levels[4] = {};
    CLevelRules::TotemLevels(levels, Tier, level);
    for (int32_t i = 0; i < OrbCount(); ++i) {
        const float s = (static_cast<float>(levels[i]) * 0.05f + 0.05f) * Size[0];
        const CVector3 p = FigurePoint(Params.Points[i].X, Params.Points[i].Y, Params.Points[i].Z);
        for (int32_t second = 0; second < 2; ++second) {
            // System 2i gets the first colour and the full size. System 2i + 1 gets the second
            // colour, three quarters of the size and kTrailLift as its second vector component.
            // Activate and LayoutExtras rely on this order.
            CSpellsSpringParametres b(p.X, p.Y, p.Z, 0.0f, second ? kTrailLift : 0.0f, 0.0f,
                                      s * 0.25f, s * 0.125f, second ? s * 0.75f : s,
                                      second ? s * 0.25f : s * 0.5f,
                                      second ? Params.Colour2 : Params.Colour1);
            b.EmissionDuration = kForever;
            b.FadeRate = 0.75f;
            b.FadeVariation = 0.25f;
            b.EmissionRate = EffectScale * (second ? kOrbRate2 : kOrbRate1);
            b.Spin = kOrbSpin;
            b.SpinVariation = kOrbSpinSpread;
            b.RandomAngle = 1;
            b.RandomSpinSign = 1;
            b.FadeOut = 1;
            ArmedSystems.push_back(Res.Particles->AddSpells(b, kOrbParticles, Res.Spell));
        }
    }
}

void CRedTotem::OnRearm() {
    // Relights the orbs as at level 3, which gives every orb level 2 from tier 3 up and level 1 at
    // tier 2.
    SetArmed(1, 3);
}

void CRedTotem::Activate(int32_t kind) {
    CTotem::Activate(kind);
    int32_t levels[4] = {};
    // Shot levels use kind + 1, so a level-3 activation gives tier 3 shots level 2, where lower
    // activations give {2, 2, 1, 1}.
    CLevelRules::TotemLevels(levels, Tier, kind + 1);
    for (int32_t i = 0; i < OrbCount(); ++i) {
        // Orb i owns systems 2i and 2i + 1. An orb without both, for instance when arming found no
        // particle manager, sends no shot.
        const size_t a = 2 * static_cast<size_t>(i);
        // An orb that is not burning sends no shot.
        if (a + 1 >= ArmedSystems.size() || ArmedSystems[a].IsNull() ||
            ArmedSystems[a + 1].IsNull())
            continue;
        const CSharedPtr<CParticleSystem>& orb = ArmedSystems[a];
        const CSharedPtr<CParticleSystem>& trail = ArmedSystems[a + 1];
        const int32_t level = levels[i];
        // A level-2 shot aims at a centre cell and needs one column and row of room: with 8
        // columns the index is 1..7. A level-1 shot picks 0..7 and aims half a cell along +x and
        // -y from that cell's point.
        const int32_t span = level > 1 ? 2 : 1;
        int32_t column = RandomIndex(Res.Grid->columns, span);
        int32_t row = RandomIndex(Res.Grid->rows, span);
        if (level > 1) {
            ++column;
            ++row;
        }
        float target[3];
        Res.Grid->CellToScreen(target, column, row);
        if (level < 2) {
            target[0] += Res.Grid->cellWidth * 0.5f;
            target[1] -= Res.Grid->cellHeight * 0.5f;
        }
        const CVector3 to(target[0], target[1], target[2]);
        const CVector3 d = to - orb->Position;
        const float distance = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
        CSharedPtr<CRedShot> shot(new CRedShot(*Res.Grid));
        // Flight time is distance over FlySpeed. For example, 300 units at speed 600 take 0.5
        // seconds, after the kWait pause.
        shot->Launch(EffectScale, level, column, row, orb->Position, to, distance / Params.FlySpeed,
                     Res.Fire, Params.ExpColour, *orb, trail, Res.Particles, Res.QuadLayer);
        shot->Time = -CRedShot::kWait;
        FlyingShots.push_back(shot);

        // The burst uses the trail's speed scaled by 15. It takes the orb's colour when the orb is
        // a spells system, and the trail's colour otherwise.
        if (const auto* t = Spells(trail); t && !Res.Particles.IsNull()) {
            const auto* o = Spells(orb);
            CSpellsSpringParametres b(trail->Position.X, trail->Position.Y, trail->Position.Z, 0.0f,
                                      0.0f, 0.0f, kBurstSpeedFactor * t->Speed,
                                      kBurstSpeedFactor * t->SpeedVariation, t->Size,
                                      t->SizeVariation, o ? o->Colour : t->Colour);
            b.EmissionDuration = kBurstTime;
            b.TrailMode = 1;
            b.FadeRate = 8.0f;
            b.FadeVariation = 1.0f;
            b.EmissionRate = EffectScale * kBurstRate;
            b.Spin = kOrbSpin;
            b.SpinVariation = kOrbSpinSpread;
            b.RandomAngle = 1;
            b.RandomSpinSign = 1;
            b.FadeOut = 1;
            Res.Particles->AddSpells(b, kOrbParticles, Res.Spell);
        }
        // The orb stops, while its trail keeps burning as the shot's trail.
        orb->Stop();
    }
    // The trails live on in their shots.
    ArmedSystems.clear();
}

int32_t CRedTotem::Update(float dt) {
    if (FadeStep(dt))
        return 1;
    if (State == kMoving)
        return MoveStep(dt);
    if (State != kRunning && State != kRunningLevel3)
        return 0;
    for (size_t i = 0; i < FlyingShots.size();) {
        // Erasing without incrementing keeps i on the next shot. A landed shot explodes before it
        // joins HitShots.
        if (FlyingShots[i]->Fly(dt)) {
            FlyingShots[i]->Explode();
            HitShots.push_back(FlyingShots[i]);
            FlyingShots.erase(FlyingShots.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // HitShots empties only in EmitActions, so the power waits until the panel has collected every
    // landing.
    if (!FlyingShots.empty() || !HitShots.empty())
        return 0;
    return FinishPower();
}

void CRedTotem::EmitActions(CTotemPanel& panel) {
    // Each landed shot becomes one record with its cell and level. Clearing the list afterwards
    // keeps a shot from being reported twice.
    for (const CSharedPtr<CRedShot>& shot : HitShots) {
        CTotemAction a;
        a.kind = CTotemAction::kRed;
        a.column = shot->Column;
        a.row = shot->Row;
        a.value = shot->ShotLevel;
        panel.PushAction(a);
    }
    HitShots.clear();
}

void CRedTotem::LayoutExtras(bool) {
    // Walks all kOrbs points but touches only the systems that exist, keeping each pair on its orb
    // as the figure moves or resizes.
    for (size_t k = 0; k < static_cast<size_t>(CRedTotemParams::kOrbs); ++k) {
        const CVector3 p = FigurePoint(Params.Points[k].X, Params.Points[k].Y, Params.Points[k].Z);
        for (size_t j = 2 * k; j < 2 * k + 2 && j < ArmedSystems.size(); ++j)
            if (!ArmedSystems[j].IsNull())
                ArmedSystems[j]->SetPosition(p.X, p.Y, p.Z);
    }
}
