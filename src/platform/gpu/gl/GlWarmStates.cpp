#include "platform/gpu/gl/GlWarmStates.h"

#include <epoxy/gl.h>

#include <iterator>

namespace gpu {
namespace {

// The game's stage setups (MakeCombinerKey): one texture with the diffuse
// colour, the same under an alpha test, and the setups of two textures.
constexpr CombinerKey kOne = 0x28014, kOneTested = 0x140000000028014, kTwoA = 0x1611408a0024012,
                      kTwoB = 0x1610308a0024012, kTwoC = 0x1611408a0024003,
                      kTwoD = 0x211408a0024012, kTwoE = 0x161140820004012;
constexpr GlWarmState::Blend kOpaque{}, kAlpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    kGlow{GL_SRC_ALPHA, GL_ONE}, kAdd{GL_ONE, GL_ONE}, kScreen{GL_ONE, GL_ONE_MINUS_SRC_COLOR},
    kDarken{GL_ZERO, GL_ONE_MINUS_SRC_COLOR};
constexpr GlWarmState::Depth kNoDepth{}, kLessEqual{GL_LEQUAL, true},
    kLessEqualKept{GL_LEQUAL, false}, kAlways{GL_ALWAYS, true};
constexpr uint32_t kNear = GL_NEAREST, kLin = GL_LINEAR, kMip = GL_LINEAR_MIPMAP_NEAREST,
                   kRep = GL_REPEAT, kEdge = GL_CLAMP_TO_EDGE;
constexpr GlWarmState::Texture kPot = GlWarmState::kPot, kPotMips = GlWarmState::kPotMips,
                               kNpotMips = GlWarmState::kNpotMips,
                               kWideMips = GlWarmState::kWideMips;

// clang-format off
const GlWarmState kStates[] = {
    {kOne, kDarken, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kOne, kDarken, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kOne, kDarken, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kOne, kGlow, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kOne, kOpaque, kAlways, {{kLin, kLin, kRep, kPotMips}}},
    {kOne, kOpaque, kAlways, {{kMip, kLin, kRep, kPotMips}}},
    {kOne, kOpaque, kAlways, {{kNear, kNear, kRep, kWideMips}}},
    {kOne, kOpaque, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kOne, kOpaque, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kOne, kOpaque, kLessEqual, {{kNear, kNear, kRep, kPotMips}}},
    {kOne, kOpaque, kNoDepth, {{kLin, kLin, kRep, kNpotMips}}},
    {kOne, kOpaque, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kOne, kOpaque, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kOne, kOpaque, kNoDepth, {{kLin, kLin, kRep, kWideMips}}},
    {kOne, kOpaque, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kOne, kOpaque, kNoDepth, {{kNear, kNear, kRep, kNpotMips}}},
    {kOne, kOpaque, kNoDepth, {{kNear, kNear, kRep, kPotMips}}},
    {kOne, kOpaque, kNoDepth, {{kNear, kNear, kRep, kPot}}},
    {kOne, kOpaque, kNoDepth, {{kNear, kNear, kRep, kWideMips}}},
    {kOne, kScreen, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kOne, kScreen, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kAlways, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kAlways, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kAlways, {{kNear, kNear, kRep, kPotMips}}},
    {kOneTested, kAlpha, kAlways, {{kNear, kNear, kRep, kWideMips}}},
    {kOneTested, kAlpha, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kLessEqual, {{kNear, kNear, kRep, kPotMips}}},
    {kOneTested, kAlpha, kLessEqual, {{kNear, kNear, kRep, kPot}}},
    {kOneTested, kAlpha, kLessEqualKept, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kLessEqualKept, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kLessEqualKept, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kLessEqualKept, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kNoDepth, {{kLin, kLin, kRep, kWideMips}}},
    {kOneTested, kAlpha, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kAlpha, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kNpotMips}}},
    {kOneTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kPotMips}}},
    {kOneTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kPot}}},
    {kOneTested, kAlpha, kNoDepth, {{kNear, kNear, kRep, kWideMips}}},
    {kOneTested, kDarken, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kDarken, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kDarken, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kDarken, kLessEqualKept, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kDarken, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kDarken, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kDarken, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kDarken, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kGlow, kAlways, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kGlow, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kGlow, kLessEqualKept, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kLessEqualKept, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kGlow, kLessEqualKept, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kLessEqualKept, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kGlow, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kGlow, kNoDepth, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kGlow, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kScreen, kLessEqual, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kScreen, kLessEqual, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kScreen, kLessEqual, {{kMip, kLin, kRep, kPotMips}}},
    {kOneTested, kScreen, kLessEqual, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kScreen, kLessEqualKept, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kScreen, kLessEqualKept, {{kMip, kLin, kRep, kPot}}},
    {kOneTested, kScreen, kNoDepth, {{kLin, kLin, kRep, kPotMips}}},
    {kOneTested, kScreen, kNoDepth, {{kLin, kLin, kRep, kPot}}},
    {kOneTested, kScreen, kNoDepth, {{kMip, kLin, kRep, kPot}}},
    {kTwoA, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kTwoA, kAlpha, kNoDepth, {{kMip, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kTwoB, kAdd, kLessEqualKept, {{kMip, kLin, kRep, kPot}, {kMip, kLin, kEdge, kPot}}},
    {kTwoB, kAdd, kNoDepth, {{kMip, kLin, kRep, kPot}, {kMip, kLin, kEdge, kPot}}},
    {kTwoC, kGlow, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kTwoD, kGlow, kNoDepth, {{kLin, kLin, kEdge, kPot}, {kMip, kLin, kEdge, kPot}}},
    {kTwoE, kAlpha, kLessEqual, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kTwoE, kAlpha, kLessEqualKept, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
    {kTwoE, kAlpha, kNoDepth, {{kLin, kLin, kRep, kPot}, {kMip, kLin, kRep, kPot}}},
};
// clang-format on

} // namespace

const GlWarmState* GlWarmStates(size_t* count) {
    *count = std::size(kStates);
    return kStates;
}

} // namespace gpu
