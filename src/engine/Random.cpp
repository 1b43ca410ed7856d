/*
 * Thin helpers over one global generator, Rand15::Global, so every caller shares a single
 * sequence. They cover seeding, raw draws, floats, indices and random colours, plus a reader of
 * hexadecimal colour text.
 */
#include "engine/Random.h"

#include <algorithm>
#include <cmath>

#include "platform/Rand15.h"

namespace {

// floor(v × 255) kept within 0..255; v = 0.5 gives 127.
uint32_t ScaledChannel(float v) {
    const float scaled = std::floor(v * 255.0f);
    if (!(scaled > 0.0f)) // also NaN
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<uint32_t>(scaled);
}

} // namespace

void SeedRandom(uint32_t seed) {
    Rand15::Global().Seed(seed);
}

int32_t RandomDraw() {
    return Rand15::Global().Next();
}

float RandomFloat() {
    return static_cast<float>(Rand15::Global().Next() / static_cast<double>(Rand15::kMax));
}

// k picks one of three channel orders. p and q sit the same distance m inside [low1, high1], so
// they sum to low1 + high1: low1 0.2, high1 0.8 and m 0.1 give 0.3 and 0.7.
uint32_t RandomColour(float low1, float high1, float low2, float high2) {
    const float k = 3.0f * RandomFloat();
    const float m = RandomFloat() * (high1 - low1);
    const float p = low1 + m;
    const float q = high1 - m;
    const float s = low2 + RandomFloat() * (high2 - low2);
    float r, g, b;
    if (k <= 1.0f) {
        r = p, g = q, b = s;
    } else if (k <= 2.0f) {
        r = s, g = p, b = q;
    } else {
        r = q, g = s, b = p;
    }
    return 0xFF000000u | ScaledChannel(r) << 16 | ScaledChannel(g) << 8 | ScaledChannel(b);
}

// RandomFloat can return exactly 1.0, which would give count itself, hence the cap: count 4 with
// 1.0 gives 3.
size_t RandomIndex(size_t count) {
    const float r = std::floor(RandomFloat() * static_cast<float>(count));
    return count == 0 ? 0 : std::min(static_cast<size_t>(r), count - 1);
}

int32_t RandomIndex(int32_t count) {
    return static_cast<int32_t>(RandomIndex(static_cast<size_t>(std::max(count, 0))));
}

// Digits shift in from the right, so shorter text gives a smaller value: "FF8000" is 0xFF8000 and
// "1G" is 0x10.
uint32_t ParseHex(std::string_view text) {
    uint32_t value = 0;
    const std::size_t n = text.size() < 8 ? text.size() : 8;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\0') // a C string ends here
            break;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        value = value << 4 | digit;
    }
    return value;
}
