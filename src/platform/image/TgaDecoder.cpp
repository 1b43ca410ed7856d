// TGA: true-colour (15/16/24/32-bit) and grey (8-bit) pictures, raw or
// run-length encoded, with any of the four pixel orders.
#include <algorithm>
#include <cstring>

#include "platform/image/DecodeUtil.h"
#include "platform/image/Image.h"

namespace img {

namespace {

// The fixed TGA header is 18 bytes; ReadTgaHeader reads offsets up to 17, so every caller checks
// for at least this many bytes first.
constexpr size_t kHeaderSize = 18;

// Values of the image type byte at header offset 2. ParseTga decodes only the raw and run-length
// true-colour and grey types; the others it names are refused as Unsupported, and any value not
// listed as Corrupt.
enum TgaType : uint8_t {
    kNoImage = 0,
    kColorMapped = 1,
    kTrueColor = 2,
    kGrey = 3,
    kRleColorMapped = 9,
    kRleTrueColor = 10,
    kRleGrey = 11,
};

// Descriptor byte: the low four bits count attribute (alpha) bits, 0x10 flips columns, 0x20 flips
// rows, and any interleave bit makes the picture refused.
constexpr uint8_t kDescAttributeBits = 0x0F;
constexpr uint8_t kDescRightToLeft = 0x10;
constexpr uint8_t kDescTopToBottom = 0x20;
constexpr uint8_t kDescInterleave = 0xC0;
// A packet's high bit marks a run of one repeated pixel; its low seven bits hold the count minus
// one, so a packet covers 1 to 128 pixels.
constexpr uint8_t kRlePacketIsRun = 0x80;

// Only the fields the decoder uses; the colour map's first index (offsets 3 to 4) and the picture
// origin (offsets 8 to 11) are not read.
struct Header {
    uint8_t idLength, colorMapType, type;
    uint16_t colorMapLength;
    uint8_t colorMapEntryBits;
    uint16_t width, height;
    uint8_t depth, descriptor;
};

// Precondition: p holds at least kHeaderSize bytes. Multi-byte fields are little-endian.
Header ReadTgaHeader(const uint8_t* p) {
    Header h;
    h.idLength = p[0];
    h.colorMapType = p[1];
    h.type = p[2];
    h.colorMapLength = detail::Le16(p + 5);
    h.colorMapEntryBits = p[7];
    h.width = detail::Le16(p + 12);
    h.height = detail::Le16(p + 14);
    h.depth = p[16];
    h.descriptor = p[17];
    return h;
}

bool IsKnownType(uint8_t type) {
    switch (type) {
    case kColorMapped:
    case kTrueColor:
    case kGrey:
    case kRleColorMapped:
    case kRleTrueColor:
    case kRleGrey:
        return true;
    default:
        return false;
    }
}

bool IsColorMapEntrySize(uint8_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// How one file pixel turns into RGBA.
enum class PixelKind { Grey8, Rgb15, Argb16, Rgb24, Argb32 };

struct Decoder {
    const uint8_t* data;
    size_t size;
    size_t pos;
    int width, height;
    PixelKind kind;
    size_t bytesPerPixel;
    bool rightToLeft, topToBottom;
    uint8_t* dst;
    uint64_t pixelCount;
    // Position of the next pixel in file order.
    uint64_t next = 0;
    int x = 0, y = 0;
    bool anyAlpha = false;

    // For 15- and 16-bit pixels the five-bit fields widen to eight bits; e.g. v = 0x7C00 gives red
    // from 31 and green and blue from 0. Argb16 takes alpha from the top bit alone. 24- and 32-bit
    // pixels are stored B, G, R(, A), hence the swap.
    void ToRgba(const uint8_t* p, uint8_t* rgba) {
        switch (kind) {
        case PixelKind::Grey8:
            rgba[0] = rgba[1] = rgba[2] = p[0];
            rgba[3] = 255;
            break;
        case PixelKind::Rgb15:
        case PixelKind::Argb16: {
            uint32_t v = detail::Le16(p);
            rgba[0] = detail::WidenTo8((v >> 10) & 31, 5);
            rgba[1] = detail::WidenTo8((v >> 5) & 31, 5);
            rgba[2] = detail::WidenTo8(v & 31, 5);
            rgba[3] = (kind == PixelKind::Rgb15 || (v & 0x8000)) ? 255 : 0;
            break;
        }
        case PixelKind::Rgb24:
            rgba[0] = p[2];
            rgba[1] = p[1];
            rgba[2] = p[0];
            rgba[3] = 255;
            break;
        case PixelKind::Argb32:
            rgba[0] = p[2];
            rgba[1] = p[1];
            rgba[2] = p[0];
            rgba[3] = p[3];
            anyAlpha = anyAlpha || p[3] != 0;
            break;
        }
    }

    // Stores the next pixel in file order at its place in the picture.
    void Put(const uint8_t rgba[4]) {
        // Without the top-to-bottom bit, the file's first row is the picture's last. For example,
        // with height 3, file row 0 lands at dy 2, because output rows run top to bottom.
        int dx = rightToLeft ? width - 1 - x : x;
        int dy = topToBottom ? y : height - 1 - y;
        std::memcpy(dst + (size_t(dy) * size_t(width) + size_t(dx)) * 4, rgba, 4);
        if (++x == width) {
            x = 0;
            ++y;
        }
        ++next;
    }

    // Stores `count` pixels in file order: the pixel at `p` again and again
    // (`repeat`), or each from `p` on. A row's stretch at a time, for a
    // picture of 32-bit pixels laid left to right, as the game's are.
    void PutMany(const uint8_t* p, uint64_t count, bool repeat) {
        // For Argb32 laid left to right, each stretch is the rest of the current row, copied
        // without Put's per-pixel mapping. For example, width 100, x 90 and count 30 give a
        // stretch of 10 that ends the row, then one of 20 from x 0 on the next.
        uint8_t rgba[4];
        if (repeat)
            ToRgba(p, rgba);
        // Other pixel kinds, and right-to-left orders, go pixel by pixel through Put.
        if (kind != PixelKind::Argb32 || rightToLeft) {
            for (uint64_t i = 0; i < count; ++i, p += bytesPerPixel) {
                if (!repeat)
                    ToRgba(p, rgba);
                Put(rgba);
            }
            return;
        }
        while (count > 0) {
            const int n = static_cast<int>(std::min<uint64_t>(count, uint64_t(width - x)));
            const int dy = topToBottom ? y : height - 1 - y;
            uint8_t* to = dst + (size_t(dy) * size_t(width) + size_t(x)) * 4;
            if (repeat) {
                for (int i = 0; i < n; ++i)
                    std::memcpy(to + 4 * i, rgba, 4);
            } else {
                // Alpha bytes are ORed over the stretch, so anyAlpha is updated once per stretch
                // rather than per pixel.
                uint8_t alpha = 0;
                for (int i = 0; i < n; ++i, p += 4) {
                    to[4 * i] = p[2];
                    to[4 * i + 1] = p[1];
                    to[4 * i + 2] = p[0];
                    to[4 * i + 3] = p[3];
                    alpha |= p[3];
                }
                anyAlpha = anyAlpha || alpha != 0;
            }
            count -= uint64_t(n);
            next += uint64_t(n);
            if ((x += n) == width) {
                x = 0;
                ++y;
            }
        }
    }

    // No bounds check here: ParseTga has already required size - pixelStart to be at least
    // pixelCount * bytesPerPixel.
    DecodeError Raw() {
        PutMany(data + pos, pixelCount, false);
        pos += size_t(pixelCount * bytesPerPixel);
        return DecodeError::None;
    }

    // Packets may run across row ends; none may run past the last pixel.
    DecodeError Rle() {
        // Each packet is checked before it is stored: the count byte, then its pixel data, so a
        // file cut mid-packet gives Truncated with no write past the data.
        while (next < pixelCount) {
            if (pos >= size)
                return DecodeError::Truncated;
            uint8_t packet = data[pos++];
            uint64_t count = uint64_t(packet & 0x7F) + 1;
            // A packet running past the last pixel would write outside dst, so it is Corrupt
            // rather than clipped.
            if (count > pixelCount - next)
                return DecodeError::Corrupt;
            if (packet & kRlePacketIsRun) {
                if (size - pos < bytesPerPixel)
                    return DecodeError::Truncated;
                PutMany(data + pos, count, true);
                pos += bytesPerPixel;
            } else {
                // Dividing the bytes left, rather than multiplying count by bytesPerPixel, keeps
                // the comparison free of overflow.
                if ((size - pos) / bytesPerPixel < count)
                    return DecodeError::Truncated;
                PutMany(data + pos, count, false);
                pos += size_t(count * bytesPerPixel);
            }
        }
        return DecodeError::None;
    }
};

} // namespace

// Looser than ParseTga: it also accepts colour-mapped types and 16-bit grey. A file sniffed as TGA
// can therefore still be refused as Unsupported when decoded.
bool detail::LooksLikeTga(const uint8_t* data, size_t size) {
    if (size < kHeaderSize)
        return false;
    Header h = ReadTgaHeader(data);
    if (h.colorMapType > 1 || !IsKnownType(h.type) || h.width == 0 || h.height == 0)
        return false;
    if (h.descriptor & kDescInterleave)
        return false;
    switch (h.type) {
    case kColorMapped:
    case kRleColorMapped:
        return h.colorMapType == 1 && IsColorMapEntrySize(h.colorMapEntryBits) &&
               (h.depth == 8 || h.depth == 16);
    case kGrey:
    case kRleGrey:
        return h.depth == 8 || h.depth == 16;
    default:
        return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    }
}

namespace {

// What the header says of the pixels, checked as far as it can be.
struct TgaLayout {
    Header h;
    bool rle = false;
    int attributeBits = 0;
    PixelKind kind = PixelKind::Grey8;
    size_t bytesPerPixel = 1;
    uint64_t pixelStart = 0, pixelCount = 0;
};

// The checks go in this order: header length, type, interleave, depth, dimensions, then the data
// length. The length checks rely on the dimensions bound pixelCount.
DecodeError ParseTga(const uint8_t* data, size_t size, TgaLayout& l) {
    if (size < kHeaderSize)
        return DecodeError::Truncated;
    const Header h = ReadTgaHeader(data);
    l.h = h;

    if (h.colorMapType > 1)
        return DecodeError::Corrupt;
    switch (h.type) {
    case kTrueColor:
    case kGrey:
    case kRleTrueColor:
    case kRleGrey:
        break;
    case kNoImage:
    case kColorMapped:
    case kRleColorMapped:
        return DecodeError::Unsupported;
    default:
        return DecodeError::Corrupt;
    }
    if (h.descriptor & kDescInterleave)
        return DecodeError::Unsupported;

    l.rle = h.type == kRleTrueColor || h.type == kRleGrey;
    l.attributeBits = h.descriptor & kDescAttributeBits;
    if (h.type == kGrey || h.type == kRleGrey) {
        if (h.depth == 16)
            return DecodeError::Unsupported; // grey with alpha
        if (h.depth != 8)
            return DecodeError::Corrupt;
        l.kind = PixelKind::Grey8;
        l.bytesPerPixel = 1;
    } else {
        switch (h.depth) {
        case 15:
            l.kind = PixelKind::Rgb15;
            l.bytesPerPixel = 2;
            break;
        case 16:
            // A 16-bit pixel counts as carrying alpha only when the descriptor declares attribute
            // bits; otherwise its top bit is ignored, as in 15-bit.
            l.kind = l.attributeBits > 0 ? PixelKind::Argb16 : PixelKind::Rgb15;
            l.bytesPerPixel = 2;
            break;
        case 24:
            l.kind = PixelKind::Rgb24;
            l.bytesPerPixel = 3;
            break;
        case 32:
            l.kind = PixelKind::Argb32;
            l.bytesPerPixel = 4;
            break;
        default:
            return DecodeError::Corrupt;
        }
    }

    if (DecodeError e = detail::CheckDimensions(h.width, h.height); e != DecodeError::None)
        return e;

    // A colour map may precede true-colour data too; it is skipped.
    uint64_t colorMapBytes = 0;
    if (h.colorMapType == 1) {
        if (!IsColorMapEntrySize(h.colorMapEntryBits))
            return DecodeError::Corrupt;
        // Entry bytes round up, so 15-bit entries take 2 bytes. For example, 256 entries of 24
        // bits take 768 bytes, which are skipped.
        colorMapBytes = uint64_t(h.colorMapLength) * ((h.colorMapEntryBits + 7u) / 8u);
    }
    l.pixelStart = kHeaderSize + uint64_t(h.idLength) + colorMapBytes;
    l.pixelCount = uint64_t(h.width) * h.height;
    // The least data the pixels can take: raw, or one full packet per 128 pixels.
    const uint64_t minPixelBytes =
        l.rle ? (l.pixelCount + 127) / 128 * (1 + l.bytesPerPixel) : l.pixelCount * l.bytesPerPixel;
    // pixelStart is compared with size before the subtraction so the subtraction cannot wrap. For
    // run-length data, 1000 pixels of 32 bits need at least (1000 + 127) / 128 = 8 packets of 5
    // bytes, which is 40 bytes.
    if (l.pixelStart > size || size - l.pixelStart < minPixelBytes)
        return DecodeError::Truncated;
    return DecodeError::None;
}

// Whether a 32-bit picture's alpha bytes are anything but zero, found by
// stepping over its pixels (and run-length packets) without decoding them, as
// the decoder would meet them: damaged packets fail as they fail there.
// Whether any of `count` raw 32-bit pixels has its alpha byte set.
bool AnyAlpha(const uint8_t* pixels, uint64_t count) {
    // Precondition: pixels holds count * 4 bytes. Returns at the first nonzero alpha byte.
    for (uint64_t i = 0; i < count; ++i)
        if (pixels[i * 4 + 3] != 0)
            return true;
    return false;
}

// Run-length packets are checked in the same order as Decoder::Rle, so a damaged file gives the
// same error here as when decoding. Once alpha is found, the walk goes on over the remaining
// packets to check them, but stops reading alpha bytes.
DecodeError SurveyAlpha(const uint8_t* data, size_t size, const TgaLayout& l, bool& anyAlpha) {
    const size_t bpp = l.bytesPerPixel;
    const bool argb32 = l.kind == PixelKind::Argb32;
    size_t pos = size_t(l.pixelStart);
    anyAlpha = false;
    if (!l.rle) {
        anyAlpha = argb32 && AnyAlpha(data + pos, l.pixelCount);
        return DecodeError::None;
    }
    uint64_t next = 0;
    while (next < l.pixelCount) {
        if (pos >= size)
            return DecodeError::Truncated;
        const uint8_t packet = data[pos++];
        const uint64_t count = uint64_t(packet & 0x7F) + 1;
        if (count > l.pixelCount - next)
            return DecodeError::Corrupt;
        const uint64_t stored = (packet & kRlePacketIsRun) ? 1 : count;
        if ((size - pos) / bpp < stored)
            return DecodeError::Truncated;
        for (uint64_t i = 0; argb32 && i < stored && !anyAlpha; ++i)
            anyAlpha = data[pos + i * bpp + 3] != 0;
        pos += size_t(stored * bpp);
        next += count;
    }
    return DecodeError::None;
}

// Zero attribute bits and alpha bytes all zero: a writer that left the byte
// unused, and the picture is opaque.
bool CarriesAlpha(const TgaLayout& l, bool anyAlpha) {
    // An Argb32 picture is treated as opaque only when it declares no attribute bits and every
    // alpha byte is zero.
    return l.kind == PixelKind::Argb16 ||
           (l.kind == PixelKind::Argb32 && (l.attributeBits != 0 || anyAlpha));
}

void DescribeTga(const TgaLayout& l, bool anyAlpha, Info& out) {
    out.width = l.h.width;
    out.height = l.h.height;
    out.format = FileFormat::Tga;
    out.grey = l.kind == PixelKind::Grey8;
    out.hasAlpha = CarriesAlpha(l, anyAlpha);
}

} // namespace

DecodeError ReadTgaInfo(const uint8_t* data, size_t size, Info& out) {
    out = Info{};
    TgaLayout l;
    if (DecodeError e = ParseTga(data, size, l); e != DecodeError::None)
        return e;
    bool anyAlpha = false;
    if (DecodeError e = SurveyAlpha(data, size, l, anyAlpha); e != DecodeError::None)
        return e;
    DescribeTga(l, anyAlpha, out);
    return DecodeError::None;
}

// Returns nullopt when the head is shorter than a header or the data is run-length, leaving those
// cases to a reading of the whole file. ParseTga is given the file's full size but reads only the
// 18 header bytes, which the head is checked to hold.
std::optional<DecodeError> detail::ReadTgaFileInfo(const FileHead& file, Info& out) {
    out = Info{};
    // The header, with the file's size, decides as the whole file would. Run-
    // length packets are walked through the whole file; raw pixels are read
    // only as far as the first with alpha, when alpha is asked about.
    TgaLayout l;
    if (file.size < kHeaderSize)
        return std::nullopt;
    if (DecodeError e = ParseTga(file.data, size_t(file.fileSize), l); e != DecodeError::None)
        return e;
    if (l.rle)
        return std::nullopt;
    bool anyAlpha = false;
    constexpr uint64_t kPart = 64 * 1024;
    os::ByteBuffer part;
    // Only Argb32 pictures are scanned, in 64 KB parts, stopping at the first nonzero alpha. A
    // 1024 x 1024 picture of 4 MB takes at most 64 reads. Both kPart and end - pos are multiples
    // of 4, so each part holds whole pixels.
    for (uint64_t pos = l.pixelStart, end = l.pixelStart + l.pixelCount * 4;
         l.kind == PixelKind::Argb32 && pos < end && !anyAlpha; pos += kPart) {
        const size_t bytes = size_t(std::min(kPart, end - pos));
        // A short or failed read gives Open, not Truncated: ParseTga has already matched the
        // file's size against its pixels.
        if (!(*file.read)(pos, bytes, &part) || part.size() != bytes)
            return DecodeError::Open;
        anyAlpha = AnyAlpha(part.data(), bytes / 4);
    }
    DescribeTga(l, anyAlpha, out);
    return DecodeError::None;
}

DecodeError DecodeTga(const uint8_t* data, size_t size, Image& out) {
    out = Image{};
    TgaLayout l;
    if (DecodeError e = ParseTga(data, size, l); e != DecodeError::None)
        return e;
    const Header& h = l.h;

    if (DecodeError e = detail::AllocatePixels(out, h.width, h.height, FileFormat::Tga);
        e != DecodeError::None)
        return e;

    // Aggregate initialisation follows Decoder's field order; next, x, y and anyAlpha keep their
    // defaults.
    Decoder d{data,
              size,
              size_t(l.pixelStart),
              h.width,
              h.height,
              l.kind,
              l.bytesPerPixel,
              (h.descriptor & kDescRightToLeft) != 0,
              (h.descriptor & kDescTopToBottom) != 0,
              out.rgba.data(),
              l.pixelCount};
    DecodeError e = l.rle ? d.Rle() : d.Raw();
    // A failed decode empties out rather than returning a partly filled picture.
    if (e != DecodeError::None) {
        out = Image{};
        return e;
    }

    out.grey = l.kind == PixelKind::Grey8;
    out.hasAlpha = CarriesAlpha(l, d.anyAlpha);
    // An Argb32 picture without alpha has zero alpha bytes, which would read as fully transparent,
    // so they are set to 255.
    if (l.kind == PixelKind::Argb32 && !out.hasAlpha)
        for (size_t i = 3; i < out.rgba.size(); i += 4)
            out.rgba[i] = 255;
    return DecodeError::None;
}

} // namespace img
