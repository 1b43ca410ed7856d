#pragma once
// Constants the whole game computes with, in one place: a file that kept its
// own copy would clash with another's wherever files are compiled together.
#include <cstdint>

// π, a full turn and a quarter turn as the game's floats: every angle, spin
// and phase is reckoned with these.
inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = 0.5f * kPi;

// Opaque white, as the layers take a colour (ARGB).
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A time that never runs out: an effect that emits, or a picture that holds,
// until its owner ends it.
inline constexpr float kForever = 10000000.0f;
