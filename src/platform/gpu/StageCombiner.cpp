/*
 * Reads the per-stage combiner settings and the alpha-test function back out of a packed
 * CombinerKey. Each stage has kStageBits bits, with stage 0 lowest, and the 4-bit function sits
 * above the last stage. ZeroAlphaLeavesTarget tells from alpha-test and blend state whether a
 * fragment of alpha 0 leaves the target unchanged.
 */
#include "platform/gpu/StageCombiner.h"

namespace gpu {
namespace {

constexpr uint32_t kStageBits = kCombinerStageBits;
constexpr uint32_t kAlphaFuncShift = kStageBits * kCombinerStages; // as MakeCombinerKey puts it

using StageKey = CombinerStage;

} // namespace

StageKey UnpackCombinerStage(CombinerKey key, uint32_t stage) {
    uint32_t v = static_cast<uint32_t>(key >> (stage * kStageBits)) & ((1u << kStageBits) - 1);
    StageKey k;
    // Ops take 3 bits and arguments 5: colour at bits 0, 3 and 8, alpha at 13, 16 and 21, and the
    // uv set in bit 26.
    k.colorOp = v & 7;
    k.colorArg1 = (v >> 3) & 31;
    k.colorArg2 = (v >> 8) & 31;
    k.alphaOp = (v >> 13) & 7;
    k.alphaArg1 = (v >> 16) & 31;
    k.alphaArg2 = (v >> 21) & 31;
    k.uvSet = (v >> 26) & 1;
    return k;
}

uint32_t CombinerAlphaFunc(CombinerKey key) {
    return static_cast<uint32_t>(key >> kAlphaFuncShift) & 0xF;
}

bool ZeroAlphaLeavesTarget(bool alphaTest, uint32_t func, uint32_t ref, bool blend,
                           uint32_t srcBlend, uint32_t destBlend, bool depthWrites) {
    // Alpha 0 fails Greater and Never for any reference, and the other functions only for the
    // references named, e.g. GreaterEqual with ref 1.
    const bool dropped =
        alphaTest && ((func == Cmp::Greater) || (func == Cmp::GreaterEqual && ref > 0) ||
                      (func == Cmp::NotEqual && ref == 0) || (func == Cmp::Equal && ref != 0) ||
                      func == Cmp::Never || (func == Cmp::Less && ref == 0));
    // Source times 0 plus destination times 1 returns the destination, unless depth is written.
    const bool blendsAway = blend && srcBlend == Blend::SrcAlpha &&
                            (destBlend == Blend::InvSrcAlpha || destBlend == Blend::One) &&
                            !depthWrites;
    return dropped || blendsAway;
}

bool StagesAlphaFull(CombinerKey key, const AlphaSources& full) {
    CombinerStage stages[kCombinerStages];
    for (uint32_t s = 0; s < kCombinerStages; ++s)
        stages[s] = UnpackCombinerStage(key, s);
    return StagesAlphaFull(stages, kCombinerStages, full);
}

bool KeyUsesTexture(CombinerKey key, uint32_t stage) {
    // A stage past the key's stages samples nothing.
    if (stage >= kCombinerStages)
        return false;
    return CombinerStageSamples(UnpackCombinerStage(key, stage));
}

} // namespace gpu
