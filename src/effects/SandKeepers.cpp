/*
 * Four particle keepers drive sand and dust effects, and each one supplies a per-frame emit count,
 * sets up new particles and steps live ones. UpdateParticle returns 0 once a particle has faded
 * out or fallen away. CSandKeeper throws a burst of grains outward that fall under gravity and are
 * clipped as they sink into a floor. CDustTrackKeeper counts the live grains of another collection
 * system in SetOrigin and then spawns dust at randomly picked live grains, so its SetOrigin has to
 * run before GetEmitCount and InitParticle. CDuneSandFlyOut launches grains from surface peaks or
 * column 0 and moves each through a free, on-path and thrown-off state, while CDuneDustKeeper
 * slides dust down descending surface columns. Both dune keepers read raw box and surface
 * pointers, which Detach clears, plus the shared sandbox's level, running flag and display
 * profile.
 */
#include "effects/SandKeepers.h"

#include <algorithm>
#include <cmath>

#include "effects/Collection2ParticleSystem.h"
#include "effects/KeeperMath.h"
#include "effects/Particles.h"
#include "effects/Sandbox.h"
#include "engine/Constants.h"

namespace {

// Mean levels at or below this count as an empty box.
constexpr double kEmptyLevel = 0.000001;

// A cell of the 4 x 4 atlas picked by column and row (two draws): a + 4b.
int32_t DrawAtlasCell() {
    // The column and row are drawn separately, so a = 2 and b = 3 give cell 14, which callers
    // split back into 14 % 4 = 2 and 14 / 4 = 3 for ApplyAtlasCell.
    const int32_t a = keeper::PickIndex(RandomFloat(), 4);
    const int32_t b = keeper::PickIndex(RandomFloat(), 4);
    return a + 4 * b;
}

// The sand height under surface column c at fraction f.
float SurfaceY(const std::vector<CVector3>& surface, int c, float f) {
    // Blends linearly between column c and c + 1, so the caller must keep c + 1 inside the
    // surface. With heights 10 and 20 and f = 0.25, this gives 12.5.
    return surface[static_cast<size_t>(c)].Y * (1.0f - f) +
           surface[static_cast<size_t>(c) + 1].Y * f;
}

} // namespace

// ---------------------------------------------------------------- CSandKeeper

int32_t CSandKeeper::GetEmitCount(float dt) {
    // Until the burst is finished, every remaining burst grain is returned at once, so BurstCount
    // 50 with 20 already started gives 30. When none are left, the flag is set and the same call
    // falls through to rate-based emission.
    if (!BurstDone) {
        const int32_t left = BurstCount - Started;
        if (left > 0)
            return left;
        BurstDone = 1;
    }
    // The negated comparisons also reject a NaN rate or dt.
    if (!(Rate > 0.0f) || !(dt > 0.0f))
        return 0;
    // The accumulator grows by dt * Rate each call, so low rates still add up over several frames
    // before TakeWhole turns them into a count.
    Accumulator += dt * Rate;
    return keeper::TakeWhole(Accumulator);
}

int32_t CSandKeeper::InitParticle(int32_t, CCollectedParticle2& p, float, float, float) {
    // Draws one of PictureCells squared atlas cells and splits it into a column and a row. With
    // PictureCells 3, cell 7 becomes column 1, row 2.
    const int32_t cell = keeper::PickIndex(RandomFloat(), PictureCells * PictureCells);
    p.Init(Colour, X, Y, Z, cell, 1.0f, Width, Height, 0.0f);
    keeper::ApplyAtlasCell(p, cell % PictureCells, cell / PictureCells, PictureCells);
    // The direction is a uniform angle and the speed is Speed plus or minus SpeedSpread. A speed
    // draw of 0.75 gives Speed + 0.5 * SpeedSpread.
    const float a = RandomFloat() * kTwoPi;
    const float s = (RandomFloat() - 0.5f) * 2.0f * SpeedSpread + Speed;
    p.Velocity = {std::cos(a) * s, std::sin(a) * s, 0.0f};
    // Ends the burst here as well, so the next GetEmitCount goes straight to rate emission.
    ++Started;
    if (Started >= BurstCount)
        BurstDone = 1;
    return 1;
}

int32_t CSandKeeper::UpdateParticle(int32_t, CCollectedParticle2& p, float dt, float, float,
                                    float) {
    // Gravity changes velocity before the move, but the fall-speed clamp applies after it, so the
    // clamp only takes effect from the next step on.
    p.Velocity.Y -= Gravity * dt;
    p.Position += p.Velocity * dt;
    if (p.Velocity.Y < -FallSpeedLimit)
        p.Velocity.Y = -FallSpeedLimit;
    const float top = p.Position.Y + p.Height / 2.0f;
    const float bottom = p.Position.Y - p.Height / 2.0f;
    // A grain entirely below the floor is dropped, one entirely above it is drawn whole, and one
    // straddling the floor is clipped.
    if (Floor > top)
        return 0;
    if (Floor <= bottom)
        return 1;
    // Sinking into the floor: draw only the part above it.
    const float f = (top - Floor) / p.Height;
    // The bottom V coordinates move to 0.25 * f past the top ones, and the bottom corner T values
    // become 0.5 - f, so f = 0.25 puts the drawn bottom edge at T 0.25.
    p.Uv[2].V = p.Uv[1].V + 0.25f * f;
    p.Uv[3].V = p.Uv[0].V + 0.25f * f;
    p.Corners[2].T = 0.5f - f;
    p.Corners[3].T = 0.5f - f;
    return 1;
}

// ----------------------------------------------------------- CDustTrackKeeper

CDustTrackKeeper::CDustTrackKeeper(const CSandKeeper& source,
                                   CSharedPtr<CParticleSystem> sourceSystem)
    : Tracked(sourceSystem), Colour(source.Colour), PictureCells(source.PictureCells),
      Speed(source.Speed), SpeedSpread(source.SpeedSpread), Size(source.Width),
      SizeSpread(0.25f * source.Width), Growth(0.25f * source.Width), GrowthSpread(0.25f * Growth),
      Floor(source.Floor), FloorOffset(-0.15f * source.Width) {}

// Resets LiveGrains before the cast, so a source that is not a collection system leaves zero
// grains and emits nothing. Returns 1 while the tracked system is still emitting or has any grain
// alive, and 0 otherwise.
int32_t CDustTrackKeeper::SetOrigin(float x, float y, float z, float) {
    StoreOrigin(x, y, z);
    LiveGrains = 0;
    auto* system = dynamic_cast<CCollection2ParticleSystem*>(Tracked.Get());
    if (!system)
        return 0;
    // Scans only the used slots: a negative UsedSlots counts as 0, and a value beyond the pool is
    // cut to the pool size.
    const size_t used =
        std::min(static_cast<size_t>(std::max(system->UsedSlots, 0)), system->Pool.size());
    for (size_t i = 0; i < used; ++i)
        if (system->Pool[i].Alive)
            ++LiveGrains;
    return (system->Emitting || LiveGrains > 0) ? 1 : 0;
}

int32_t CDustTrackKeeper::GetEmitCount(float dt) {
    if (!(dt > 0.0f) || LiveGrains <= 0)
        return 0;
    // The rate is per live grain. With dt 0.1, Rate 2 and 12 grains, v = 2.4, which gives 2 puffs
    // plus a third when the random draw falls below 0.4.
    const float v = dt * Rate * static_cast<float>(LiveGrains);
    // Rejects NaN, negative and very large values before the integer conversion.
    if (!(v >= 0.0f) || v > 1.0e6f)
        return 0;
    const float whole = std::floor(v);
    int32_t n = static_cast<int32_t>(whole);
    if (v - whole > RandomFloat())
        ++n;
    return n;
}

int32_t CDustTrackKeeper::InitParticle(int32_t, CCollectedParticle2& p, float, float, float) {
    auto* system = dynamic_cast<CCollection2ParticleSystem*>(Tracked.Get());
    if (!system || LiveGrains <= 0)
        return 1;
    // Finds the j-th live grain with the same scan that SetOrigin uses. If fewer grains are alive
    // now than were counted, the search ends empty and p is left untouched.
    const int32_t j = keeper::PickIndex(RandomFloat(), LiveGrains);
    const CCollectedParticle2* grain = nullptr;
    const size_t used =
        std::min(static_cast<size_t>(std::max(system->UsedSlots, 0)), system->Pool.size());
    int32_t seen = 0;
    for (size_t i = 0; i < used && !grain; ++i) {
        if (!system->Pool[i].Alive)
            continue;
        if (seen == j)
            grain = &system->Pool[i];
        ++seen;
    }
    if (!grain)
        return 1;
    // Copies the grain's position and velocity, so each puff starts at the grain and carries its
    // motion.
    const CVector3 position = grain->Position;
    const CVector3 grainVelocity = grain->Velocity;

    const int32_t a = keeper::PickIndex(RandomFloat(), PictureCells);
    const int32_t b = keeper::PickIndex(RandomFloat(), PictureCells);
    // One varied size serves for both width and height, so every puff is square.
    const float size = keeper::Vary(Size, SizeSpread);
    const float angle = RandomFloat() * 1024.0f;
    p.Init(Colour, position.X, position.Y, position.Z, a + PictureCells * b, 0.0f, size, size,
           angle);
    keeper::ApplyAtlasCell(p, a, b, PictureCells);
    const float dir = RandomFloat() * kTwoPi;
    const float s = keeper::Vary(Speed, SpeedSpread);
    p.Velocity = {std::cos(dir) * s + grainVelocity.X, std::sin(dir) * s + grainVelocity.Y,
                  grainVelocity.Z};
    p.FadeRate = -FadeInRate;
    // User0 holds this puff's growth rate, which UpdateParticle damps and adds to its size.
    p.User0 = keeper::Vary(Growth, GrowthSpread);
    // The spin direction is a coin flip, and the magnitude is Spin plus or minus SpinSpread.
    const float sign = RandomFloat() < 0.5f ? -1.0f : 1.0f;
    p.Spin = sign * Spin + (2.0f * RandomFloat() - 1.0f) * SpinSpread;
    return 1;
}

int32_t CDustTrackKeeper::UpdateParticle(int32_t, CCollectedParticle2& p, float dt, float, float,
                                         float) {
    if (dt == 0.0f)
        return 1;
    // Fade returning false drops the puff. The lambda draws a varied fade-out rate only when Fade
    // calls it.
    if (!keeper::Fade(p, dt, [this] { return keeper::Vary(FadeOutRate, FadeOutSpread); }))
        return 0;
    // Each velocity component shrinks by Damping * dt of itself, so v = 4 with Damping 2 and dt
    // 0.1 becomes 3.2. When the step would reach or pass zero, the component is set to 0 instead
    // of reversing.
    float* components[3] = {&p.Velocity.X, &p.Velocity.Y, &p.Velocity.Z};
    for (float* v : components) {
        const float d = Damping * dt * *v;
        if (std::fabs(*v) > std::fabs(d))
            *v -= d;
        else
            *v = 0.0f;
    }
    p.Position += p.Velocity * dt;
    // FloorOffset is -0.15 * Width, so puffs may sink slightly below the floor before their bottom
    // edge is held there.
    const float lowest = Floor + FloorOffset;
    if (p.Position.Y - p.Height / 2.0f < lowest)
        p.Position.Y = lowest + p.Height / 2.0f;
    p.Angle = WrapParticleAngle(p.Angle + p.Spin * dt);
    float& growth = p.User0;
    // Growth decays the same way as velocity, and both width and height grow by the remaining
    // growth * dt.
    const float d = growth * dt * GrowthDamping;
    growth = std::fabs(growth) > std::fabs(d) ? growth - d : 0.0f;
    p.Width += growth * dt;
    p.Height += growth * dt;
    return 1;
}

// ------------------------------------------------------------ CDuneSandFlyOut

CDuneSandFlyOut::CDuneSandFlyOut() {
    // Both per-particle arrays start with room for 128 slots, and Touch grows them whenever an
    // index goes beyond that.
    onPath_.reserve(128);
    pathTimes_.assign(128, 0.0f);
}

CDuneSandFlyOut::~CDuneSandFlyOut() = default;

// Rebuilds the keeper's own Path: the first key supplies both start and end, and each later key
// adds only its End, chained from the previous end. An empty path leaves Path as it was. The box
// and surface pointers are kept raw, so they must stay valid until Detach.
void CDuneSandFlyOut::Setup(CSharedPtr<CSandbox> sandbox, const CDuneBox* box,
                            const CSplinePath& path, const std::vector<CVector3>* surface,
                            float inGravity, float outGravity, float pathSpeed, float setupValue) {
    Sandbox = sandbox;
    box_ = box;
    surface_ = surface;
    if (path.GetKeyCount() > 0) {
        const CSplineKey& first = path.GetKey(0);
        Path.SetSingleKey(first.Start[0], first.Start[1], first.Start[2], first.End[0],
                          first.End[1], first.End[2], path.GetDuration(0));
        for (size_t k = 1; k < path.GetKeyCount(); ++k) {
            const CSplineKey& key = path.GetKey(k);
            Path.AddKeyFromLast(key.End[0], key.End[1], key.End[2], path.GetDuration(k));
        }
    }
    InGravity = inGravity;
    OutGravity = outGravity;
    PathSpeed = pathSpeed;
    SetupValue = setupValue;
}

// Clearing the pointers makes GetEmitCount return 0 and UpdateParticle return 0 for every
// particle.
void CDuneSandFlyOut::Detach() {
    Enabled = 0;
    box_ = nullptr;
    surface_ = nullptr;
}

// Returns 0 for indexes that have never been touched. Otherwise it returns the stored state: 0
// free, 1 on the path, 2 thrown off.
int32_t CDuneSandFlyOut::PathState(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= onPath_.size())
        return 0;
    return onPath_[static_cast<size_t>(index)];
}

// Grows both arrays together so that index is valid in each, and new entries start at zero.
void CDuneSandFlyOut::Touch(size_t index) {
    if (onPath_.size() <= index)
        onPath_.resize(index + 1, 0);
    if (pathTimes_.size() <= index)
        pathTimes_.resize(index + 1, 0.0f);
}

namespace {
// A peak is strictly higher than its left neighbour and not lower than its right, so for heights
// 1, 3, 3, 2 only index 1 qualifies. This needs 1 <= i < size - 1.
bool IsPeak(const std::vector<CVector3>& s, size_t i) {
    return s[i].Y > s[i - 1].Y && s[i + 1].Y <= s[i].Y;
}
} // namespace

int32_t CDuneSandFlyOut::SetOrigin(float x, float y, float z, float) {
    StoreOrigin(x, y, z);
    // Peaks are counted once per SetOrigin, and InitParticle scans again to find the chosen one.
    Peaks = 0;
    if (surface_) {
        const std::vector<CVector3>& s = *surface_;
        for (size_t i = 1; i + 1 < s.size(); ++i)
            if (IsPeak(s, i))
                ++Peaks;
    }
    return 1;
}

int32_t CDuneSandFlyOut::GetEmitCount(float dt) {
    // The pending counts are cleared first, so an early return leaves none over from the last
    // frame.
    PeakPending = 0;
    PathPending = 0;
    // Writing the test as a negation also treats a NaN mean level as empty.
    if (!Enabled || !surface_ || !box_ || Sandbox.IsNull() || !(Sandbox->MeanLevel > kEmptyLevel))
        return 0;
    if (!(dt > 0.0f))
        return 0;
    PeakAccumulator += PeakRate * dt;
    PeakPending = keeper::TakeWhole(PeakAccumulator);
    // The peak accumulator is drained even when there are no peaks, so emissions do not pile up
    // and burst out once a peak appears.
    if (Peaks < 1)
        PeakPending = 0;
    // Path emissions only build up while the sandbox runs.
    if (Sandbox->Running) {
        PathAccumulator += PathRate * dt;
        PathPending = keeper::TakeWhole(PathAccumulator);
    }
    return PeakPending + PathPending;
}

int32_t CDuneSandFlyOut::InitParticle(int32_t index, CCollectedParticle2& p, float, float, float) {
    if (index < 0 || !surface_ || surface_->empty())
        return 1;
    const std::vector<CVector3>& s = *surface_;
    const CVector3* start = nullptr;
    CVector3 velocity;
    // Pending peak emissions are used first. When the chosen peak cannot be found, because the
    // surface changed since SetOrigin, the grain falls back to column 0.
    if (PeakPending >= 1) {
        const int32_t k = keeper::PickIndex(RandomFloat(), Peaks);
        int32_t seen = 0;
        for (size_t i = 1; i + 1 < s.size() && !start; ++i) {
            if (!IsPeak(s, i))
                continue;
            if (seen == k)
                start = &s[i];
            ++seen;
        }
        --PeakPending;
        if (start) {
            const int32_t cell = DrawAtlasCell();
            p.Init(Colour, start->X, start->Y, start->Z, cell, 0.0f, Width, Height,
                   RandomFloat() * 1024.0f);
            keeper::ApplyAtlasCell(p, cell % 4, cell / 4);
            // A peak grain flies left at 0.7 to 0.9 of PathSpeed, with a vertical part within 0.1
            // of PathSpeed either way, for draws between 0 and 1.
            velocity = {-(0.9f - 0.2f * RandomFloat()) * PathSpeed,
                        (0.1f - 0.2f * RandomFloat()) * PathSpeed, 0.0f};
        }
    }
    if (!start) {
        // Out of column 0, where the sand gathers, up towards the path.
        if (PathPending > 0)
            --PathPending;
        start = &s[0];
        const int32_t cell = DrawAtlasCell();
        p.Init(Colour, start->X, start->Y, start->Z, cell, 0.0f, Width, Height,
               RandomFloat() * 1024.0f);
        keeper::ApplyAtlasCell(p, cell % 4, cell / 4);
        // A column-0 grain goes straight up at PathSpeed, with no horizontal speed.
        velocity = {0.0f, PathSpeed, 0.0f};
    }
    p.Velocity = velocity;
    p.FadeRate = -FadeInRate;
    // A reused slot starts in the free state with its path clock at zero.
    const size_t i = static_cast<size_t>(index);
    Touch(i);
    onPath_[i] = 0;
    pathTimes_[i] = 0.0f;
    return 1;
}

int32_t CDuneSandFlyOut::UpdateParticle(int32_t index, CCollectedParticle2& p, float dt, float,
                                        float, float) {
    if (!box_ || !surface_ || index < 0)
        return 0;
    if (dt == 0.0f)
        return 1;
    const size_t i = static_cast<size_t>(index);
    Touch(i);
    int32_t& state = onPath_[i];
    float& pathTime = pathTimes_[i];
    const CDuneBox& box = *box_;
    // Path points are offsets from the box corner.
    const CVector3 origin{box.X, box.Y, box.Z};

    // On-path and thrown grains fade out at PathFadeOutRate, and free grains at FreeFadeOutRate.
    if (!keeper::Fade(p, dt, [&] { return state ? PathFadeOutRate : FreeFadeOutRate; }))
        return 0;

    if (state == 1) {
        // Following the path; at its end the grain is thrown off it.
        pathTime += dt;
        // Once the clock passes the path's total time, it is clamped there and the grain switches
        // to state 2. It is still placed at the path's end this step, and gets a leftward speed of
        // 0.25 to 0.75 PathSpeed.
        const float total = Path.GetTotal();
        if (pathTime > total) {
            pathTime = total;
            state = 2;
            p.Velocity = {-(0.75f - 0.5f * RandomFloat()) * PathSpeed,
                          (0.25f - 0.5f * RandomFloat()) * PathSpeed, p.Velocity.Z};
        }
        float point[3];
        Path.GetPoint(point, pathTime);
        p.Position = origin + CVector3{point[0], point[1], point[2]};
    } else if (state == 2) {
        // Thrown grains fly ballistically under OutGravity and ignore the surface.
        p.Velocity.Y -= OutGravity * dt;
        p.Position += p.Velocity * dt;
    } else {
        const bool running = !Sandbox.IsNull() && Sandbox->Running;
        // A free grain right of box.X only drifts. Otherwise it falls under InGravity while the
        // sandbox is stopped, or rises at PathSpeed while it runs and snaps onto the path start
        // when it reaches box.Y.
        if (p.Position.X > box.X) {
            p.Position += p.Velocity * dt;
        } else if (!running) {
            p.Velocity.Y -= InGravity * dt;
            p.Position += p.Velocity * dt;
        } else {
            p.Velocity.Y = PathSpeed;
            p.Position += p.Velocity * dt;
            if (p.Position.Y >= box.Y) {
                state = 1;
                pathTime = 0.0f;
                float point[3];
                Path.GetPoint(point, 0.0f);
                p.Position = origin + CVector3{point[0], point[1], point[2]};
            }
        }
        const std::vector<CVector3>& s = *surface_;
        // Only grains still free collide with the sand: X is held at the box's left edge, and Y
        // below the box bottom is lifted to it.
        if (state == 0 && s.size() >= 2) {
            if (p.Position.X < box.X)
                p.Position.X = box.X;
            int c;
            float f;
            // DuneColumnAt fills in the column c and fraction f that SurfaceY interpolates
            // between.
            DuneColumnAt(box, static_cast<int>(s.size()), p.Position.X, &c, &f);
            const float sand = SurfaceY(s, c, f);
            const float bottom = box.Y - box.Height;
            bool lifted = false;
            if (p.Position.Y < bottom) {
                p.Position.Y = bottom;
                lifted = true;
            }
            // A grain on or under the sand, or lifted off the bottom, loses its horizontal speed
            // and fades at SettleFadeRate. A grain above the sand with no horizontal speed, like
            // one launched straight up from column 0, is pushed left.
            if (p.Position.Y <= sand || lifted) {
                p.Velocity.X = 0.0f;
                p.FadeRate = SettleFadeRate;
            } else if (p.Velocity.X == 0.0f) {
                p.Velocity.X = -(0.9f - 0.2f * RandomFloat()) * PathSpeed;
            }
        }
    }
    p.Angle = WrapParticleAngle(p.Angle + p.Spin * dt);
    return 1;
}

// ------------------------------------------------------------ CDuneDustKeeper

CDuneDustKeeper::~CDuneDustKeeper() = default;

void CDuneDustKeeper::Setup(CSharedPtr<CSandbox> sandbox, const CDuneBox* box,
                            const std::vector<CVector3>* surface, float speed, float speedSpread,
                            float spin, float spinSpread) {
    Sandbox = sandbox;
    box_ = box;
    surface_ = surface;
    Speed = speed;
    SpeedSpread = speedSpread;
    Spin = spin;
    SpinSpread = spinSpread;
    // Braking is set to the launch speed.
    Braking = speed;
}

void CDuneDustKeeper::Detach() {
    Enabled = 0;
    box_ = nullptr;
    surface_ = nullptr;
}

// Column c is a source when the surface does not rise from c to c + 1 and the displayed profile at
// c is above 0.001. The caller must keep surface_ non-null and c + 1 inside it.
bool CDuneDustKeeper::IsSource(size_t c) const {
    const std::vector<CVector3>& s = *surface_;
    if (s[c + 1].Y > s[c].Y)
        return false;
    if (Sandbox.IsNull() || c >= Sandbox->DisplayProfile.size())
        return false;
    return Sandbox->DisplayProfile[c] > 0.001;
}

int32_t CDuneDustKeeper::SetOrigin(float x, float y, float z, float) {
    StoreOrigin(x, y, z);
    Sources = 0;
    if (surface_) {
        for (size_t c = 0; c + 1 < surface_->size(); ++c)
            if (IsSource(c))
                ++Sources;
    }
    return 1;
}

int32_t CDuneDustKeeper::GetEmitCount(float dt) {
    if (!Enabled || !surface_ || !box_ || Sandbox.IsNull() || !(Sandbox->MeanLevel > kEmptyLevel))
        return 0;
    if (surface_->size() < 2 || !(dt > 0.0f))
        return 0;
    // The rate is scaled by the share of segments that are sources. With Rate 10, dt 0.1, 3
    // sources and 7 surface points (6 segments), this adds 0.5.
    Accumulator +=
        Rate * dt * static_cast<float>(Sources) / static_cast<float>(surface_->size() - 1);
    const int32_t n = keeper::TakeWhole(Accumulator);
    // The accumulator is still drained when there are no sources, so nothing builds up.
    return Sources < 1 ? 0 : n;
}

int32_t CDuneDustKeeper::InitParticle(int32_t, CCollectedParticle2& p, float, float, float) {
    if (!surface_ || Sources < 1)
        return 1;
    const std::vector<CVector3>& s = *surface_;
    const int32_t k = keeper::PickIndex(RandomFloat(), Sources);
    int32_t column = -1;
    int32_t seen = 0;
    for (size_t c = 0; c + 1 < s.size() && column < 0; ++c) {
        if (!IsSource(c))
            continue;
        if (seen == k)
            column = static_cast<int32_t>(c);
        ++seen;
    }
    if (column < 0)
        return 1;
    const CVector3& a = s[static_cast<size_t>(column)];
    const CVector3& b = s[static_cast<size_t>(column) + 1];
    // The start point is a random point along the chosen segment, raised by 1 in Z.
    const float t = RandomFloat();
    const CVector3 start{a.X * (1.0f - t) + b.X * t, a.Y * (1.0f - t) + b.Y * t,
                         a.Z * (1.0f - t) + b.Z * t + 1.0f};
    const int32_t cellA = keeper::PickIndex(RandomFloat(), 4);
    const int32_t cellB = keeper::PickIndex(RandomFloat(), 4);
    const float size = keeper::Vary(Size, SizeSpread);
    const float angle = RandomFloat() * 1024.0f;
    p.Init(Colour, start.X, start.Y, start.Z, cellA + 4 * cellB, 0.0f, size, size, angle);
    keeper::ApplyAtlasCell(p, cellA, cellB);
    // Dust always heads left at Speed, give or take SpeedSpread.
    p.Velocity = {(2.0f * RandomFloat() - 1.0f) * SpeedSpread - Speed, 0.0f, 0.0f};
    p.FadeRate = -FadeInRate;
    const float sign = RandomFloat() >= 0.5f ? 1.0f : -1.0f;
    p.Spin = sign * Spin + (2.0f * RandomFloat() - 1.0f) * SpinSpread;
    return 1;
}

int32_t CDuneDustKeeper::UpdateParticle(int32_t, CCollectedParticle2& p, float dt, float, float,
                                        float) {
    if (!box_ || !surface_)
        return 0;
    if (dt == 0.0f)
        return 1;
    if (!keeper::Fade(p, dt, [this] { return keeper::Vary(FadeOutRate, FadeOutSpread); }))
        return 0;
    const CDuneBox& box = *box_;
    const std::vector<CVector3>& s = *surface_;
    p.Position += p.Velocity * dt;
    // Dust reaching the left wall is held there and switches to WallFadeRate.
    if (p.Position.X <= box.X) {
        p.Position.X = box.X;
        p.FadeRate = WallFadeRate;
    }
    if (s.size() >= 2) {
        int c;
        float f;
        DuneColumnAt(box, static_cast<int>(s.size()), p.Position.X, &c, &f);
        // Y follows the surface exactly, so dust rides the profile.
        p.Position.Y = SurfaceY(s, c, f);
        // On a rising column, braking adds positive X speed but stops at zero, so dust slows down
        // and never turns back.
        if (s[static_cast<size_t>(c)].Y < s[static_cast<size_t>(c) + 1].Y) {
            p.Velocity.X += Braking * dt;
            if (p.Velocity.X > 0.0f)
                p.Velocity.X = 0.0f;
        }
        const std::vector<double>* shown = Sandbox.IsNull() ? nullptr : &Sandbox->DisplayProfile;
        const size_t cc = static_cast<size_t>(c);
        // A column counts as bare when there is no profile, when c + 1 is outside it, or when both
        // of its ends show no sand. Bare columns make the dust fade like at the wall.
        const bool bare =
            !shown || cc + 1 >= shown->size() || ((*shown)[cc] <= 0.0 && (*shown)[cc + 1] <= 0.0);
        if (bare)
            p.FadeRate = WallFadeRate;
    }
    p.Angle = WrapParticleAngle(p.Angle + p.Spin * dt);
    return 1;
}
