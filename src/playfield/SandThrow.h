#pragma once
// How the board throws sand where tokens go and where a piece breaks: the
// grains' burst and the dust trail behind it.
#include <cstdint>

namespace sandthrow {

// Where the grains stop when there is no sand box to fall into.
constexpr float kFloorWithoutBox = -440.0f;
constexpr int32_t kSandParticles = 40;
constexpr int32_t kDustParticles = 200;
// The dust trail: where its system stands (its puffs follow the grains), how
// fast the puffs leave their grain, how long the system may emit and how
// strongly it shows.
constexpr float kDustOrigin[3] = {-400.0f, 0.0f, 1.0f};
constexpr float kDustSpeed = 2.0f;
constexpr float kDustEmissionTime = 100.0f;
constexpr float kDustAlpha = 0.5f;
// Drawn alpha-blended.
constexpr int32_t kAlphaBlend = 2;

} // namespace sandthrow
