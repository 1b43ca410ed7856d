#pragma once
// The draw states the game's screens draw with on GL, so that a software GL
// (which compiles machine code for each new mix of program, blend, depth and
// sampling at its first draw) can compile them during the loading rather than
// in the frame where a screen first opens.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/StageCombiner.h"

namespace gpu {

struct GlWarmState {
    // The textures a stage samples, by what a software GL compiles apart:
    // power-of-two sides or not, one level or a chain.
    enum Texture : uint8_t { kNone, kPot, kPotMips, kNpotMips, kWideMips, kTextureKinds };
    struct Blend {
        uint32_t src = 0, dst = 0; // both 0: no blending (every channel written)
    };
    struct Depth {
        uint32_t func = 0; // 0: no depth test
        bool write = false;
    };
    struct Stage {
        uint32_t minFilter = 0, magFilter = 0, wrap = 0;
        Texture texture = kNone;
    };
    CombinerKey key;
    Blend blend;
    Depth depth;
    Stage stages[2];
};

// Gathered from walks through every screen (the main menu, its pages, the
// story, the map, levels up to the last with its finale, results, the shop,
// the bonus levels): a state left out is compiled at its first draw, as
// before (the journey test on GL names any such state).
const GlWarmState* GlWarmStates(size_t* count);

} // namespace gpu
