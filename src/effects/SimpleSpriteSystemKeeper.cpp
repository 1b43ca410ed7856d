/*
 * Lays out sprites in advance and then releases each one a single time as a particle. Generate
 * scatters the points over an ellipsoid, GenerateRing puts them on a circle and GenerateLine
 * spaces them along a segment, and each fills sprites_ through FinishSprite. GetEmitCount then
 * reports the sprites not yet released. InitParticle copies sprite index into a particle offset
 * from X, Y, Z, using its frame's corner UVs from frames_. UpdateParticle moves particles
 * ballistically and drops each one once it falls below Floor.
 */
#include "effects/SimpleSpriteSystemKeeper.h"

#include <algorithm>
#include <cmath>

#include "effects/Particles.h"
#include "engine/Constants.h"

CSimpleSpriteSystemKeeper::CSimpleSpriteSystemKeeper() {
    // The colour's top byte is zero.
    Colour = 0x00FFFFFF;
    SetFrameRect(0, 0.0f, 0.0f, 1.0f, 1.0f);
    SetParameters(16, 84.0f, 84.0f, 0.0f);
}

void CSimpleSpriteSystemKeeper::SetParameters(int32_t count, float width, float height,
                                              float depth) {
    // The count is kept within 0 to kMaxSprites.
    SpriteCount = std::clamp(count, 0, kMaxSprites);
    SpreadWidth = width;
    SpreadHeight = height;
    SpreadDepth = depth;
}

void CSimpleSpriteSystemKeeper::SetFrameRect(int32_t frame, float left, float top, float right,
                                             float bottom) {
    SetFrameCorners(frame, left, top, right, top, right, bottom, left, bottom);
}

void CSimpleSpriteSystemKeeper::SetFrameCorners(int32_t frame, float u0, float v0, float u1,
                                                float v1, float u2, float v2, float u3, float v3) {
    keeper::SetFrame(frames_, frame, {u0, v0, u1, v1, u2, v2, u3, v3});
}

// Scales the direction by a varied speed and uses the given angle, or a random one out of 1024
// units. The frame is a random index into frames_.
void CSimpleSpriteSystemKeeper::FinishSprite(Sprite& s, const CVector3& direction,
                                             const float* angle) {
    s.Velocity = direction * keeper::Vary(Speed, SpeedSpread);
    s.Width = keeper::Vary(Width, WidthSpread);
    s.Height = keeper::Vary(Height, HeightSpread);
    s.Angle = angle ? *angle : RandomFloat() * 1024.0f;
    const float sign = RandomFloat() >= 0.5f ? -1.0f : 1.0f;
    s.Spin = keeper::Vary(Spin, SpinSpread) * sign;
    s.Frame = keeper::PickIndex(RandomFloat(), static_cast<int32_t>(frames_.size()));
}

void CSimpleSpriteSystemKeeper::Generate() {
    // The count is clamped again so the assign size stays between 0 and kMaxSprites.
    SpriteCount = std::clamp(SpriteCount, 0, kMaxSprites);
    sprites_.assign(static_cast<size_t>(SpriteCount), Sprite{});
    for (Sprite& s : sprites_) {
        CVector3 direction;
        keeper::EllipsoidPoint(SpreadWidth, SpreadHeight, SpreadDepth, s.Point, direction);
        FinishSprite(s, direction, nullptr);
    }
}

void CSimpleSpriteSystemKeeper::GenerateRing(float radius, int32_t count, float startAngle) {
    SpriteCount = std::clamp(count, 0, kMaxSprites);
    sprites_.assign(static_cast<size_t>(SpriteCount), Sprite{});
    if (SpriteCount == 0)
        return;
    // Sprites are evenly spaced around the ring, so 4 sprites are a quarter turn apart. The angle
    // is converted to 1024 units per turn, making t = π/2 into 256.
    const float step = kTwoPi / static_cast<float>(SpriteCount);
    for (size_t i = 0; i < sprites_.size(); ++i) {
        Sprite& s = sprites_[i];
        const float t = startAngle + static_cast<float>(i) * step;
        s.Point = {radius * std::cos(t), radius * std::sin(t), 0.0f};
        const CVector3 direction = keeper::OutwardDirection(s.Point);
        const float angle = t * 1024.0f / kTwoPi;
        FinishSprite(s, direction, &angle);
    }
}

// Gives the segment's heading in the XY plane in 1024 units per turn, and uses Z only in the
// length. For example (1, 1, 0) gives 128, (-1, 0, 0) gives 512, (0, -1, 0) gives 768, and a
// zero-length segment gives 0.
float SegmentAngle(float dx, float dy, float dz) {
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(len > 0.0f))
        return 0.0f;
    const float nx = dx / len;
    const float ny = dy / len;
    constexpr float kUnits = 512.0f / kPi;
    if (nx > 0.0f)
        return std::atan(ny / nx) * kUnits + (ny >= 0.0f ? 0.0f : 1024.0f);
    if (nx < 0.0f)
        return std::atan(ny / nx) * kUnits + 512.0f;
    return ny >= 0.0f ? 256.0f : 768.0f;
}

void CSimpleSpriteSystemKeeper::GenerateLine(float x0, float y0, float z0, float x1, float y1,
                                             float z1, int32_t count) {
    SpriteCount = std::clamp(count, 0, kMaxSprites);
    sprites_.assign(static_cast<size_t>(SpriteCount), Sprite{});
    // With 5 sprites the step is 0.25, placing them at 0, 0.25, up to 1 along the span. A single
    // sprite sits at p0.
    const float f = SpriteCount >= 2 ? 1.0f / static_cast<float>(SpriteCount - 1) : 1.0f;
    const CVector3 p0{x0, y0, z0};
    const CVector3 span{x1 - x0, y1 - y0, z1 - z0};
    const float angle = SegmentAngle(span.X, span.Y, span.Z);
    for (size_t i = 0; i < sprites_.size(); ++i) {
        Sprite& s = sprites_[i];
        s.Point = p0 + span * (static_cast<float>(i) * f);
        const CVector3 direction = keeper::RandomDirection(2);
        FinishSprite(s, direction, &angle);
    }
}

int32_t CSimpleSpriteSystemKeeper::GetEmitCount(float) {
    if (AllEmitted)
        return 0;
    // Releases no more than both the generated sprites and SpriteCount allow.
    const int32_t available = std::min(static_cast<int32_t>(sprites_.size()),
                                       std::max(SpriteCount, 0));
    return std::max(available - Emitted, 0);
}

int32_t CSimpleSpriteSystemKeeper::InitParticle(int32_t index, CCollectedParticle2& p, float,
                                                float, float) {
    if (index < 0 || static_cast<size_t>(index) >= sprites_.size())
        return 1;
    const Sprite& s = sprites_[static_cast<size_t>(index)];
    p.Init(Colour, X + s.Point.X, Y + s.Point.Y, Z + s.Point.Z, s.Frame, 1.0f, s.Width, s.Height,
           s.Angle);
    p.Velocity = s.Velocity;
    p.Spin = s.Spin;
    if (!frames_.empty()) {
        // Out-of-range frame numbers are clamped to the first or last frame.
        const size_t frame = std::min(static_cast<size_t>(std::max(s.Frame, 0)), frames_.size() - 1);
        keeper::ApplyCorners(p, frames_[frame]);
    }
    ++Emitted;
    if (Emitted >= SpriteCount)
        AllEmitted = 1;
    return 1;
}

int32_t CSimpleSpriteSystemKeeper::UpdateParticle(int32_t, CCollectedParticle2& p, float dt,
                                                  float, float, float) {
    p.Velocity.Y -= Gravity * dt;
    p.Position += p.Velocity * dt;
    p.Angle = WrapParticleAngle(p.Angle + p.Spin * dt);
    // The particle is kept while it is at or above Floor.
    return Floor <= p.Position.Y ? 1 : 0;
}
