#pragma once
// The fixed-function state every back end keeps (render states and stage
// states, numbered as the game sets them), and the texture-stage combiner
// reduced to a small key: GL generates a fragment shader from it, our
// rasteriser picks its span routines by it.
#include <cstdint>

#include "platform/gpu/Gpu.h"

namespace gpu {

using RenderStateTable = uint32_t[kRenderStateCount];
using StageStateTable = uint32_t[kStageCount][kStageStateCount];

// The combiner runs the first two stages (the game never enables a third). The key
// holds what decides the generated shader: per stage the colour and alpha operations
// and their arguments (reduced: arguments an operation ignores are dropped, CURRENT
// in stage 0 reads the diffuse colour, a disabled stage ends the chain), the
// texture-coordinate set of each sampling stage, and the alpha-test function.
constexpr uint32_t kCombinerStages = 2;
using CombinerKey = uint64_t;
// One stage of a key. An op of 0 means "stage off" (colour) or "keep the
// current alpha" (alpha); arguments hold the selector in the low three bits
// (kCombinerArgSelect), 0x8 for the complement and 0x10 for the alpha replicated.
constexpr uint32_t kCombinerArgSelect = 0x7;
struct CombinerStage {
    uint32_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    uint32_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint32_t uvSet = 0;
};
// Stage argument bits as the game sets them: a selector in the low bits and
// two modifiers.
constexpr uint32_t kStageArgComplement = 0x10;
constexpr uint32_t kStageArgAlphaReplicate = 0x20;

constexpr bool CombinerStageSamples(const CombinerStage& k) {
    auto texture = [](uint32_t packed) { return (packed & kCombinerArgSelect) == Ta::Texture; };
    // SELECTARG1 reads no second argument, SELECTARG2 no first.
    auto reads = [&](uint32_t op, uint32_t arg1, uint32_t arg2) {
        return (op != Top::SelectArg2 && texture(arg1)) || (op != Top::SelectArg1 && texture(arg2));
    };
    return k.colorOp != 0 && (reads(k.colorOp, k.colorArg1, k.colorArg2) ||
                              (k.alphaOp != 0 && reads(k.alphaOp, k.alphaArg1, k.alphaArg2)));
}

// Packed layout of one stage in the key (27 bits):
//   colour op 3 | colour arg1 5 | colour arg2 5 | alpha op 3 | alpha arg1 5 | alpha arg2 5 | uv set
//   1
// and the alpha-test function above the stages. constexpr, so that a list of
// keys (GL's draw states made ready at the loading) is made by this very rule.
constexpr uint32_t kCombinerStageBits = 27;
constexpr CombinerKey MakeCombinerKey(const StageStateTable& ss, bool alphaTest,
                                      uint32_t alphaFunc) {
    // Operations beyond the seven the game uses behave as MODULATE.
    auto op = [](uint32_t o) { return (o >= Top::Disable && o <= Top::Add) ? o : Top::Modulate; };
    auto arg = [](uint32_t a) {
        return (a & kCombinerArgSelect) | ((a & kStageArgComplement) ? 0x8u : 0u) |
               ((a & kStageArgAlphaReplicate) ? 0x10u : 0u);
    };
    CombinerKey key = 0;
    for (uint32_t s = 0; s < kCombinerStages; ++s) {
        const uint32_t* t = ss[s];
        if (t[Tss::ColorOp] == Top::Disable)
            break; // a disabled stage ends the chain
        CombinerStage k;
        k.colorOp = op(t[Tss::ColorOp]);
        k.colorArg1 = k.colorOp != Top::SelectArg2 ? arg(t[Tss::ColorArg1]) : 0;
        k.colorArg2 = k.colorOp != Top::SelectArg1 ? arg(t[Tss::ColorArg2]) : 0;
        if (t[Tss::AlphaOp] != Top::Disable) {
            k.alphaOp = op(t[Tss::AlphaOp]);
            k.alphaArg1 = k.alphaOp != Top::SelectArg2 ? arg(t[Tss::AlphaArg1]) : 0;
            k.alphaArg2 = k.alphaOp != Top::SelectArg1 ? arg(t[Tss::AlphaArg2]) : 0;
        }
        if (s == 0) {
            // Before the first stage the current colour is the diffuse colour.
            for (uint32_t* a : {&k.colorArg1, &k.colorArg2, &k.alphaArg1, &k.alphaArg2})
                if ((*a & kCombinerArgSelect) == Ta::Current)
                    *a = (*a & ~kCombinerArgSelect) | Ta::Diffuse;
        }
        k.uvSet = (CombinerStageSamples(k) && (t[Tss::TexCoordIndex] & 0xFFFF) != 0) ? 1 : 0;
        const uint32_t packed = k.colorOp | (k.colorArg1 << 3) | (k.colorArg2 << 8) |
                                (k.alphaOp << 13) | (k.alphaArg1 << 16) | (k.alphaArg2 << 21) |
                                (k.uvSet << 26);
        key |= static_cast<CombinerKey>(packed) << (s * kCombinerStageBits);
    }
    const uint32_t func =
        (alphaTest && alphaFunc >= Cmp::Never && alphaFunc < Cmp::Always) ? alphaFunc : 0;
    return key | static_cast<CombinerKey>(func) << (kCombinerStageBits * kCombinerStages);
}
// Whether a stage of the key reads its texture (it needs a bound texture unit).
bool KeyUsesTexture(CombinerKey key, uint32_t stage);
CombinerStage UnpackCombinerStage(CombinerKey key, uint32_t stage);
// The alpha-test function of a key (0 when there is no test).
uint32_t CombinerAlphaFunc(CombinerKey key);

// Whether a fragment of zero alpha leaves its pixel (colour and depth) as it
// was: the alpha test drops it (`alphaRef` as 0..255), or the blend weighs it
// out and no depth is written. The GL back end and the engine's clipper skip
// such texels by this; our span routines skip them only for the states their
// fast paths draw (a narrower answer of the same rule, in SettleSpans).
bool ZeroAlphaLeavesTarget(bool alphaTest, uint32_t alphaFunc, uint32_t alphaRef, bool blend,
                           uint32_t srcBlend, uint32_t destBlend, bool depthWrites);

// Which sources of alpha are full (255) in every fragment of a draw: each
// stage's texture (the caller knows its texels), the vertices' colour and the
// texture factor.
struct AlphaSources {
    bool texture[kCombinerStages] = {false, false};
    bool diffuse = false;
    bool tfactor = false;
};
// Whether every fragment leaves the stages with full alpha: each stage keeps
// the current alpha, selects a full one, or multiplies two full ones; an
// argument complemented or of another kind may be anything. (It and the two
// rules below are inline: the clipper and the damage tracker ask them of
// every draw.)
inline bool StagesAlphaFull(const CombinerStage* stages, uint32_t count, const AlphaSources& full) {
    bool current = full.diffuse; // before the first stage, the vertices' alpha
    // A stage whose colour is off ends the chain.
    for (uint32_t s = 0; s < count && s < kCombinerStages && stages[s].colorOp != 0; ++s) {
        auto isFull = [&](uint32_t arg) {
            switch (arg) { // (a complemented or replicated argument is none of these)
            case Ta::Texture:
                return full.texture[s];
            case Ta::Diffuse:
                return full.diffuse;
            case Ta::TFactor:
                return full.tfactor;
            case Ta::Current:
                return current;
            default:
                return false;
            }
        };
        const CombinerStage& k = stages[s];
        if (k.alphaOp == 0)
            continue; // the stage keeps the current alpha
        if (k.alphaOp == Top::SelectArg1)
            current = isFull(k.alphaArg1);
        else if (k.alphaOp == Top::SelectArg2)
            current = isFull(k.alphaArg2);
        else if (k.alphaOp == Top::Modulate)
            current = isFull(k.alphaArg1) && isFull(k.alphaArg2);
        else
            return false;
    }
    return current;
}
bool StagesAlphaFull(CombinerKey key, const AlphaSources& full);
// The alpha test's half of the rule below: the test passes every fragment
// (GL leaves such a test out of its shader).
inline bool AlphaTestPassesAll(bool alphaFull, uint32_t alphaFunc, uint32_t alphaRef) {
    // Where every fragment's alpha is 255, the tests that 255 passes.
    const bool fullPasses =
        alphaFunc == Cmp::GreaterEqual || (alphaFunc == Cmp::Greater && alphaRef < 255) ||
        (alphaFunc == Cmp::NotEqual && alphaRef != 255) ||
        ((alphaFunc == Cmp::Equal || alphaFunc == Cmp::LessEqual) && alphaRef >= 255);
    return alphaFunc == Cmp::Always || (alphaFull && fullPasses);
}
// Whether a draw writes its pixels' colour without reading what lies below,
// given whether every fragment's alpha is full (`alphaRef` as 0..255): the
// blend reads nothing of the target (none, or a destination weight that is
// zero and a source weight that does not read the target) and the alpha test
// passes every fragment. Depth is the caller's: a depth test that may fail
// reads the target too.
inline bool WritesWithoutReading(bool alphaFull, bool blend, uint32_t srcBlend, uint32_t destBlend,
                                 bool alphaTest, uint32_t alphaFunc, uint32_t alphaRef) {
    const bool srcReadsTarget = !(srcBlend >= Blend::Zero && srcBlend <= Blend::InvSrcAlpha);
    const bool blendReadsNothing =
        !blend || (!srcReadsTarget &&
                   (destBlend == Blend::Zero || (destBlend == Blend::InvSrcAlpha && alphaFull)));
    return blendReadsNothing && (!alphaTest || AlphaTestPassesAll(alphaFull, alphaFunc, alphaRef));
}

} // namespace gpu
