/*
 * A one-shot burst of fireballs: the first Update while Emitting fills up to Capacity pool slots
 * at once, and every Update then ages them through Age until their alpha runs out. Starting points
 * lie within StartRadius of Position. Mode 1 aims each fireball across a disc perpendicular to
 * Direction, pushed along it by a varied Spread; any other mode aims it in a random direction.
 * FillBuffers writes the live fireballs as atlas squares, Move shifts the system with them, and
 * blending is additive.
 */
#include "effects/ExplosionParticleSystem.h"

#include "effects/ParticleMath.h"
#include "engine/Vector3.h"

using particles::Cross;
using particles::NormalisedOr;
using particles::Vary;

namespace {

// A random direction from three Signed draws, with kUp as the fallback given to NormalisedOr.
CVector3 RandomUnit() {
    return NormalisedOr(CVector3(particles::Signed(), particles::Signed(), particles::Signed()), kUp);
}
} // namespace

CExplosionParticleSystem::CExplosionParticleSystem(CSharedPtr<CRenderDevice> device,
                                                   int32_t capacity, CSharedPtr<CTexture> texture,
                                                   CSharedPtr<CVertexBuffer> vertexBuffer,
                                                   CSharedPtr<CIndexBuffer> indexBuffer,
                                                   CSharedPtr<CParticleEnvironment> environment,
                                                   const CExplosionParametres& p)
    : CParticleSystem(device, capacity, texture, vertexBuffer, indexBuffer, environment),
      Mode(p.Mode), Velocity(p.Velocity), Direction(NormalisedOr(p.Direction, kUp)),
      StartRadius(p.StartRadius), Colour(p.Colour & 0x00FFFFFFu), Speed(p.Speed),
      SpeedVariation(p.SpeedVariation), Spread(p.Spread), Size(p.Size),
      SizeVariation(p.SizeVariation), Growth(p.Growth), GrowthVariation(p.GrowthVariation),
      GrowthChange(p.GrowthChange), FadeRate(p.FadeRate), FadeVariation(p.FadeVariation),
      BurstCount(p.ParticleCount) {
    Pool.resize(static_cast<size_t>(Capacity));
    Position = p.Position;
    ParticleCount = p.ParticleCount;
    RemainingCount = p.ParticleCount;
    // Two axes across the direction for the disc: the helper vector must not
    // be parallel to the direction.
    float h;
    // A horizontal direction takes (0, 1, 0), a vertical one (1, 1, 0) and any other (X, 1, 0);
    // DiscAxis2 then completes a pair at right angles to each other and to Direction.
    if (Direction.Y == 0.0f)
        h = 0.0f;
    else if (Direction.X == 0.0f && Direction.Z == 0.0f)
        h = 1.0f;
    else
        h = Direction.X;
    DiscAxis1 = NormalisedOr(Cross(Direction, CVector3(h, 1.0f, 0.0f)), kUp);
    DiscAxis2 = NormalisedOr(Cross(DiscAxis1, Direction), kUp);
    AlphaTest = 1;
    SrcBlend = gpu::Blend::SrcAlpha;
    DestBlend = gpu::Blend::One;
}

int32_t CExplosionParticleSystem::Update(float dt) {
    if (Emitting) {
        // The burst is clamped to 0..Capacity: 300 requested with capacity 200 fills 200 slots
        // from slot 0. UsedSlots bounds the later loops, and clearing Emitting keeps it to one
        // burst.
        int32_t count = BurstCount < Capacity ? BurstCount : Capacity;
        if (count < 0)
            count = 0;
        for (int32_t i = 0; i < count; ++i) {
            CVector3 start = Position + RandomUnit() * (RandomFloat() * StartRadius);
            CVector3 flight;
            if (Mode == 1) {
                float r1 = particles::Signed();
                float r2 = particles::Signed();
                flight = NormalisedOr(DiscAxis1 * r1 + DiscAxis2 * r2, kUp) +
                         Direction * Vary(0.0f, Spread);
            } else {
                flight = RandomUnit();
            }
            // Velocity is a drift shared by every fireball, added to its own direction times a
            // varied speed.
            CVector3 v = Velocity + flight * Vary(Speed, SpeedVariation);
            Pool[static_cast<size_t>(i)].Init(Colour, Vary(FadeRate, FadeVariation), start.X,
                                              start.Y, start.Z, v.X, v.Y, v.Z,
                                              Vary(Size, SizeVariation),
                                              Vary(Growth, GrowthVariation), GrowthChange);
        }
        UsedSlots = count;
        Emitting = 0;
    }
    const CParticleEnvironment& env = *Environment;
    // A fireball counts as alive while its alpha stays above zero.
    return Age(Pool, [dt, &env](CFireball& f) {
        f.Update(dt, env);
        return f.Alpha > 0.0f;
    });
}

void CExplosionParticleSystem::FillBuffers(gpu::Vertex** vertexCursor, uint16_t** indexCursor,
                                           int32_t firstVertex, int32_t firstIndex) {
    CParticleSystem::FillBuffers(vertexCursor, indexCursor, firstVertex, firstIndex);
    if (LiveCount <= 0)
        return;
    gpu::Vertex* v = *vertexCursor;
    uint16_t* idx = *indexCursor;
    uint32_t first = static_cast<uint32_t>(firstVertex);
    // Only live slots are written, and the loop stops once FilledCount reaches LiveCount.
    for (int32_t i = 0; i < UsedSlots && FilledCount < LiveCount; ++i) {
        const CFireball& f = Pool[static_cast<size_t>(i)];
        if (!f.Alive)
            continue;
        WriteAtlasSquare(v, idx, first, f.Position, f.Size, f.Angle, f.Frame,
                         particles::AlphaColour(f.Alpha, f.Colour));
        ++FilledCount;
    }
    *vertexCursor = v;
    *indexCursor = idx;
}

void CExplosionParticleSystem::Move(float dx, float dy, float dz) {
    CParticleSystem::Move(dx, dy, dz);
    for (int32_t i = 0; i < UsedSlots; ++i)
        if (Pool[static_cast<size_t>(i)].Alive)
            Pool[static_cast<size_t>(i)].Move(dx, dy, dz);
}
