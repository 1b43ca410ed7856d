// Textures and surfaces from picture files written by the toolkit writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "RecordingFixture.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/Refusal.h"
#include "platform/gpu/TextureLoader.h"
#include "support/TempDir.h"
#include "tools/lib/ImageWriter.h"

using namespace gpu;
using gputest::Owned;
namespace fs = std::filesystem;

namespace {

// RGBA pixels of a w x h picture where pixel (x, y) has a distinct colour.
std::vector<uint8_t> Pattern(int w, int h, int channels) {
    // Pixels are appended row by row with x fastest, so pixel (x, y) starts at byte (y * w + x) *
    // channels. For (1, 2) the RGBA is 40, 100, 190, 195. With 3 channels only the first three
    // bytes are kept. With one channel only the first byte is kept, and it is replaced by x * 30 +
    // y * 7.
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t rgba[4] = {uint8_t(x * 40), uint8_t(y * 50), uint8_t(200 - x * 10),
                               uint8_t(255 - (x + y) * 20)};
            if (channels == 1)
                rgba[0] = uint8_t(x * 30 + y * 7);
            px.insert(px.end(), rgba, rgba + channels);
        }
    return px;
}

// SetUp stops the test before Start if the temporary directory could not be made, since every test
// writes its pictures there.
class TextureLoaderTest : public gputest::RecordingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        Start();
    }
    std::string Path(const std::string& name) const { return dir_.Path(name); }

    // Reads level `level` of a texture as ARGB words through the format's expansion.
    std::vector<uint32_t> ReadArgb(Texture* t, uint32_t level) {
        SurfaceDesc d;
        EXPECT_EQ(t->GetLevelDesc(level, &d), kOk);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(level, &lr, nullptr, 0), kOk);
        std::vector<uint32_t> out;
        std::vector<uint8_t> rgba(d.width * 4);
        for (uint32_t y = 0; y < d.height; ++y) {
            ExpandRow(d.format, static_cast<uint8_t*>(lr.bits) + y * lr.pitch, d.width,
                      rgba.data());
            for (uint32_t x = 0; x < d.width; ++x) {
                const uint8_t* p = &rgba[x * 4];
                out.push_back(uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2]);
            }
        }
        // The level is unlocked before returning, so a later lock of the same level in the caller
        // can succeed.
        EXPECT_EQ(t->UnlockRect(level), kOk);
        return out;
    }

    // Wraps CreateTextureFromFileEx with a managed pool, the triangle filter and no colour key.
    // Width and height default to kDefault, so the picture keeps its own size unless a test asks
    // otherwise.
    Result Load(const std::string& path, Texture** out, uint32_t mips = kDefault,
                uint32_t format = Fmt::Unknown, uint32_t colorKey = 0, ImageInfo* info = nullptr,
                uint32_t w = kDefault, uint32_t h = kDefault) {
        return CreateTextureFromFileEx(device_.get(), path, w, h, mips, 0, format, Pool::Managed,
                                       Filter::Triangle, kDefault, colorKey, info, out);
    }

    testsupport::TempDir dir_;
};

TEST_F(TextureLoaderTest, EachFileTypeKeepsItsSizeAndPixels) {
    const int w = 5, h = 3;
    auto rgba = Pattern(w, h, 4);
    auto rgb = Pattern(w, h, 3);
    ASSERT_TRUE(tk::WritePng(Path("a.png"), {rgba.data(), w, h, 4}));
    ASSERT_TRUE(tk::WriteTga(Path("a.tga"), {rgba.data(), w, h, 4}, {true, false}));
    ASSERT_TRUE(tk::WriteBmp(Path("a.bmp"), {rgb.data(), w, h, 3}));

    struct Case {
        const char* file;
        uint32_t fileFormat, format;
        bool alpha;
    } cases[] = {{"a.png", 3, Fmt::A8R8G8B8, true},
                 {"a.tga", 2, Fmt::A8R8G8B8, true},
                 {"a.bmp", 0, Fmt::X8R8G8B8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Texture* t = nullptr;
        ImageInfo info;
        ASSERT_EQ(Load(Path(c.file), &t, 1, Fmt::Unknown, 0, &info), kOk);
        Owned<Texture> tex(t);
        EXPECT_EQ(info.width, 5u);
        EXPECT_EQ(info.height, 3u);
        EXPECT_EQ(info.imageFileFormat, c.fileFormat);
        EXPECT_EQ(info.format, c.format);
        ASSERT_EQ(tex->GetLevelCount(), 1u);
        SurfaceDesc d;
        ASSERT_EQ(tex->GetLevelDesc(0, &d), kOk);
        EXPECT_EQ(d.width, 5u) << "no rounding to a power of two";
        EXPECT_EQ(d.height, 3u);
        EXPECT_EQ(d.format, c.format);
        auto got = ReadArgb(t, 0);
        for (int i = 0; i < w * h; ++i) {
            // The BMP was written from the 3-channel pattern, so pixel i is at rgb[i * 3] and its
            // expected alpha is 255.
            const uint8_t* p = c.alpha ? &rgba[i * 4] : &rgb[i * 3];
            uint32_t a = c.alpha ? p[3] : 255;
            EXPECT_EQ(got[i], a << 24 | p[0] << 16 | p[1] << 8 | p[2]) << "pixel " << i;
        }
    }
}

TEST_F(TextureLoaderTest, JpegAndGreyPicturesBecomeOpaqueColourTextures) {
    std::vector<uint8_t> flat(16 * 8 * 3);
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 200;
        flat[i + 1] = 100;
        flat[i + 2] = 50;
    }
    // The flat colour is encoded at quality 95. JPEG is lossy, which is why the colour checks
    // below allow plus or minus 3.
    ASSERT_TRUE(tk::WriteJpeg(Path("j.jpg"), {flat.data(), 16, 8, 3}, 95));
    Texture* t = nullptr;
    ImageInfo info;
    ASSERT_EQ(Load(Path("j.jpg"), &t, 1, Fmt::Unknown, 0, &info), kOk);
    Owned<Texture> tex(t);
    EXPECT_EQ(info.imageFileFormat, 1u);
    SurfaceDesc d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.format, Fmt::X8R8G8B8);
    // Index 17 in a 16-wide picture is pixel (1, 1).
    uint32_t px = ReadArgb(t, 0)[17];
    EXPECT_EQ(px >> 24, 255u);
    EXPECT_NEAR(int(px >> 16 & 0xFF), 200, 3);
    EXPECT_NEAR(int(px >> 8 & 0xFF), 100, 3);
    EXPECT_NEAR(int(px & 0xFF), 50, 3);

    auto grey = Pattern(4, 4, 1);
    ASSERT_TRUE(tk::WritePng(Path("g.png"), {grey.data(), 4, 4, 1}));
    ASSERT_EQ(Load(Path("g.png"), &t, 1, Fmt::Unknown, 0, &info), kOk);
    Owned<Texture> gtex(t);
    EXPECT_EQ(info.format, Fmt::L8);
    gtex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.format, Fmt::X8R8G8B8);
    // In the 4x4 grey pattern index 5 is pixel (1, 1), with level 30 + 7 = 37. The file reports L8
    // while the texture is X8R8G8B8 with the grey copied into blue and green.
    uint32_t g = ReadArgb(t, 0)[5];
    EXPECT_EQ(g & 0xFF, uint32_t{grey[5]});
    EXPECT_EQ(g >> 8 & 0xFF, uint32_t{grey[5]}) << "green carries the grey level";
}

TEST_F(TextureLoaderTest, MipChainIsFullAndBoxFiltered) {
    // 4x2: left half black, right half white; alpha opaque.
    std::vector<uint8_t> px(4 * 2 * 4, 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            std::fill_n(&px[(y * 4 + x) * 4], 3, 0);
    ASSERT_TRUE(tk::WritePng(Path("m.png"), {px.data(), 4, 2, 4}));
    // Asking for 0 levels and asking for kDefault must both give the full chain.
    for (uint32_t mips : {0u, kDefault}) {
        Texture* t = nullptr;
        ASSERT_EQ(Load(Path("m.png"), &t, mips), kOk);
        Owned<Texture> tex(t);
        ASSERT_EQ(tex->GetLevelCount(), 3u); // 4x2, 2x1, 1x1
        // Level 1 is 2x1. Each pixel box-averages one uniform 2x2 half, so the results are exact
        // black and exact white.
        auto l1 = ReadArgb(t, 1);
        ASSERT_EQ(l1.size(), 2u);
        EXPECT_EQ(l1[0], 0xFF000000u);
        EXPECT_EQ(l1[1], 0xFFFFFFFFu);
        auto l2 = ReadArgb(t, 2);
        ASSERT_EQ(l2.size(), 1u);
        // The 1x1 level averages 0 and 255, which is 127.5, so either rounding passes.
        EXPECT_NEAR(int(l2[0] & 0xFF), 128, 1);
    }
    Texture* t = nullptr;
    ASSERT_EQ(Load(Path("m.png"), &t, 9), kOk) << "a longer chain than possible is cut";
    EXPECT_EQ(t->GetLevelCount(), 3u);
    // This texture is not wrapped in Owned, so it is released by hand.
    t->Release();
}

// The loader as it first was: the picture copied out and keyed, every level
// resampled in RGBA8 through whole buffers of floats and then packed. The
// loader now writes levels where they lie; its bytes must stay these.
struct RefPixels {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

// For each destination index, returns the first source index and the weights of consecutive
// sources from there. None copies index i when it exists and otherwise leaves no taps, so that
// pixel stays 0. Point takes the source under the centre (i + 0.5) * scale, capped at src - 1.
// Every other kind, Triangle and Box included, averages the span [i * scale, (i + 1) * scale) by
// overlap divided by scale. For src 3 and dst 2, i = 0 gives weights 2/3 and 1/3 from source 0,
// and i = 1 gives 1/3 and 2/3 from source 1.
std::vector<std::pair<uint32_t, std::vector<float>>> RefTaps(uint32_t src, uint32_t dst,
                                                             uint32_t kind) {
    std::vector<std::pair<uint32_t, std::vector<float>>> taps(dst);
    const double scale = double(src) / dst;
    for (uint32_t i = 0; i < dst; ++i) {
        if (kind == Filter::None) {
            if (i < src)
                taps[i] = {i, {1.0f}};
        } else if (kind == Filter::Point) {
            taps[i] = {std::min(src - 1, uint32_t((i + 0.5) * scale)), {1.0f}};
        } else {
            const double a = i * scale, b = (i + 1) * scale;
            taps[i].first = uint32_t(a);
            for (uint32_t j = uint32_t(a); j < std::min(src, uint32_t(std::ceil(b))); ++j)
                taps[i].second.push_back(
                    float(std::max(0.0, std::min(b, j + 1.0) - std::max(a, double(j))) / scale));
        }
    }
    return taps;
}

RefPixels RefResample(const RefPixels& src, uint32_t w, uint32_t h, uint32_t kind) {
    // At equal size the picture comes back unfiltered, whatever the kind.
    if (src.w == w && src.h == h)
        return src;
    auto tx = RefTaps(src.w, w, kind), ty = RefTaps(src.h, h, kind);
    // A horizontal pass into floats of w by src.h, then a vertical pass. Rounding happens once, at
    // the end, so the loader's bytes must match this exact order of float sums.
    std::vector<float> rows(size_t(w) * src.h * 4, 0.0f);
    for (uint32_t y = 0; y < src.h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (size_t k = 0; k < tx[x].second.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    rows[(size_t(y) * w + x) * 4 + c] +=
                        tx[x].second[k] * src.rgba[(size_t(y) * src.w + tx[x].first + k) * 4 + c];
    RefPixels out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                float acc = 0;
                for (size_t k = 0; k < ty[y].second.size(); ++k)
                    acc += ty[y].second[k] * rows[((ty[y].first + k) * size_t(w) + x) * 4 + c];
                out.rgba[(size_t(y) * w + x) * 4 + c] =
                    uint8_t(std::clamp(acc + 0.5f, 0.0f, 255.0f));
            }
    return out;
}

// Random pictures of every shape a chain halves through (odd sides, sides of
// one), keyed or not, scaled or not, into every kind of format: each level's
// bytes are the first loader's.
TEST_F(TextureLoaderTest, LevelsKeepTheBytesOfResamplingInFloats) {
    // A fixed seed makes every failing round reproducible.
    std::mt19937 rng(86);
    const uint32_t formats[] = {Fmt::A8R8G8B8, Fmt::X8R8G8B8, Fmt::R8G8B8, Fmt::A8,
                                Fmt::R5G6B5,   Fmt::A4R4G4B4, Fmt::L8,     Fmt::A8L8};
    const uint32_t filters[] = {Filter::Triangle, Filter::Box, Filter::Point, Filter::None};
    for (int round = 0; round < 160; ++round) {
        const uint32_t pw = 1 + rng() % 45, ph = 1 + rng() % 45, format = formats[rng() % 8];
        const bool scaled = rng() % 4 == 0;
        // One round in four asks for an explicit size from 1 to 45. The other rounds keep the
        // picture's size.
        const uint32_t w = scaled ? 1 + rng() % 45 : pw, h = scaled ? 1 + rng() % 45 : ph;
        const uint32_t filter = filters[rng() % 4], key = rng() % 3 == 0 ? 0xFF102030u : 0;
        SCOPED_TRACE(testing::Message() << pw << "x" << ph << " into " << w << "x" << h
                                        << " format " << format << " filter " << filter);
        RefPixels pic{pw, ph, std::vector<uint8_t>(size_t(pw) * ph * 4)};
        for (uint8_t& b : pic.rgba)
            b = uint8_t(rng() % 5 == 0 ? 0 : rng()); // zeros make keyed pixels likely
        const uint8_t keyRgba[4] = {0x10, 0x20, 0x30, 0xFF};
        // Every third pixel, 12 bytes apart, becomes the key colour. As ARGB the key 0xFF102030 is
        // the RGBA bytes 10 20 30 FF.
        for (size_t i = 0; i + 4 <= pic.rgba.size(); i += 4 * 3)
            std::copy_n(keyRgba, 4, &pic.rgba[i]);
        std::vector<uint8_t> png;
        ASSERT_TRUE(tk::EncodePng({pic.rgba.data(), int(pw), int(ph), 4}, png));
        Texture* t = nullptr;
        ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), png.data(), png.size(), w, h,
                                                  kDefault, 0, format, Pool::Managed, filter,
                                                  kDefault, key, nullptr, &t),
                  kOk);
        Owned<Texture> tex(t);
        // The reference keys before it resamples: matching pixels become all-zero RGBA, and only
        // when a key was given.
        for (size_t i = 0; key && i < pic.rgba.size(); i += 4)
            if (std::equal(keyRgba, keyRgba + 4, pic.rgba.data() + i))
                std::fill_n(&pic.rgba[i], 4, 0);
        // The top level goes from the picture's size to the requested size with the round's
        // filter.
        RefPixels level = RefResample(pic, w, h, filter);
        ASSERT_EQ(t->GetLevelCount(), FullMipChain(w, h));
        for (uint32_t i = 0; i < t->GetLevelCount(); ++i) {
            // Each later level is box-filtered from the previous reference level, not from the
            // picture. Sides halve with a floor of 1, so 5x1 goes to 2x1 and then 1x1.
            if (i > 0)
                level = RefResample(level, std::max(1u, w >> i), std::max(1u, h >> i), Filter::Box);
            LockedRect lr;
            ASSERT_EQ(t->LockRect(i, &lr, nullptr, Lock::ReadOnly), kOk);
            // want holds a whole row pitch, but only level.w pixels' bytes are compared, so
            // padding at the end of a row is not checked.
            std::vector<uint8_t> want(RowPitch(level.w, format));
            for (uint32_t y = 0; y < level.h; ++y) {
                PackRow(format, &level.rgba[size_t(y) * level.w * 4], level.w, want.data());
                const uint8_t* got = static_cast<const uint8_t*>(lr.bits) + y * lr.pitch;
                ASSERT_EQ(std::vector<uint8_t>(got, got + level.w * BytesPerPixel(format)),
                          std::vector<uint8_t>(want.begin(),
                                               want.begin() + level.w * BytesPerPixel(format)))
                    << "level " << i << " row " << y;
            }
            t->UnlockRect(i);
        }
    }
}

TEST_F(TextureLoaderTest, ColourKeyMakesMatchingPixelsTransparentBlack) {
    // Read as RGB triples, pixels 0 and 3 are magenta and match the key. Pixel 2 differs only by
    // one in blue, so it stays opaque.
    const uint8_t rgb[] = {255, 0, 255, 10, 20, 30, 255, 0, 254, 255, 0, 255};
    ASSERT_TRUE(tk::WriteBmp(Path("k.bmp"), {rgb, 2, 2, 3}));
    Texture* t = nullptr;
    ASSERT_EQ(Load(Path("k.bmp"), &t, 1, Fmt::Unknown, 0xFFFF00FF), kOk);
    Owned<Texture> tex(t);
    SurfaceDesc d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.format, Fmt::A8R8G8B8) << "a key needs an alpha channel";
    auto got = ReadArgb(t, 0);
    // Matching pixels become 0, meaning alpha and colour are both zero, and the others keep alpha
    // 255.
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 0xFF0A141E, 0xFFFF00FE, 0}));
}

TEST_F(TextureLoaderTest, RequestedFormatAndSizeAreHonoured) {
    auto rgba = Pattern(4, 4, 4);
    ASSERT_TRUE(tk::WriteTga(Path("f.tga"), {rgba.data(), 4, 4, 4}));
    Texture* t = nullptr;
    ASSERT_EQ(Load(Path("f.tga"), &t, 1, Fmt::A4R4G4B4), kOk);
    Owned<Texture> tex(t);
    LockedRect lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), kOk);
    uint8_t want[2];
    // The expected bytes are the packing of pixel (3, 2) of the source. The texel is found at row
    // 2 by pitch, then 3 pixels of 2 bytes in.
    PackRow(Fmt::A4R4G4B4, &rgba[(2 * 4 + 3) * 4], 1, want);
    const uint8_t* got = static_cast<uint8_t*>(lr.bits) + 2 * lr.pitch + 3 * 2;
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]);
    tex->UnlockRect(0);

    // An explicit size scales the picture (2x2 from 4x4: area averages).
    ASSERT_EQ(Load(Path("f.tga"), &t, 1, Fmt::Unknown, 0, nullptr, 2, 2), kOk);
    Owned<Texture> small(t);
    SurfaceDesc d;
    small->GetLevelDesc(0, &d);
    EXPECT_EQ(d.width, 2u);
    uint32_t p = ReadArgb(t, 0)[0];
    EXPECT_EQ(p >> 16 & 0xFF, 20u); // red of x = 0, 1: (0 + 40) / 2
}

TEST_F(TextureLoaderTest, MissingAndCorruptFilesFailCleanly) {
    // t starts non-null so the later null checks show that a failing load clears it.
    Texture* t = reinterpret_cast<Texture*>(1);
    EXPECT_EQ(Load(Path("nope.png"), &t), kErrNotFound);
    EXPECT_EQ(t, nullptr);

    auto rgba = Pattern(8, 8, 4);
    std::vector<uint8_t> png;
    ASSERT_TRUE(tk::EncodePng({rgba.data(), 8, 8, 4}, png));
    // Only the first half of a valid PNG is written.
    std::ofstream(Path("cut.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size() / 2));
    std::ofstream(Path("junk.jpg"), std::ios::binary) << "this is not a picture at all";
    EXPECT_EQ(Load(Path("cut.png"), &t), kErrInvalidData);
    EXPECT_EQ(Load(Path("junk.jpg"), &t), kErrInvalidData);
    EXPECT_EQ(t, nullptr);
    // Textures made during the failing loads must all be gone.
    EXPECT_EQ(rec_->LiveTextures(), 0u);

    // The check a deferred load makes reads the headers only: it refuses
    // with the load's result and reason what the headers (and, for a PNG, its
    // chunk lengths) show is no picture or cut short, and takes a picture whose
    // compressed pixels are damaged, which then fails at its load.
    std::vector<uint8_t> spoilt = png;
    // The four bytes after the IDAT type are the start of that chunk's data. Flipping them damages
    // the data but leaves the lengths and headers intact, so a header-only check still passes.
    const size_t idat =
        std::search(spoilt.begin(), spoilt.end(), "IDAT", "IDAT" + 4) - spoilt.begin();
    ASSERT_LT(idat + 8, spoilt.size());
    for (size_t i = idat + 4; i < idat + 8; ++i)
        spoilt[i] ^= 0x5A; // the zlib header and first bytes of the pixels
    std::ofstream(Path("spoilt.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(spoilt.data()), std::streamsize(spoilt.size()));
    const struct {
        const char* file;
        Result result;
        const char* reason;
    } checks[] = {
        {"nope.png", kErrNotFound, "cannot read the file"},
        {"cut.png", kErrInvalidData, "the file ends too early"},
        {"junk.jpg", kErrInvalidData, "unknown picture format"},
        {"spoilt.png", kOk, nullptr},
    };
    // A null reason on either side compares as an empty string. So a row expecting success
    // requires that no decode reason is left.
    for (const auto& c : checks) {
        ImageInfo info;
        EXPECT_EQ(GetImageInfoFromFile(Path(c.file), &info), c.result) << c.file;
        const char* reason = LastDecodeError();
        EXPECT_STREQ(reason ? reason : "", c.reason ? c.reason : "") << c.file;
        if (c.result == kOk) {
            EXPECT_EQ(info.width, 8u);
            EXPECT_EQ(info.format, Fmt::A8R8G8B8);
        }
    }
    // The same file that passed the header check fails once its pixels are actually decoded.
    EXPECT_EQ(Load(Path("spoilt.png"), &t), kErrInvalidData);
    EXPECT_STREQ(LastDecodeError(), "corrupt picture data");
    EXPECT_EQ(t, nullptr);

    // Ten bytes of a PNG are too short to be a picture, which is a data error. A null buffer of
    // size 0 is refused as a bad call instead.
    EXPECT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), png.data(), 10, kDefault, kDefault, 1,
                                              0, 0, Pool::Managed, kDefault, kDefault, 0, nullptr,
                                              &t),
              kErrInvalidData);
    EXPECT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), nullptr, 0, kDefault, kDefault, 1, 0,
                                              0, Pool::Managed, kDefault, kDefault, 0, nullptr, &t),
              kErrInvalidCall);
}

// Each argument the loader itself refuses is named, as the device names its
// own, and a call that goes ahead leaves no older reason behind.
TEST_F(TextureLoaderTest, EveryRefusalSaysWhy) {
    auto rgba = Pattern(4, 4, 4);
    ASSERT_TRUE(tk::WritePng(Path("r.png"), {rgba.data(), 4, 4, 4}));
    std::vector<uint8_t> png;
    ASSERT_TRUE(tk::EncodePng({rgba.data(), 4, 4, 4}, png));
    Surface* s = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(4, 4, Fmt::A8R8G8B8, &s), kOk);
    Owned<Surface> surf(s);
    Texture* t = nullptr;
    // outside reaches 5 on a 4-wide surface, and empty covers no area.
    const Rect outside{0, 0, 5, 4}, empty{2, 2, 2, 3};
    const auto inMemory = [&](const void* data, size_t size, Texture** out) {
        return CreateTextureFromFileInMemoryEx(device_.get(), data, size, 0, 0, 1, 0, 0,
                                               Pool::Managed, kDefault, kDefault, 0, nullptr, out);
    };
    const struct {
        const char* why; // null: the call goes ahead
        std::function<Result()> call;
    } rows[] = {
        {"CreateTextureFromFile: not a colour format",
         [&] { return Load(Path("r.png"), &t, 1, Fmt::Index16); }},
        {"CreateTextureFromFile: no device, or nowhere to put the texture",
         [&] { return Load(Path("r.png"), nullptr); }},
        {"CreateTextureFromFileInMemory: no device, no picture, or nowhere to put the texture",
         [&] { return inMemory(png.data(), 0, &t); }},
        {"CreateTexture: no device, or nowhere to put the texture",
         [&] { return CreateTexture(nullptr, 4, 4, 1, 0, Fmt::A8R8G8B8, Pool::Managed, &t); }},
        {"LoadSurfaceFromFile: no surface",
         [&] {
             return LoadSurfaceFromFile(nullptr, nullptr, Path("r.png"), nullptr, 0, 0, nullptr);
         }},
        {"LoadSurfaceFromFile: the surface's rectangle is empty or leaves it",
         [&] { return LoadSurfaceFromFile(s, &outside, Path("r.png"), nullptr, 0, 0, nullptr); }},
        {"LoadSurfaceFromFile: the picture's rectangle is empty or leaves it",
         [&] { return LoadSurfaceFromFile(s, nullptr, Path("r.png"), &empty, 0, 0, nullptr); }},
        {nullptr,
         [&] { return LoadSurfaceFromFile(s, nullptr, Path("r.png"), nullptr, 0, 0, nullptr); }},
        {nullptr, [&] { return Load(Path("missing.png"), &t); }},
        {nullptr,
         [&] {
             // A load that succeeds releases its texture, so no row leaves a texture alive.
             const Result r = inMemory(png.data(), png.size(), &t);
             if (!Failed(r))
                 t->Release();
             return r;
         }},
    };
    for (const auto& [why, call] : rows) {
        // Each row starts with a stale reason in place. A row that goes ahead, even one that fails
        // for another cause such as a missing file, must clear it.
        Refuse("an older refusal");
        const Result r = call();
        EXPECT_EQ(r == kErrInvalidCall, why != nullptr) << (why ? why : "a call that goes ahead");
        EXPECT_STREQ(LastRefusal(), why ? why : "");
    }
}

TEST_F(TextureLoaderTest, DeviceFailuresPassThroughWithoutLeaks) {
    auto rgba = Pattern(4, 4, 4);
    ASSERT_TRUE(tk::WritePng(Path("d.png"), {rgba.data(), 4, 4, 4}));
    Texture* t = nullptr;
    // The device's out-of-memory error must reach the caller unchanged.
    rec_->FailNext(Call::CreateTexture, 1, kErrOutOfVideoMemory);
    EXPECT_EQ(Load(Path("d.png"), &t), kErrOutOfVideoMemory);
    // The lock fails after the texture exists. The next checks show the texture was not handed out
    // and is no longer alive.
    rec_->FailNext(Call::LockTexture, 2);
    EXPECT_EQ(Load(Path("d.png"), &t), kErrInvalidCall);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(rec_->LiveTextures(), 0u);
    // Once the adapter checks formats, creating an A4L4 texture is refused.
    gpu::AsRecording(api_.get())->Config().createTextureChecksFormat = true;
    EXPECT_EQ(Load(Path("d.png"), &t, 1, Fmt::A4L4), kErrInvalidCall)
        << "a format the scripted adapter refuses";
}

TEST_F(TextureLoaderTest, InMemoryAndBackslashPathsLoadTheSame) {
    auto rgba = Pattern(3, 3, 4);
    std::vector<uint8_t> png;
    ASSERT_TRUE(tk::EncodePng({rgba.data(), 3, 3, 4}, png));
    fs::create_directory(dir_ / "Sub");
    std::ofstream(Path("Sub/p.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    Texture *a = nullptr, *b = nullptr;
    // The path uses backslash separators into the subdirectory. It must load the same pixels as
    // the in-memory copy of the same file.
    ASSERT_EQ(Load(dir_.Path() + "\\Sub\\p.png", &a, 1), kOk);
    Owned<Texture> ta(a);
    ImageInfo info;
    ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), png.data(), png.size(), 0, 0, 1, 0, 0,
                                              Pool::Managed, kDefault, kDefault, 0, &info, &b),
              kOk);
    Owned<Texture> tb(b);
    EXPECT_EQ(info.imageFileFormat, 3u);
    EXPECT_EQ(ReadArgb(a, 0), ReadArgb(b, 0));
}

TEST_F(TextureLoaderTest, EmptyTextureDefaults) {
    Texture* t = nullptr;
    // Width 0, height kDefault and an unknown format fall back to 256x256 A8R8G8B8.
    ASSERT_EQ(CreateTexture(device_.get(), 0, kDefault, 1, 0, Fmt::Unknown, Pool::Default, &t),
              kOk);
    Owned<Texture> tex(t);
    SurfaceDesc d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.format, Fmt::A8R8G8B8);
    EXPECT_EQ(d.width, 256u);
    EXPECT_EQ(d.height, 256u);
    EXPECT_EQ(d.pool, Pool::Default);
    ASSERT_EQ(CreateTexture(device_.get(), 30, 20, kDefault, 0, Fmt::R5G6B5, Pool::Managed, &t),
              kOk);
    // The sides halve 30x20, 15x10, 7x5, 3x2, 1x1, which is five levels.
    EXPECT_EQ(t->GetLevelCount(), 5u); // 30x20 ... 1x1
    t->Release();
}

TEST_F(TextureLoaderTest, SurfaceLoadScalesThePictureIntoIt) {
    // 4x4: each 2x2 block one colour.
    std::vector<uint8_t> px(4 * 4 * 4);
    // Byte k of each word is c >> 8k, so the first word is red in RGBA memory. Read back as ARGB,
    // the blocks are red, green, blue and half-transparent white.
    const uint32_t block[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF}; // ABGR bytes
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t c = block[(y / 2) * 2 + x / 2];
            for (int k = 0; k < 4; ++k)
                px[(y * 4 + x) * 4 + k] = uint8_t(c >> (8 * k));
        }
    ASSERT_TRUE(tk::WritePng(Path("s.png"), {px.data(), 4, 4, 4}));

    Surface* s = nullptr;
    ASSERT_EQ(device_->CreateImageSurface(2, 2, Fmt::A8R8G8B8, &s), kOk);
    Owned<Surface> surf(s);
    ImageInfo info;
    // Each pixel of the 2x2 surface averages one uniform block, so the colours come out exactly.
    ASSERT_EQ(LoadSurfaceFromFile(s, nullptr, Path("s.png"), nullptr, kDefault, 0, &info), kOk);
    EXPECT_EQ(info.width, 4u);
    EXPECT_EQ(info.imageFileFormat, 3u);
    LockedRect lr;
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), kOk);
    // at captures lr by reference, so after the later re-lock it reads the new surface.
    auto at = [&](int x, int y) {
        return ReadPixel(Fmt::A8R8G8B8, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4);
    };
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(1, 0), 0xFF00FF00u);
    EXPECT_EQ(at(0, 1), 0xFF0000FFu);
    EXPECT_EQ(at(1, 1), 0x80FFFFFFu);
    ASSERT_EQ(s->UnlockRect(), kOk);

    // A part of the picture into a part of the surface, scaled up.
    ASSERT_EQ(device_->CreateImageSurface(8, 8, Fmt::A8R8G8B8, &s), kOk);
    Owned<Surface> big(s);
    // The source rectangle is the top-right block, which is green. It is drawn into the
    // bottom-right 4x4 quarter of the 8x8 surface with the point filter.
    Rect src{2, 0, 4, 2}, dst{4, 4, 8, 8};
    ASSERT_EQ(LoadSurfaceFromFile(s, &dst, Path("s.png"), &src, Filter::Point, 0, nullptr), kOk);
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), kOk);
    EXPECT_EQ(at(0, 0), 0u) << "outside the destination rectangle";
    EXPECT_EQ(at(4, 4), 0xFF00FF00u);
    EXPECT_EQ(at(7, 7), 0xFF00FF00u);
    ASSERT_EQ(s->UnlockRect(), kOk);

    // bad reaches 9 on an 8-wide surface, so the call is refused before the file is read.
    Rect bad{0, 0, 9, 1};
    EXPECT_EQ(LoadSurfaceFromFile(s, &bad, Path("s.png"), nullptr, kDefault, 0, nullptr),
              kErrInvalidCall);
    EXPECT_EQ(LoadSurfaceFromFile(s, nullptr, Path("none.png"), nullptr, kDefault, 0, nullptr),
              kErrNotFound);
}

} // namespace
