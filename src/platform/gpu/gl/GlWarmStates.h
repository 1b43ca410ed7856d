#pragma once
// The draw states the game's screens draw with on GL, so that a software GL
// (which compiles machine code for each new mix of program, blend, depth and
// sampling at its first draw) can compile them during the loading rather than
// in the frame where a screen first opens.
#include <cstdint>
#include <span>
#include <string>

#include "platform/gpu/StageCombiner.h"

namespace gpu {

struct GlWarmState {
    // The textures a stage samples, by what a software GL compiles apart:
    // power-of-two sides or not, one level or a chain (kWide: a power-of-two
    // width over another height, one level, as the splash pictures and the
    // back buffer the frames are presented from).
    enum Texture : uint8_t { kNone, kPot, kPotMips, kNpotMips, kWideMips, kWide, kTextureKinds };
    struct Blend {
        uint32_t src = 0, dst = 0; // both 0: no blending (every channel written)
        bool operator==(const Blend&) const = default;
    };
    struct Depth {
        uint32_t func = 0; // 0: no depth test
        bool write = false;
        bool operator==(const Depth&) const = default;
    };
    struct Stage {
        uint32_t minFilter = 0, magFilter = 0, wrap = 0;
        Texture texture = kNone;
        bool operator==(const Stage&) const = default;
    };
    CombinerKey key;
    Blend blend;
    Depth depth;
    Stage stages[2];
    bool operator==(const GlWarmState&) const = default;
};

// Gathered from walks through every screen (the main menu, its pages, the
// story, the map, levels up to the last with its finale, results, the shop,
// the bonus levels). A state left out is compiled at its first draw, as
// before; the journey and the bonus levels' flow on GL fail on one they draw.
// Its order is the order they are compiled in: first what the start draws
// before the first screen (the splash, the loading screen: kStartStates rows),
// then the first screen's, then the others.
std::span<const GlWarmState> GlWarmStates();
inline constexpr size_t kStartStates = 2;

// A state as a row of that list, ready to paste into it: its stage set-up by
// the list's name for it, or as the set-up that makes it (GlWarmSetup).
std::string GlWarmStateRow(const GlWarmState& state);
// The stages of a key as the list writes a set-up: Setup({stage 0}, {stage
// 1}, alpha test), each stage's operations and arguments as the game sets them.
std::string GlWarmSetup(CombinerKey key);

} // namespace gpu
