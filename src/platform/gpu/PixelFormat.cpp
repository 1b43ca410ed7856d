/*
 * Describes how each pixel format lays out its channels and converts rows between those formats
 * and 4-byte R, G, B, A pixels. GetFormatLayout finds a format's entry by linear search, and
 * answers an all-zero layout for a format it lacks. The row converters read or write each pixel
 * through ReadPixel and WritePixel and widen or narrow each channel; for an unknown format, with 0
 * bits per pixel, they write nothing.
 */
#include "platform/gpu/PixelFormat.h"

#include <bit>
#include <cstring>

#include "platform/gpu/Gpu.h"

namespace gpu {
namespace {

constexpr ChannelLayout Ch(uint32_t bits, uint32_t mask, uint32_t shift) {
    return {bits, mask, shift};
}
constexpr ChannelLayout kNone{};

// Each entry holds the format, its bits per pixel, then red, green, blue and alpha as bits, mask
// and shift, then whether it is luminance. Luminance formats keep their value in the green slot.
const FormatLayout kLayouts[] = {
    {Fmt::R8G8B8, 24, Ch(8, 0xFF0000, 16), Ch(8, 0xFF00, 8), Ch(8, 0xFF, 0), kNone, false},
    {Fmt::A8R8G8B8, 32, Ch(8, 0xFF0000, 16), Ch(8, 0xFF00, 8), Ch(8, 0xFF, 0),
     Ch(8, 0xFF000000, 24), false},
    {Fmt::X8R8G8B8, 32, Ch(8, 0xFF0000, 16), Ch(8, 0xFF00, 8), Ch(8, 0xFF, 0), kNone, false},
    {Fmt::R5G6B5, 16, Ch(5, 0xF800, 11), Ch(6, 0x7E0, 5), Ch(5, 0x1F, 0), kNone, false},
    {Fmt::X1R5G5B5, 16, Ch(5, 0x7C00, 10), Ch(5, 0x3E0, 5), Ch(5, 0x1F, 0), kNone, false},
    {Fmt::A1R5G5B5, 16, Ch(5, 0x7C00, 10), Ch(5, 0x3E0, 5), Ch(5, 0x1F, 0), Ch(1, 0x8000, 15),
     false},
    {Fmt::A4R4G4B4, 16, Ch(4, 0xF00, 8), Ch(4, 0xF0, 4), Ch(4, 0xF, 0), Ch(4, 0xF000, 12), false},
    {Fmt::R3G3B2, 8, Ch(3, 0xE0, 5), Ch(3, 0x1C, 2), Ch(2, 0x3, 0), kNone, false},
    {Fmt::A8, 8, kNone, kNone, kNone, Ch(8, 0xFF, 0), false},
    {Fmt::A8R3G3B2, 16, Ch(3, 0xE0, 5), Ch(3, 0x1C, 2), Ch(2, 0x3, 0), Ch(8, 0xFF00, 8), false},
    {Fmt::X4R4G4B4, 16, Ch(4, 0xF00, 8), Ch(4, 0xF0, 4), Ch(4, 0xF, 0), kNone, false},
    {Fmt::A2B10G10R10, 32, Ch(10, 0x3FF, 0), Ch(10, 0xFFC00, 10), Ch(10, 0x3FF00000, 20),
     Ch(2, 0xC0000000, 30), false},
    {Fmt::L8, 8, kNone, Ch(8, 0xFF, 0), kNone, kNone, true},
    {Fmt::A8L8, 16, kNone, Ch(8, 0xFF, 0), kNone, Ch(8, 0xFF00, 8), true},
    {Fmt::A4L4, 8, kNone, Ch(4, 0xF, 0), kNone, Ch(4, 0xF0, 4), true},
};

const FormatLayout kNoLayout{};

// Widens a channel value of `bits` bits to 8 bits by repeating its bit pattern.
uint8_t Widen(uint32_t v, uint32_t bits) {
    if (bits == 0)
        return 0;
    // Wider channels keep their top 8 bits: a 10-bit 0x3FF gives 0xFF.
    if (bits >= 8)
        return static_cast<uint8_t>(v >> (bits - 8));
    // Narrower channels are repeated until at least 8 bits are filled, and the top 8 are kept: a
    // 5-bit 0x10 becomes 1000010000, which shifted right by 2 gives 0x84.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | v;
        filled += static_cast<int>(bits);
    }
    return static_cast<uint8_t>(out >> (filled - 8));
}

uint8_t Get(const ChannelLayout& c, uint32_t px) {
    return Widen((px & c.mask) >> c.shift, c.bits);
}

uint32_t Put(const ChannelLayout& c, uint8_t v8) {
    if (c.bits == 0)
        return 0;
    // Narrower channels keep the top bits (0xFF becomes a 5-bit 0x1F). Wider ones put the byte on
    // top and repeat its high bits below it, so 0xFF becomes a 10-bit 0x3FF and 8-bit values pass
    // unchanged.
    uint32_t v = c.bits >= 8 ? (static_cast<uint32_t>(v8) << (c.bits - 8)) | (v8 >> (16 - c.bits))
                             : static_cast<uint32_t>(v8) >> (8 - c.bits);
    return (v << c.shift) & c.mask;
}

} // namespace

const FormatLayout& GetFormatLayout(uint32_t format) {
    for (const FormatLayout& l : kLayouts)
        if (l.format == format)
            return l;
    return kNoLayout;
}

uint32_t ReadPixel(uint32_t format, const uint8_t* p) {
    // The bytes form a little-endian word, first byte lowest, on any machine; WritePixel stores in
    // the same order.
    uint32_t n = BytesPerPixel(format), v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void WritePixel(uint32_t format, uint8_t* p, uint32_t value) {
    uint32_t n = BytesPerPixel(format);
    for (uint32_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void ExpandRow(uint32_t format, const uint8_t* src, uint32_t width, uint8_t* dst) {
    const FormatLayout& l = GetFormatLayout(format);
    uint32_t bpp = l.bitsPerPixel / 8;
    if (bpp == 0)
        return;
    for (uint32_t x = 0; x < width; ++x, src += bpp, dst += 4) {
        uint32_t px = ReadPixel(format, src);
        if (l.luminance) {
            uint8_t lum = Get(l.g, px);
            dst[0] = dst[1] = dst[2] = lum;
        } else {
            dst[0] = Get(l.r, px);
            dst[1] = Get(l.g, px);
            dst[2] = Get(l.b, px);
        }
        // Formats without alpha read as opaque.
        dst[3] = l.a.bits ? Get(l.a, px) : 255;
    }
}

void PackRow(uint32_t format, const uint8_t* src, uint32_t width, uint8_t* dst) {
    if (format == Fmt::A8R8G8B8 || format == Fmt::X8R8G8B8) {
        // The pictures' own formats: red and blue swap places, nothing else,
        // a texel as one word (of which the compiler does several at once).
        const uint32_t keep = format == Fmt::A8R8G8B8 ? 0xFF00FF00u : 0x0000FF00u;
        // An RGBA pixel reads here as the word 0xAABBGGRR, and swapping bytes 0 and 2 gives
        // 0xAARRGGBB. For X8R8G8B8 the mask also drops alpha, leaving that byte 0.
        if constexpr (std::endian::native == std::endian::little) {
            for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                uint32_t texel;
                std::memcpy(&texel, src, 4);
                texel = (texel & keep) | (texel >> 16 & 0xFFu) | (texel & 0xFFu) << 16;
                std::memcpy(dst, &texel, 4);
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = keep >> 24 != 0 ? src[3] : 0;
            }
        }
        return;
    }
    const FormatLayout& l = GetFormatLayout(format);
    uint32_t bpp = l.bitsPerPixel / 8;
    if (bpp == 0)
        return;
    for (uint32_t x = 0; x < width; ++x, src += 4, dst += bpp) {
        uint32_t px;
        if (l.luminance) {
            // The weights add up to 256, so adding 128 before the shift rounds: white stays 255.
            uint8_t lum =
                static_cast<uint8_t>((src[0] * 77u + src[1] * 150u + src[2] * 29u + 128u) >> 8);
            px = Put(l.g, lum);
        } else {
            px = Put(l.r, src[0]) | Put(l.g, src[1]) | Put(l.b, src[2]);
        }
        // Put answers 0 for a zero-bit alpha, so formats without alpha drop src[3].
        px |= Put(l.a, src[3]);
        WritePixel(format, dst, px);
    }
}

uint32_t RowPitch(uint32_t width, uint32_t format) {
    uint64_t bytes = static_cast<uint64_t>(width) * BytesPerPixel(format);
    // Pads to a multiple of 4 bytes: a 3-pixel R8G8B8 row of 9 bytes gets a pitch of 12.
    return static_cast<uint32_t>((bytes + 3) & ~uint64_t{3});
}

bool RectInside(const Rect& r, uint32_t w, uint32_t h) {
    // Only a non-empty rectangle inside w x h passes, with right and bottom exclusive. The earlier
    // tests make right and bottom positive, so their unsigned casts keep their values.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= w && static_cast<uint32_t>(r.bottom) <= h;
}

// Counts levels halving the larger side down to 1: 256 x 64 gives 9, and 1 x 1 gives 1.
uint32_t FullMipChain(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    for (uint32_t m = w > h ? w : h; m > 1; m >>= 1)
        ++n;
    return n;
}

} // namespace gpu
