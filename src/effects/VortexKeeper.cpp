/*
 * Keeps particles swirling around X, Y, Z. Emits at EmissionRate and spawns each particle on a
 * disc with a random frame from the current layout. Each particle fades in, holds for a varied
 * time, then fades out, with FadeRate choosing the phase and User0 holding the timer. Inside
 * outerRadius, the whirl steers velocity toward a tangential target speed that rises from
 * innerSpeed_ to outerSpeed_, and damps the radial speed.
 */
#include "effects/VortexKeeper.h"

#include <algorithm>
#include <cmath>

#include "effects/KeeperMath.h"
#include "effects/Particles.h"
#include "engine/Constants.h"

// The record's keeper floats: FadeRate is the life rate (negative while fading
// in, 0 while holding), User0 the hold timer.

CVortexKeeper::CVortexKeeper() {
    // Sets the default look, shape and single frame. The setters only store values, so they can be
    // called again in any order.
    SetAppearance(0xFFFFFFFF, 32.0f, 32.0f, 20.0f, 10.0f, 0.5f, 2.0f, 256.0f);
    SetShape(16.0f, 40.0f, 200.0f, 200.0f, 16.0f);
    SetFrameLayout(0);
}

void CVortexKeeper::SetShape(float innerRadius, float outerRadius, float innerSpeed,
                             float outerSpeed, float spawnRadius) {
    innerRadius_ = innerRadius;
    outerRadius_ = outerRadius;
    innerSpeed_ = innerSpeed;
    outerSpeed_ = outerSpeed;
    spawnRadius_ = spawnRadius;
}

void CVortexKeeper::SetAppearance(uint32_t colour, float scaleX, float scaleY, float speed,
                                  float fadeInRate, float hold, float fadeOutRate, float spin) {
    colour_ = colour;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    speed_ = speed;
    // Each spread is half its base value, and the spin spread is kept non-negative.
    speedSpread_ = speed * 0.5f;
    fadeInRate_ = fadeInRate;
    hold_ = hold;
    holdSpread_ = hold * 0.5f;
    fadeOutRate_ = fadeOutRate;
    fadeOutSpread_ = fadeOutRate * 0.5f;
    spin_ = spin;
    spinSpread_ = std::fabs(spin * 0.5f);
}

void CVortexKeeper::SetFrameLayout(int32_t layout) {
    // Layout 0 is one default frame, and layouts 1 and 2 are the first 12 cells of a 4 by 4 grid.
    // Layout 2 also narrows frame 5 and shifts and widens frame 6. Any other value leaves the
    // frames unchanged.
    if (layout == 0) {
        frameRects_.assign(1, FrameRect{});
        frameSizes_.assign(1, FrameSize{});
        return;
    }
    if (layout != 1 && layout != 2)
        return;
    frameRects_.clear();
    frameSizes_.assign(12, FrameSize{});
    for (int i = 0; i < 12; ++i) {
        // i = 6 gives column 2 and row 1, which is the rect from (0.5, 0.25) to (0.75, 0.5).
        const float c = static_cast<float>(i % 4);
        const float r = static_cast<float>(i / 4);
        frameRects_.push_back({0.25f * c, 0.25f * r, 0.25f * c + 0.25f, 0.25f * r + 0.25f});
    }
    if (layout == 2) {
        frameRects_[5].Left -= 0.015625f;
        frameRects_[5].Right -= 0.015625f;
        frameSizes_[5].W -= 0.0625f;
        frameRects_[6].Left -= 0.015625f;
        frameRects_[6].Right -= 0.0078125f;
        frameSizes_[6].W += 0.03125f;
    }
}

int32_t CVortexKeeper::GetEmitCount(float dt) {
    if (!(EmissionRate > 0.0f) || !(dt > 0.0f))
        return 0;
    EmissionClock += EmissionRate * dt;
    return keeper::TakeWhole(EmissionClock);
}

int32_t CVortexKeeper::InitParticle(int32_t, CCollectedParticle2& p, float, float, float) {
    // Only frames that have both a rect and a size can be picked.
    const int32_t frames = static_cast<int32_t>(std::min(frameRects_.size(), frameSizes_.size()));
    if (frames < 1)
        return 1;
    const int32_t k = keeper::PickIndex(RandomFloat(), frames);
    const FrameRect& rect = frameRects_[static_cast<size_t>(k)];
    const FrameSize& size = frameSizes_[static_cast<size_t>(k)];

    // Squaring a value between 0.7071 and 1 puts the spawn radius between about half of
    // spawnRadius_ and all of it, for draws between 0 and 1.
    const float spread = 0.7071f + 0.2929f * RandomFloat();
    const float r = spread * spread * spawnRadius_;
    const float a = RandomFloat() * kTwoPi;
    const float angle = RandomFloat() * 1024.0f;
    p.Init(colour_, X + r * std::cos(a), Y + r * std::sin(a), Z, k, 0.0f, size.W * scaleX_,
           size.H * scaleY_, angle);
    keeper::ApplyCorners(p, keeper::RectCorners(rect.Left, rect.Top, rect.Right, rect.Bottom));

    const float speed = keeper::Vary(speed_, speedSpread_);
    const float b = RandomFloat() * kTwoPi;
    p.Velocity = {speed * std::cos(b), speed * std::sin(b), 0.0f};
    p.FadeRate = -fadeInRate_;
    p.Spin = keeper::Vary(spin_, spinSpread_);
    return 1;
}

// timer is zero or negative here, meaning time already spent past the hold. With rate 2 and timer
// -0.1, Life starts at 0.8, and false is returned if that is already zero or below.
bool CVortexKeeper::StartFadeOut(CCollectedParticle2& p, float timer) {
    const float rate = keeper::Vary(fadeOutRate_, fadeOutSpread_);
    p.FadeRate = rate;
    // The part of the step past the hold is already faded.
    p.Life = 1.0f + rate * timer;
    if (p.Life <= 0.0f) {
        p.Life = 0.0f;
        return false;
    }
    return true;
}

int32_t CVortexKeeper::UpdateParticle(int32_t, CCollectedParticle2& p, float dt, float, float,
                                      float) {
    if (dt == 0.0f)
        return 1;

    // Life curve.
    float& timer = p.User0;
    // Fading in raises Life, and any overshoot past 1 comes off the hold. Life 1.1 with a hold of
    // 0.5 leaves a timer of 0.4, while an overshoot larger than the hold goes straight to
    // fade-out.
    if (p.FadeRate < 0.0f) {
        p.Life -= p.FadeRate * dt;
        if (p.Life >= 1.0f) {
            timer = keeper::Vary(hold_, holdSpread_) - (p.Life - 1.0f);
            if (timer > 0.0f) {
                p.Life = 1.0f;
                p.FadeRate = 0.0f;
            } else if (!StartFadeOut(p, timer)) {
                return 0;
            }
        }
    } else if (p.FadeRate == 0.0f) {
        // Holding counts the timer down and starts the fade-out when it reaches zero.
        timer -= dt;
        if (timer <= 0.0f && !StartFadeOut(p, timer))
            return 0;
    } else {
        p.Life -= p.FadeRate * dt;
        if (p.Life <= 0.0f) {
            p.Life = 0.0f;
            return 0;
        }
    }

    // Whirl.
    const CVector3 centre{X, Y, Z};
    const CVector3 offset = p.Position - centre;
    const float d = offset.Length();
    if (WhirlOn && d < outerRadius_) {
        CVector3 n;
        if (d > 0.0f) {
            // n is the outward unit vector, and a particle exactly at the centre gets a random
            // direction in the XY plane.
            n = offset * (1.0f / d);
        } else {
            const float c = RandomFloat() * kTwoPi;
            n = {std::cos(c), std::sin(c), 0.0f};
        }
        // The tangent t is the orientation's third row crossed with n.
        const CVector3 axis{Orientation[2][0], Orientation[2][1], Orientation[2][2]};
        const CVector3 t{axis.Y * n.Z - axis.Z * n.Y, axis.Z * n.X - axis.X * n.Z,
                         axis.X * n.Y - axis.Y * n.X};
        float f = 0.0f;
        // f is 0 inside innerRadius_ and rises linearly to 1 at outerRadius_. With radii 16 and 40
        // and d = 28, f = 0.5, so inner and outer speeds of 100 and 300 give a target of 200.
        if (d >= innerRadius_)
            f = (d - innerRadius_) / (outerRadius_ - innerRadius_);
        const float target = innerSpeed_ + (outerSpeed_ - innerSpeed_) * f;
        const CVector3& v = p.Velocity;
        const float ct = v.X * t.X + v.Y * t.Y + v.Z * t.Z;
        const float cr = v.X * n.X + v.Y * n.Y + v.Z * n.Z;
        // The tangential speed moves toward the target by TangentialResponse * dt of the gap, and
        // any step that would overshoot lands on the target.
        float ct2 = ct + dt * TangentialResponse * (target - ct);
        if ((ct <= target && ct2 > target) || (ct >= target && ct2 < target))
            ct2 = target;
        // The radial speed decays by RadialDamping * dt of itself and stops at zero instead of
        // changing sign.
        float cr2 = cr - dt * RadialDamping * cr;
        if ((cr >= 0.0f && cr2 < 0.0f) || (cr <= 0.0f && cr2 > 0.0f))
            cr2 = 0.0f;
        // Velocity is rebuilt from only its t and n parts, so any component across both of them is
        // dropped.
        p.Velocity = t * ct2 + n * cr2;
    }

    p.Position += p.Velocity * dt;
    p.Angle = WrapParticleAngle(p.Angle + p.Spin * dt);
    return 1;
}
