/*
 * Holds a fixed list of GL draw states, each a combiner key, a blend, a depth mode and the
 * sampling and texture kind of up to two stages, which GlWarmStates hands out whole. The keys are
 * built at compile time by Setup through MakeCombinerKey, the same call the device uses, so they
 * stay equal to the device's keys. GlWarmSetup and GlWarmStateRow work the other way: they print a
 * key or a state as source text in the form of this file's rows. Each value is printed under the
 * name it has in the tables below, or as a number when no name matches, so a printed state can be
 * pasted into kStates.
 */
#include "platform/gpu/gl/GlWarmStates.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <iterator>
#include <utility>

namespace gpu {
namespace {

// A stage as the game sets it: its colour and alpha operations with their
// arguments; it reads its own set of texture coordinates unless `coords` says.
constexpr uint32_t kOwnCoords = ~0u;
// The defaults describe an unused stage: both ops Disable, zero arguments, and the stage's own
// coordinate set.
struct StageOps {
    uint32_t colorOp = Top::Disable, colorArg1 = 0, colorArg2 = 0;
    uint32_t alphaOp = Top::Disable, alphaArg1 = 0, alphaArg2 = 0;
    uint32_t coords = kOwnCoords;
};
// The key the device makes of these stages under the alpha test `alphaFunc`
// (0: none), by the device's own rule: a change of the key's layout changes
// these keys with it.
constexpr CombinerKey Setup(StageOps first, StageOps second = {}, uint32_t alphaFunc = 0) {
    // The table starts zero-filled, so every stage state Setup does not write stays 0 in the key.
    // An omitted second stage is the default StageOps, with both ops Disable.
    StageStateTable ss{};
    const StageOps stages[kCombinerStages] = {first, second};
    for (uint32_t s = 0; s < kCombinerStages; ++s) {
        const StageOps& o = stages[s];
        // The entries are state and value pairs, which is why the loop steps by two. Each value
        // lands in ss[stage][state].
        const uint32_t set[] = {Tss::ColorOp,   o.colorOp,   Tss::ColorArg1, o.colorArg1,
                                Tss::ColorArg2, o.colorArg2, Tss::AlphaOp,   o.alphaOp,
                                Tss::AlphaArg1, o.alphaArg1, Tss::AlphaArg2, o.alphaArg2};
        for (size_t i = 0; i < std::size(set); i += 2)
            ss[s][set[i]] = set[i + 1];
        // By default stage 0 reads coordinate set 0 and stage 1 reads set 1. GlWarmSetup prints a
        // set only when it differs from this default.
        ss[s][Tss::TexCoordIndex] = o.coords == kOwnCoords ? s : o.coords;
    }
    return MakeCombinerKey(ss, alphaFunc != 0, alphaFunc);
}

// The game's stage set-ups (as GlWarmSetup writes them): a texture times the
// vertices' colour, plain and alpha-tested (sprites, texts, quads); a
// picture through a mask (the backdrops' dust and rays, the white dust); the
// light under the pointer on the caps; the caps' chain.
// clang-format off
constexpr CombinerKey kTextured = Setup({Top::Modulate, Ta::Texture, Ta::Diffuse, Top::Modulate, Ta::Texture, Ta::Diffuse});
// The same stage as kTextured with the alpha test set to Greater. The second stage is empty, and
// the test must be passed as Setup's third argument.
constexpr CombinerKey kTexturedTested = Setup({Top::Modulate, Ta::Texture, Ta::Diffuse, Top::Modulate, Ta::Texture, Ta::Diffuse}, {}, Cmp::Greater);
// Stage 0 passes its texture's colour and alpha through. Stage 1 multiplies both by its own
// texture, so the second texture masks the first.
constexpr CombinerKey kMasked = Setup({Top::SelectArg1, Ta::Texture, Ta::Diffuse, Top::SelectArg1, Ta::Texture, Ta::Diffuse}, {Top::Modulate, Ta::Texture, Ta::Current, Top::Modulate, Ta::Texture, Ta::Current}, Cmp::Greater);
constexpr CombinerKey kMaskedUntested = Setup({Top::SelectArg1, Ta::Texture, Ta::Diffuse, Top::SelectArg1, Ta::Texture, Ta::Diffuse}, {Top::Modulate, Ta::Texture, Ta::Current, Top::Modulate, Ta::Texture, Ta::Current});
// Colour comes from the vertices and alpha from the first texture, and both are then multiplied by
// the second texture.
constexpr CombinerKey kMaskedWhite = Setup({Top::SelectArg2, Ta::Diffuse, Ta::Diffuse, Top::SelectArg1, Ta::Texture, Ta::Diffuse}, {Top::Modulate, Ta::Texture, Ta::Current, Top::Modulate, Ta::Texture, Ta::Current}, Cmp::Greater);
// Stage 1 multiplies the colour by its texture but takes alpha from the vertices, discarding the
// texture's alpha. The row below pairs it with additive blending.
constexpr CombinerKey kCursorLight = Setup({Top::SelectArg1, Ta::Texture, Ta::Diffuse, Top::SelectArg1, Ta::Texture, Ta::Diffuse}, {Top::Modulate, Ta::Texture, Ta::Current, Top::SelectArg2, Ta::Diffuse, Ta::Current}, Cmp::Greater);
// Stage 0 takes colour from its texture and alpha from the vertices. Stage 1 multiplies the colour
// by the vertex colour and the alpha by its own texture.
constexpr CombinerKey kChain = Setup({Top::SelectArg1, Ta::Texture, Ta::Diffuse, Top::SelectArg1, Ta::Diffuse, Ta::Diffuse}, {Top::Modulate, Ta::Diffuse, Ta::Current, Top::Modulate, Ta::Texture, Ta::Current}, Cmp::Greater);
// clang-format on

constexpr GlWarmState::Blend kOpaque{}, kAlpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    kGlow{GL_SRC_ALPHA, GL_ONE}, kAdd{GL_ONE, GL_ONE}, kScreen{GL_ONE, GL_ONE_MINUS_SRC_COLOR},
    kDarken{GL_ZERO, GL_ONE_MINUS_SRC_COLOR};
// kLessEqual tests and writes depth, kLessEqualKept tests without writing, and kAlways passes
// every fragment but still writes depth.
constexpr GlWarmState::Depth kNoDepth{}, kLessEqual{GL_LEQUAL, true},
    kLessEqualKept{GL_LEQUAL, false}, kAlways{GL_ALWAYS, true};
// kMip filters linearly within one mip level and takes the nearest level, matching what
// GlMinFilter returns for a point or linear mip filter.
constexpr uint32_t kNear = GL_NEAREST, kLin = GL_LINEAR, kMip = GL_LINEAR_MIPMAP_NEAREST,
                   kRep = GL_REPEAT, kEdge = GL_CLAMP_TO_EDGE;
// Short local names for the texture kinds, so each row of kStates fits on one line and the printed
// rows match.
constexpr GlWarmState::Texture kPot = GlWarmState::kPot, kPotMips = GlWarmState::kPotMips,
                               kNpotMips = GlWarmState::kNpotMips,
                               kWideMips = GlWarmState::kWideMips, kWide = GlWarmState::kWide;

// clang-format off
const GlWarmState kStates[] = {
    // The start: the splash, the loading screen.
    {kTextured, kOpaque, kNoDepth, {{kNear, kNear, kRep, kWide}}},
    {kTextured, kOpaque, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    // The first screen: the main menu, or the name entry over it.
    {kTextured, kOpaque, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kTextured, kOpaque, kNoDepth, {{kNear, kNear, kRep, kPot}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kPot}}},
    {kTexturedTested, kScreen, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kMasked, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kMasked, kAlpha, kNoDepth, {{kMip, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    // The others.
    {kTextured, kDarken, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kTextured, kDarken, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kTextured, kDarken, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kTextured, kGlow, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kTextured, kOpaque, kAlways, {{kLin, kLin, kRep, kPotMips}}},
    {kTextured, kOpaque, kAlways, {{kMip, kLin, kRep, kPotMips}}},
    {kTextured, kOpaque, kAlways, {{kNear, kNear, kRep, kWideMips}}},
    {kTextured, kOpaque, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kTextured, kOpaque, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kTextured, kOpaque, kLessEqual, {{kNear, kNear, kRep, kPotMips}}},
    {kTextured, kOpaque, kNoDepth, {{kLin, kLin, kRep, kNpotMips}}},
    {kTextured, kOpaque, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kTextured, kOpaque, kNoDepth, {{kLin, kLin, kRep, kWideMips}}},
    {kTextured, kOpaque, kNoDepth, {{kNear, kNear, kRep, kNpotMips}}},
    {kTextured, kOpaque, kNoDepth, {{kNear, kNear, kRep, kPotMips}}},
    {kTextured, kOpaque, kNoDepth, {{kNear, kNear, kRep, kWideMips}}},
    {kTextured, kScreen, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kTextured, kScreen, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kAlways, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kAlways, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kAlways, {{kNear, kNear, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kAlways, {{kNear, kNear, kRep, kWideMips}}},
    {kTexturedTested, kAlpha, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kLessEqual, {{kNear, kNear, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kLessEqual, {{kNear, kNear, kRep, kPot}}},
    {kTexturedTested, kAlpha, kLessEqualKept, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kLessEqualKept, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kLessEqualKept, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kLessEqualKept, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kLin, kLin, kRep, kWideMips}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kNpotMips}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kPotMips}}},
    {kTexturedTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kWideMips}}},
    {kTexturedTested, kDarken, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kDarken, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kDarken, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kDarken, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kDarken, kLessEqualKept, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kDarken, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kDarken, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kDarken, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kDarken, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kGlow, kAlways, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kGlow, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kGlow, kLessEqualKept, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kLessEqualKept, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kGlow, kLessEqualKept, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kLessEqualKept, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kGlow, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kGlow, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kGlow, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kScreen, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kScreen, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kScreen, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kTexturedTested, kScreen, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kScreen, kLessEqualKept, {{kLin, kLin, kRep, kPot}}},
    {kTexturedTested, kScreen, kLessEqualKept, {{kMip, kLin, kRep, kPot}}},
    {kTexturedTested, kScreen, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kTexturedTested, kScreen, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kCursorLight, kAdd, kLessEqualKept, {{kMip, kLin, kRep, kPot}, {kMip, kLin, kEdge, kPot}}},
    {kCursorLight, kAdd, kNoDepth, {{kMip, kLin, kRep, kPot}, {kMip, kLin, kEdge, kPot}}},
    {kMaskedWhite, kGlow, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kMaskedUntested, kDarken, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kMaskedUntested, kGlow, kNoDepth, {{kLin, kLin, kEdge, kPot}, {kMip, kLin, kEdge, kPot}}},
    {kChain, kAlpha, kLessEqual, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kChain, kAlpha, kLessEqualKept, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kChain, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
};
// clang-format on

// The names the list writes its values by, for GlWarmStateRow.
template <typename T> using Name = std::pair<T, const char*>;
// Expands to the value paired with its own spelling, so names print exactly as this file writes
// them, qualifier included, as in "Top::Add".
#define GV_NAME(x)                                                                                 \
    { x, #x }
// Lists the named keys for NameOf, so a known key prints as its constant rather than as a full
// Setup call.
const Name<CombinerKey> kSetupNames[] = {
    GV_NAME(kTextured),    GV_NAME(kTexturedTested), GV_NAME(kMasked), GV_NAME(kMaskedUntested),
    GV_NAME(kMaskedWhite), GV_NAME(kCursorLight),    GV_NAME(kChain)};
const Name<GlWarmState::Blend> kBlendNames[] = {GV_NAME(kOpaque), GV_NAME(kAlpha),
                                                GV_NAME(kGlow),   GV_NAME(kAdd),
                                                GV_NAME(kScreen), GV_NAME(kDarken)};
const Name<GlWarmState::Depth> kDepthNames[] = {GV_NAME(kNoDepth), GV_NAME(kLessEqual),
                                                GV_NAME(kLessEqualKept), GV_NAME(kAlways)};
const Name<uint32_t> kSamplingNames[] = {GV_NAME(kNear), GV_NAME(kLin), GV_NAME(kMip),
                                         GV_NAME(kRep), GV_NAME(kEdge)};
const Name<GlWarmState::Texture> kTextureNames[] = {
    GV_NAME(kPot), GV_NAME(kPotMips), GV_NAME(kNpotMips), GV_NAME(kWideMips), GV_NAME(kWide)};
// Top::Disable is listed because GlWarmSetup prints a zero alpha op under that name.
const Name<uint32_t> kOpNames[] = {GV_NAME(Top::Disable),    GV_NAME(Top::SelectArg1),
                                   GV_NAME(Top::SelectArg2), GV_NAME(Top::Modulate),
                                   GV_NAME(Top::Modulate2x), GV_NAME(Top::Modulate4x),
                                   GV_NAME(Top::Add)};
const Name<uint32_t> kArgNames[] = {GV_NAME(Ta::Diffuse), GV_NAME(Ta::Current),
                                    GV_NAME(Ta::Texture), GV_NAME(Ta::TFactor)};
const Name<uint32_t> kTestNames[] = {GV_NAME(Cmp::Never),       GV_NAME(Cmp::Less),
                                     GV_NAME(Cmp::Equal),       GV_NAME(Cmp::LessEqual),
                                     GV_NAME(Cmp::Greater),     GV_NAME(Cmp::NotEqual),
                                     GV_NAME(Cmp::GreaterEqual)};
#undef GV_NAME

// The 16-byte buffer fits "0x", eight hex digits and the terminator, which covers the largest
// uint32_t.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", v);
    return text;
}

// The name of `value` in `names`, else `other`.
template <typename T, size_t N>
std::string NameOf(const Name<T> (&names)[N], const T& value, const std::string& other) {
    // A linear scan where the first equal entry wins. Values not in the table print as `other`.
    for (const auto& [v, name] : names)
        if (v == value)
            return name;
    return other;
}

} // namespace

// The span covers the whole static array, so it stays valid for the life of the program.
std::span<const GlWarmState> GlWarmStates() {
    return kStates;
}

std::string GlWarmSetup(CombinerKey key) {
    // Names the select bits, or falls back to decimal when no name matches. The complement and
    // alpha-replicate bits are appended under the names the stage argument flags are written with.
    auto arg = [&](uint32_t a) {
        const uint32_t select = a & kCombinerArgSelect;
        return NameOf(kArgNames, select, std::to_string(select)) +
               ((a & 0x8) ? " | kStageArgComplement" : "") +
               ((a & 0x10) ? " | kStageArgAlphaReplicate" : "");
    };
    // A stage whose colour op is 0 prints as {}, the same form the list uses for an omitted second
    // stage.
    auto stage = [&](uint32_t s) -> std::string {
        const CombinerStage k = UnpackCombinerStage(key, s);
        if (k.colorOp == 0)
            return "{}";
        // A stored alpha op of 0 is printed as Top::Disable, so the text reads in StageOps terms.
        const uint32_t alphaOp = k.alphaOp ? k.alphaOp : uint32_t{Top::Disable};
        std::string text = "{" + NameOf(kOpNames, k.colorOp, Hex(k.colorOp)) + ", " +
                           arg(k.colorArg1) + ", " + arg(k.colorArg2) + ", " +
                           NameOf(kOpNames, alphaOp, Hex(alphaOp)) + ", " + arg(k.alphaArg1) +
                           ", " + arg(k.alphaArg2);
        // The coordinate set is printed only for a stage that samples and reads a set other than
        // its own index. For example, stage 1 reading set 0 prints ", 0".
        if (CombinerStageSamples(k) && k.uvSet != (s ? 1u : 0u))
            text += ", " + std::to_string(k.uvSet);
        return text + "}";
    };
    const uint32_t func = CombinerAlphaFunc(key);
    std::string text = "Setup(" + stage(0);
    // The second stage must be written out whenever there is an alpha test, because Setup takes
    // the test as its third positional argument. For example, kTexturedTested prints as
    // Setup({...}, {}, Cmp::Greater).
    if (func || stage(1) != "{}")
        text += ", " + stage(1);
    if (func)
        text += ", " + NameOf(kTestNames, func, std::to_string(func));
    return text + ")";
}

// Each part prints under its list name when it has one. Otherwise the key prints as its Setup
// call, and the blend and depth print as brace pairs of hex GL enums.
std::string GlWarmStateRow(const GlWarmState& w) {
    std::string row =
        "{" + NameOf(kSetupNames, w.key, GlWarmSetup(w.key)) + ", " +
        NameOf(kBlendNames, w.blend, "{" + Hex(w.blend.src) + ", " + Hex(w.blend.dst) + "}") +
        ", " +
        NameOf(kDepthNames, w.depth,
               "{" + Hex(w.depth.func) + ", " + (w.depth.write ? "true" : "false") + "}") +
        ", {";
    // Trailing stages without a texture are dropped. A first stage with no texture still prints as
    // {} when the second stage has one, keeping the positions right.
    const size_t used = w.stages[1].texture != GlWarmState::kNone   ? 2
                        : w.stages[0].texture != GlWarmState::kNone ? 1
                                                                    : 0;
    for (size_t u = 0; u < used; ++u) {
        const GlWarmState::Stage& st = w.stages[u];
        row += u ? ", {" : "{";
        if (st.texture != GlWarmState::kNone)
            row += NameOf(kSamplingNames, st.minFilter, Hex(st.minFilter)) + ", " +
                   NameOf(kSamplingNames, st.magFilter, Hex(st.magFilter)) + ", " +
                   NameOf(kSamplingNames, st.wrap, Hex(st.wrap)) + ", " +
                   NameOf(kTextureNames, st.texture, std::to_string(st.texture));
        row += "}";
    }
    // The closing text ends the stage list and the row, and the trailing comma lets the row be
    // pasted straight into kStates.
    return row + "}},";
}

} // namespace gpu
