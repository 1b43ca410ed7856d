/*
 * Tests the PNG decoder against three kinds of input. The first is the project writer's own files
 * for each channel count. The second is files written straight through libpng in layouts that
 * writer never makes: palette with tRNS, 16-bit, 1-bit grey, a grey key, and Adam7. The third is
 * copies with one field damaged, each expected to fail with its own error kind. The helpers walk
 * chunks by their length fields, rewrite a chunk's CRC so a change gets past the checksum to the
 * field checks, and deflate the pixel data again so the stream runs on past the last row.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "ImageTestUtil.h"

namespace {

using img::DecodeError;

// Offset of the first chunk of the given type (its length field).
size_t FindChunk(const std::vector<uint8_t>& file, const char* type) {
    // Chunks start after the 8-byte signature, and each is 4 length + 4 type + body + 4 CRC bytes.
    // So the next one begins 12 + length on, e.g. a 13-byte IHDR at 8 is followed by a chunk at
    // 33.
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
                                uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return at;
        at += 12 + length;
    }
    // With no match the test is marked failed and 0 is returned, the signature's offset.
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

void FixCrc(std::vector<uint8_t>& file, size_t chunk) {
    const uint32_t length = uint32_t(file[chunk]) << 24 | uint32_t(file[chunk + 1]) << 16 |
                            uint32_t(file[chunk + 2]) << 8 | file[chunk + 3];
    // The CRC covers the type and body (length + 4 bytes from chunk + 4), not the length field. It
    // is stored big-endian right after the body, so the length field must already be final.
    const uLong crc = crc32(0L, &file[chunk + 4], uInt(length + 4));
    for (int i = 0; i < 4; ++i)
        file[chunk + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

void PutBe32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        file[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The file with its pixel data deflated anew: the rows, flushed, then `zeros`
// zero bytes more in the same stream, which never ends.
std::vector<uint8_t> RunOnPastTheRows(const std::vector<uint8_t>& file, size_t zeros) {
    // The length iend - idat - 12 is exactly one chunk's body, so the pixel data must be a single
    // IDAT directly before IEND. The inflated rows must fit in the 64 KiB ahead of the zero tail.
    const size_t idat = FindChunk(file, "IDAT"), iend = FindChunk(file, "IEND");
    std::vector<uint8_t> data((size_t(1) << 16) + zeros, 0); // the rows, then the zeros
    uLongf rows = uLongf(data.size());
    EXPECT_EQ(uncompress(data.data(), &rows, &file[idat + 8], uLong(iend - idat - 12)), Z_OK);
    // Copies everything through IDAT's type; its length field is rewritten below once the new size
    // is known.
    std::vector<uint8_t> out(file.begin(), file.begin() + long(idat) + 8);
    // compressBound plus slack keeps avail_out from running out across both deflate calls.
    out.resize(out.size() + compressBound(uLong(data.size())) + 64);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_out = &out[idat + 8];
    z.avail_out = uInt(out.size() - idat - 8);
    // Both calls use Z_SYNC_FLUSH and none uses Z_FINISH, so the zlib stream gets no final block
    // and no trailing checksum. The decoder must accept it once it has all the rows.
    for (const size_t n : {size_t(rows), zeros}) {
        // After the first call every row is consumed, so total_in equals rows and the second call
        // reads the zero bytes past them.
        z.next_in = &data[z.total_in];
        z.avail_in = uInt(n);
        deflate(&z, Z_SYNC_FLUSH);
    }
    // Header plus compressed body plus 4 bytes for the CRC that FixCrc fills.
    out.resize(idat + 8 + z.total_out + 4);
    // Set before FixCrc, which takes the body length from this field.
    PutBe32(out, idat, uint32_t(z.total_out));
    deflateEnd(&z);
    FixCrc(out, idat);
    out.insert(out.end(), file.begin() + long(iend), file.end());
    return out;
}

// The parameter is the channel count, 1 to 4.
class PngRoundTrip : public testing::TestWithParam<int> {};

TEST_P(PngRoundTrip, DecodesWhatTheWriterWrote) {
    const int channels = GetParam();
    const imgtest::Pixels px = imgtest::MakeNoise(37, 23, channels);
    std::vector<uint8_t> file;
    ASSERT_TRUE(tk::EncodePng(px.View(), file));

    img::Image im;
    ASSERT_EQ(img::DecodePng(file.data(), file.size(), im), DecodeError::None);
    EXPECT_EQ(im.width, 37);
    EXPECT_EQ(im.height, 23);
    EXPECT_EQ(im.format, img::FileFormat::Png);
    // One and two channels are grey, and two and four carry alpha.
    EXPECT_EQ(im.grey, channels <= 2);
    EXPECT_EQ(im.hasAlpha, channels == 2 || channels == 4);
    EXPECT_EQ(im.rgba, imgtest::ExpectedRgba(px));
    // Every row is there whatever follows them, and nothing past them is inflated.
    for (const size_t zeros : {size_t(0), size_t(4) << 20}) {
        // Each zeros value gives a stream with no end, which DecodePng must still accept.
        const std::vector<uint8_t> runOn = RunOnPastTheRows(file, zeros);
        ASSERT_EQ(img::DecodePng(runOn.data(), runOn.size(), im), DecodeError::None) << zeros;
        EXPECT_EQ(im.rgba, imgtest::ExpectedRgba(px)) << zeros;
    }
}

std::string LayoutName(const testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Grey", "GreyAlpha", "Rgb", "Rgba"};
    // Channel count 1..4 maps to index 0..3 for the test name suffix.
    return kNames[info.param - 1];
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngRoundTrip, testing::Values(1, 2, 3, 4), LayoutName);

// A PNG written with libpng itself, for layouts our writer never makes.
struct RawPng {
    RawPng(int w, int h, int type, int depth)
        : width(w), height(h), colorType(type), bitDepth(depth) {}
    int width, height, colorType, bitDepth;
    bool interlaced = false;
    // The row length in bytes is derived in Write as rows.size() / height, so rows must hold
    // exactly height equal rows.
    std::vector<uint8_t> rows; // packed rows as stored, rowBytes each
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;
    // Any negative value means no grey key and no tRNS chunk.
    int greyKey = -1; // grey value made transparent by tRNS
};

// Write callback: libpng's io pointer is the output vector set by png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

bool WriteWithLibpng(const RawPng& layout, std::vector<png_bytep>& rows,
                     std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng long-jumps here on any write error; the structs are freed and false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                 layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    // A palette alpha list shorter than the palette leaves the remaining entries opaque.
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()),
                     nullptr);
    png_color_16 key{};
    // Filled unconditionally but passed to libpng only when greyKey is not negative.
    key.gray = png_uint_16(layout.greyKey);
    if (layout.greyKey >= 0)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    // png_write_image takes whole rows and makes the Adam7 passes itself when interlacing is set.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<uint8_t> Write(const RawPng& layout) {
    const size_t rowBytes = layout.rows.size() / size_t(layout.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.rows.data()) + size_t(y) * rowBytes);
    std::vector<uint8_t> out;
    EXPECT_TRUE(WriteWithLibpng(layout, rows, out));
    return out;
}

// Fails the test on any error but still returns the image for the caller's checks.
img::Image Decode(const std::vector<uint8_t>& file) {
    img::Image im;
    EXPECT_EQ(img::DecodePng(file.data(), file.size(), im), DecodeError::None);
    return im;
}

TEST(PngDecoder, ExpandsPaletteWithTransparency) {
    RawPng layout{5, 1, PNG_COLOR_TYPE_PALETTE, 2};
    layout.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    layout.paletteAlpha = {0, 128};         // entries 2 and 3 stay opaque
    // The 2-bit indices read 00 01 10 11 then 00. Entry 0 gets alpha 0 and entry 1 gets 128, so
    // the expected pixels are red/0, green/128, blue/255, (10,20,30)/255 and red/0.
    layout.rows = {0b00011011, 0b00000000}; // indices 0 1 2 3 0
    const img::Image im = Decode(Write(layout));
    EXPECT_EQ(im.rgba, (std::vector<uint8_t>{255, 0,   0,  0,  0,  255, 0,   128, 0, 0,
                                             255, 255, 10, 20, 30, 255, 255, 0,   0, 0}));
    EXPECT_TRUE(im.hasAlpha);
    EXPECT_FALSE(im.grey);
}

TEST(PngDecoder, ScalesSixteenBitChannels) {
    RawPng layout{2, 1, PNG_COLOR_TYPE_RGB, 16};
    // Big-endian 16-bit samples; v * 257 is exactly v in 8 bits.
    for (int v : {0, 255, 17, 34, 51, 200})
        layout.rows.insert(layout.rows.end(), {uint8_t(v), uint8_t(v)});
    img::Image im = Decode(Write(layout));
    EXPECT_EQ(im.rgba, (std::vector<uint8_t>{0, 255, 17, 255, 34, 51, 200, 255}));
    EXPECT_FALSE(im.hasAlpha);

    RawPng ga{1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16};
    // Grey 0x8080 scales to 128 and alpha 0xFFFF to 255, with grey copied into R, G and B.
    ga.rows = {0x80, 0x80, 0xFF, 0xFF};
    im = Decode(Write(ga));
    EXPECT_EQ(im.rgba, (std::vector<uint8_t>{128, 128, 128, 255}));
    EXPECT_TRUE(im.grey);
    EXPECT_TRUE(im.hasAlpha);
}

TEST(PngDecoder, WidensLowBitGrey) {
    RawPng layout{10, 2, PNG_COLOR_TYPE_GRAY, 1};
    // Ten 1-bit pixels need two bytes a row and the last six bits are padding. Row 0 reads
    // 1011000001 and row 1 reads 0000000011, which gives the expected list.
    layout.rows = {0b10110000, 0b01000000, 0b00000000, 0b11000000};
    const img::Image im = Decode(Write(layout));
    const uint8_t expected[20] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    ASSERT_EQ(im.rgba.size(), 80u);
    for (size_t i = 0; i < 20; ++i) {
        // Only red is checked; a 1-bit 1 widens to 255.
        EXPECT_EQ(im.rgba[i * 4], expected[i] ? 255 : 0) << i;
        EXPECT_EQ(im.rgba[i * 4 + 3], 255) << i;
    }
    EXPECT_TRUE(im.grey);
    EXPECT_FALSE(im.hasAlpha);
}

TEST(PngDecoder, GreyKeyBecomesTransparent) {
    RawPng layout{3, 1, PNG_COLOR_TYPE_GRAY, 8};
    // Both pixels equal to the key 7 get alpha 0, while the 8 stays opaque.
    layout.rows = {7, 8, 7};
    layout.greyKey = 7;
    const img::Image im = Decode(Write(layout));
    EXPECT_EQ(im.rgba, (std::vector<uint8_t>{7, 7, 7, 0, 8, 8, 8, 255, 7, 7, 7, 0}));
    EXPECT_TRUE(im.grey);
    EXPECT_TRUE(im.hasAlpha);
}

TEST(PngDecoder, ReadsInterlacedPictures) {
    // Sizes that leave the last passes, or all but the first, empty.
    for (const auto& [width, height] : {std::pair{13, 11}, {1, 1}, {6, 1}, {1, 6}}) {
        const imgtest::Pixels px = imgtest::MakeNoise(width, height, 4);
        RawPng layout{width, height, PNG_COLOR_TYPE_RGBA, 8};
        layout.interlaced = true;
        layout.rows = px.data;
        const std::vector<uint8_t> file = Write(layout);
        EXPECT_EQ(Decode(file).rgba, imgtest::ExpectedRgba(px)) << width << " x " << height;
        EXPECT_EQ(Decode(RunOnPastTheRows(file, size_t(1) << 20)).rgba, imgtest::ExpectedRgba(px))
            << width << " x " << height;
    }
}

TEST(PngDecoder, RejectsDamageWithItsKindOfError) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(tk::EncodePng(imgtest::MakeNoise(9, 7, 3).View(), good));
    const size_t ihdr = FindChunk(good, "IHDR");
    const size_t idat = FindChunk(good, "IDAT");
    const size_t iend = FindChunk(good, "IEND");

    struct Case {
        const char* what;
        size_t at;
        int kind; // 0: one byte, 4: a big-endian 32-bit value
        uint32_t value;
        // Cases left at 0 damage a byte under a checksum and expect the checksum to catch it. The
        // others recompute the CRC so the damaged field itself is judged.
        size_t fixCrcOf; // chunk whose CRC is made right again, 0 for none
        DecodeError expected;
    };
    const Case cases[] = {
        {"signature", 1, 0, 'Q', 0, DecodeError::Corrupt},
        {"header checksum", ihdr + 8, 4, 10, 0, DecodeError::Corrupt},
        {"zero width", ihdr + 8, 4, 0, ihdr, DecodeError::Corrupt},
        {"too wide", ihdr + 8, 4, 20000, ihdr, DecodeError::TooLarge},
        {"too tall", ihdr + 12, 4, 20000, ihdr, DecodeError::TooLarge},
        {"absurd width", ihdr + 8, 4, 0x7FFFFFFF, ihdr, DecodeError::Corrupt},
        {"bad bit depth for RGB", ihdr + 16, 0, 4, ihdr, DecodeError::Corrupt},
        {"unknown colour type", ihdr + 17, 0, 5, ihdr, DecodeError::Corrupt},
        {"big picture, little data", ihdr + 8, 4, 16384, ihdr, DecodeError::Truncated},
        {"deflate stream", idat + 8, 4, 0xDEADBEEF, idat, DecodeError::Corrupt},
        {"pixel data checksum", idat + 20, 0, 0x55, 0, DecodeError::Corrupt},
        {"pixel data's own checksum", iend - 1, 0, 0x55, 0, DecodeError::Corrupt},
        {"end chunk checksum", iend + 8, 0, 0x55, 0, DecodeError::Corrupt},
        {"second header after the pixels", iend + 4, 4, 0x49484452, iend, DecodeError::Corrupt},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        if (c.kind == 4)
            PutBe32(file, c.at, c.value);
        else
            file[c.at] = uint8_t(c.value);
        if (c.fixCrcOf)
            FixCrc(file, c.fixCrcOf);
        // A case whose value equals the byte already there would test nothing.
        ASSERT_NE(file, good) << c.what;
        img::Image im;
        EXPECT_EQ(img::DecodePng(file.data(), file.size(), im), c.expected) << c.what;
        // On every failure the decoder must leave no pixels behind.
        EXPECT_TRUE(im.rgba.empty()) << c.what;
    }
}

} // namespace
