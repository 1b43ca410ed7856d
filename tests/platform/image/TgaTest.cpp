/*
 * Tests the TGA decoder. A parameterised round trip encodes noise with tk::EncodeTga for every mix
 * of 1, 3 or 4 channels, raw or run-length, and top-left or bottom-left origin, then decodes it
 * back. Files built by hand from Header and read through Decoded then check the four pixel orders,
 * 16- and 15-bit colour, when alpha counts, run-length packets that span rows, skipped ID and
 * colour-map bytes, and the kind of error each bad header gets. Decoded expects DecodeError::None,
 * so it serves only files meant to decode.
 */
#include <gtest/gtest.h>

#include "ImageTestUtil.h"

namespace {

using img::DecodeError;
using imgtest::Append16;

// channels is bytes per pixel (1 grey, 3 colour, 4 colour with alpha); rle picks run-length
// packets, and topLeft picks the origin.
struct TgaCase {
    int channels;
    bool rle;
    bool topLeft;
};

// Builds a distinct name per case for gtest, e.g. {3, true, false} gives "24bitRleBottomLeft".
std::string TgaCaseName(const testing::TestParamInfo<TgaCase>& info) {
    const TgaCase& c = info.param;
    return std::to_string(c.channels * 8) + "bit" + (c.rle ? "Rle" : "Raw") +
           (c.topLeft ? "TopLeft" : "BottomLeft");
}

class TgaRoundTrip : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaRoundTrip, DecodesWhatTheWriterWrote) {
    const TgaCase c = GetParam();
    // Width and height differ, so a decoder that swapped them would fail the checks below.
    const imgtest::Pixels px = imgtest::MakeNoise(37, 23, c.channels);
    std::vector<uint8_t> file;
    ASSERT_TRUE(tk::EncodeTga(px.View(), {c.rle, c.topLeft}, file));

    img::Image im;
    ASSERT_EQ(img::DecodeTga(file.data(), file.size(), im), DecodeError::None);
    EXPECT_EQ(im.width, 37);
    EXPECT_EQ(im.height, 23);
    EXPECT_EQ(im.format, img::FileFormat::Tga);
    // Grey is reported only for one channel, and alpha only for four.
    EXPECT_EQ(im.grey, c.channels == 1);
    EXPECT_EQ(im.hasAlpha, c.channels == 4);
    EXPECT_EQ(im.rgba, imgtest::ExpectedRgba(px));
}

INSTANTIATE_TEST_SUITE_P(AllVariants, TgaRoundTrip,
                         testing::Values(TgaCase{1, false, false}, TgaCase{1, false, true},
                                         TgaCase{1, true, false}, TgaCase{1, true, true},
                                         TgaCase{3, false, false}, TgaCase{3, false, true},
                                         TgaCase{3, true, false}, TgaCase{3, true, true},
                                         TgaCase{4, false, false}, TgaCase{4, false, true},
                                         TgaCase{4, true, false}, TgaCase{4, true, true}),
                         TgaCaseName);

TEST(TgaWriter, RleShrinksFlatPictures) {
    // Every byte is 77, so the whole picture is a single colour. Raw is 18 + 64*16*3 = 3090 bytes.
    // Even one 4-byte run packet per row would give 18 + 16*4 = 82 bytes, and 82 * 10 = 820 is
    // less than 3090.
    imgtest::Pixels flat{64, 16, 3, std::vector<uint8_t>(64 * 16 * 3, 77)};
    std::vector<uint8_t> raw, rle;
    ASSERT_TRUE(tk::EncodeTga(flat.View(), {false, false}, raw));
    ASSERT_TRUE(tk::EncodeTga(flat.View(), {true, false}, rle));
    EXPECT_LT(rle.size() * 10, raw.size());
}

// A header for hand-made files; pixels are appended by the test.
std::vector<uint8_t> Header(uint8_t type, int width, int height, uint8_t depth,
                            uint8_t descriptor) {
    // Twelve bytes are type, colour-map and origin fields with zeros except the image type. Then
    // come width, height, depth and descriptor, 18 bytes in all, so index 16 is the depth and
    // index 17 the descriptor that later tests patch.
    std::vector<uint8_t> h = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Append16(h, uint32_t(width));
    Append16(h, uint32_t(height));
    h.push_back(depth);
    h.push_back(descriptor);
    return h;
}

// EXPECT rather than ASSERT lets the caller go on, and the rgba is returned even when decoding
// failed.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& file, img::Image& im) {
    EXPECT_EQ(img::DecodeTga(file.data(), file.size(), im), DecodeError::None);
    return im.rgba;
}

// Four pixels 10, 20, 30, 40 in file order, 2x2, in each pixel order: grey,
// and 32-bit raw and run-length encoded (one packet of the four), whose rows
// of pixels laid left to right are copied a stretch at a time.
TEST(TgaDecoder, HonoursAllFourPixelOrders) {
    struct Order {
        uint8_t descriptor;
        std::vector<uint8_t> topRowThenBottom;
    };
    // Bit 0x10 runs rows right to left and bit 0x20 runs them top to bottom. With 0x00, the first
    // file row 10, 20 is the bottom one, so the top row reads 30, 40.
    const Order orders[] = {
        {0x00, {30, 40, 10, 20}}, // bottom-left origin
        {0x10, {40, 30, 20, 10}}, // bottom-right
        {0x20, {10, 20, 30, 40}}, // top-left
        {0x30, {20, 10, 40, 30}}, // top-right
    };
    // Type 3 is raw grey, 2 is raw true colour and 10 is run-length true colour.
    const struct { uint8_t type, depth; } kinds[] = {{3, 8}, {2, 32}, {10, 32}};
    for (const auto& k : kinds)
        for (const Order& o : orders) {
            std::vector<uint8_t> file =
                Header(k.type, 2, 2, k.depth, uint8_t(o.descriptor | (k.depth == 32 ? 8 : 0)));
            if (k.type == 10)
                file.push_back(3); // a packet of four pixels as they come
            for (const uint8_t v : {10, 20, 30, 40}) {
                if (k.depth == 8)
                    file.push_back(v);
                else // blue, green, red, alpha
                    file.insert(file.end(), {uint8_t(v + 1), uint8_t(v + 2), v, uint8_t(v + 3)});
            }
            img::Image im;
            const std::vector<uint8_t> rgba = Decoded(file, im);
            ASSERT_EQ(rgba.size(), 16u);
            for (int i = 0; i < 4; ++i) {
                const int v = o.topRowThenBottom[size_t(i)];
                const std::vector<int> want = k.depth == 8
                                                  ? std::vector<int>{v, v, v, 255}
                                                  : std::vector<int>{v, v + 2, v + 1, v + 3};
                EXPECT_EQ(std::vector<int>(rgba.begin() + i * 4, rgba.begin() + i * 4 + 4), want)
                    << int(k.depth) << " bits, type " << int(k.type) << ", descriptor "
                    << int(o.descriptor) << ", pixel " << i;
            }
        }
}

TEST(TgaDecoder, SixteenBitUsesTheAlphaBitOnlyWhenDeclared) {
    // Bit 15 is the attribute bit, followed by five bits each of red, green and blue. 0xFC00 is
    // full red plus that bit, and blue 16 of 31 comes out as 132.
    const uint16_t pixels[] = {0xFC00, 0x03E0, 0x0010}; // red + alpha, green, blue 16
    for (const uint8_t attributeBits : {0, 1}) {
        std::vector<uint8_t> file = Header(2, 3, 1, 16, uint8_t(0x20 | attributeBits));
        for (uint16_t p : pixels)
            Append16(file, p);
        img::Image im;
        const std::vector<uint8_t> rgba = Decoded(file, im);
        // Only with one attribute bit declared does the top bit become alpha: set gives 255 and
        // clear gives 0. Otherwise every pixel is opaque.
        const uint8_t a0 = 255, a1 = attributeBits ? 0 : 255;
        EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 0, 0, a0, 0, 255, 0, a1, 0, 0, 132, a1}));
        EXPECT_EQ(im.hasAlpha, attributeBits != 0);
    }
    // At 15 bits the top bit of 0x7FFF is never alpha, so all three channels at 31 give opaque
    // white.
    std::vector<uint8_t> file15 = Header(2, 1, 1, 15, 0x20);
    Append16(file15, 0x7FFF);
    img::Image im;
    EXPECT_EQ(Decoded(file15, im), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(TgaDecoder, ThirtyTwoBitAlphaOfZerosIsOpaqueUnlessDeclared) {
    // Attribute bits 0 with every alpha byte 0: the byte is unused.
    std::vector<uint8_t> file = Header(2, 2, 1, 32, 0x20);
    // Each pixel is stored blue, green, red, alpha, so 1, 2, 3 reads as red 3, green 2, blue 1.
    file.insert(file.end(), {1, 2, 3, 0, 4, 5, 6, 0});
    img::Image im;
    EXPECT_EQ(Decoded(file, im), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
    EXPECT_FALSE(im.hasAlpha);

    // Declared alpha is kept even when all of it is zero.
    file[17] = 0x28;
    // The descriptor at index 17 now holds 0x28, which is top-left plus 8 attribute bits.
    EXPECT_EQ(Decoded(file, im), (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 0}));
    EXPECT_TRUE(im.hasAlpha);

    // Undeclared but used alpha is kept.
    file[17] = 0x20;
    // Index 21 is the first pixel's alpha byte (18 + 3). One non-zero value marks the alpha as
    // used.
    file[21] = 9;
    EXPECT_EQ(Decoded(file, im), (std::vector<uint8_t>{3, 2, 1, 9, 6, 5, 4, 0}));
    EXPECT_TRUE(im.hasAlpha);
}

TEST(TgaDecoder, RlePacketsMayCrossRows) {
    // 3x2 grey, top-left: a run of 4 (two rows), then a raw packet of 2.
    std::vector<uint8_t> file = Header(11, 3, 2, 8, 0x20);
    // 0x83 is a run (high bit) of 3 + 1 = 4 pixels of 50, filling row 0 and the first pixel of row
    // 1. 0x01 is a raw packet of 2 pixels.
    file.insert(file.end(), {0x83, 50, 0x01, 60, 70});
    img::Image im;
    const std::vector<uint8_t> rgba = Decoded(file, im);
    ASSERT_EQ(rgba.size(), 24u);
    const uint8_t expected[] = {50, 50, 50, 50, 60, 70};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rgba[size_t(i) * 4 + 1], expected[i]) << i;
}

TEST(TgaDecoder, SkipsImageIdAndColourMap) {
    std::vector<uint8_t> file = Header(2, 1, 1, 24, 0x20);
    file[0] = 5;                // ID length
    file[1] = 1;                // a colour map, unused by true-colour data
    imgtest::Put16(file, 5, 3); // 3 entries
    file[7] = 24;               // of 3 bytes
    // 5 ID bytes plus 3 map entries of 3 bytes gives 14 bytes for the decoder to skip.
    file.insert(file.end(), 5 + 9, 0xEE);
    file.insert(file.end(), {10, 20, 30});
    img::Image im;
    EXPECT_EQ(Decoded(file, im), (std::vector<uint8_t>{30, 20, 10, 255}));
}

TEST(TgaDecoder, RejectsPacketsThatRunPastThePicture) {
    // 2x2 grey: a run of 5 and a raw packet of 5, each one pixel too many.
    std::vector<uint8_t> run = Header(11, 2, 2, 8, 0);
    // 0x84 asks for 5 pixels of value 1 in a 4-pixel picture.
    run.insert(run.end(), {0x84, 1});
    std::vector<uint8_t> raw = Header(11, 2, 2, 8, 0);
    raw.insert(raw.end(), {0x04, 1, 2, 3, 4, 5});
    // A valid first packet, then one that overflows what is left.
    std::vector<uint8_t> late = Header(11, 2, 2, 8, 0);
    // 0x82 fills 3 pixels, then 0x81 asks for 2 where only 1 is left.
    late.insert(late.end(), {0x82, 1, 0x81, 2});
    for (const auto* file : {&run, &raw, &late}) {
        img::Image im;
        EXPECT_EQ(img::DecodeTga(file->data(), file->size(), im), DecodeError::Corrupt);
        // A corrupt file must leave no partial pixels behind.
        EXPECT_TRUE(im.rgba.empty());
    }
}

TEST(TgaDecoder, RejectsBadHeadersWithTheirKindOfError) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        DecodeError expected;
    };
    auto withPixels = [](std::vector<uint8_t> h, size_t bytes) {
        h.insert(h.end(), bytes, 0x40);
        return h;
    };
    std::vector<uint8_t> colourMapType2 = withPixels(Header(2, 2, 2, 24, 0), 12);
    colourMapType2[1] = 2;
    std::vector<uint8_t> badMapEntry = withPixels(Header(2, 2, 2, 24, 0), 12);
    badMapEntry[1] = 1;
    badMapEntry[7] = 7;
    const Case cases[] = {
        {"zero width", withPixels(Header(2, 0, 2, 24, 0), 12), DecodeError::Corrupt},
        {"zero height", withPixels(Header(3, 2, 0, 8, 0), 4), DecodeError::Corrupt},
        {"too wide", withPixels(Header(3, 20000, 1, 8, 0), 20000), DecodeError::TooLarge},
        {"odd depth", withPixels(Header(2, 2, 2, 12, 0), 12), DecodeError::Corrupt},
        {"grey with alpha", withPixels(Header(3, 2, 2, 16, 0), 8), DecodeError::Unsupported},
        {"colour mapped", withPixels(Header(1, 2, 2, 8, 0), 4), DecodeError::Unsupported},
        {"no image", Header(0, 2, 2, 8, 0), DecodeError::Unsupported},
        {"unknown type", withPixels(Header(7, 2, 2, 8, 0), 4), DecodeError::Corrupt},
        {"interleaved", withPixels(Header(3, 2, 2, 8, 0x40), 4), DecodeError::Unsupported},
        {"colour map type 2", colourMapType2, DecodeError::Corrupt},
        {"colour map entry size", badMapEntry, DecodeError::Corrupt},
        // Largest accepted size, but the data cannot hold it: refused before allocating.
        {"huge raw", withPixels(Header(2, 4096, 4096, 32, 0), 64), DecodeError::Truncated},
        {"huge rle", withPixels(Header(10, 4096, 4096, 32, 0), 64), DecodeError::Truncated},
        {"too many pixels", withPixels(Header(11, 8192, 8192, 8, 0), 64), DecodeError::TooLarge},
    };
    for (const Case& c : cases) {
        img::Image im;
        EXPECT_EQ(img::DecodeTga(c.file.data(), c.file.size(), im), c.expected) << c.what;
        // Every rejection, whatever its kind, leaves rgba empty.
        EXPECT_TRUE(im.rgba.empty()) << c.what;
    }
}

} // namespace
