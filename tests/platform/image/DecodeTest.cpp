// Format detection, reading from files, data cut short for every format, and
// headers that claim far more picture than the data holds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ImageTestUtil.h"
#include "support/TempDir.h"

namespace {

using img::DecodeError;
using img::FileFormat;

struct Sample {
    const char* name;
    FileFormat format;
    img::DecodeError (*decoder)(const uint8_t*, size_t, img::Image&);
    std::vector<uint8_t> bytes;
};

// Small files of every format and the variants each decoder handles differently.
std::vector<Sample> Samples() {
    const imgtest::Pixels rgba = imgtest::MakeNoise(9, 7, 4);
    const imgtest::Pixels rgb = imgtest::MakeNoise(9, 7, 3);
    const imgtest::Pixels grey = imgtest::MakeNoise(9, 7, 1);
    const imgtest::Pixels greyAlpha = imgtest::MakeNoise(9, 7, 2);
    std::vector<Sample> s;
    auto add = [&](const char* name, FileFormat f, auto decoder,
                   const std::function<bool(std::vector<uint8_t>&)>& encode) {
        Sample sample{name, f, decoder, {}};
        EXPECT_TRUE(encode(sample.bytes)) << name;
        s.push_back(std::move(sample));
    };
    add("png rgba", FileFormat::Png, img::DecodePng,
        [&](auto& b) { return tk::EncodePng(rgba.View(), b); });
    add("png grey", FileFormat::Png, img::DecodePng,
        [&](auto& b) { return tk::EncodePng(grey.View(), b); });
    add("png grey alpha", FileFormat::Png, img::DecodePng,
        [&](auto& b) { return tk::EncodePng(greyAlpha.View(), b); });
    add("jpeg colour", FileFormat::Jpg, img::DecodeJpeg,
        [&](auto& b) { return tk::EncodeJpeg(rgb.View(), 85, b); });
    add("jpeg grey", FileFormat::Jpg, img::DecodeJpeg,
        [&](auto& b) { return tk::EncodeJpeg(grey.View(), 85, b); });
    add("tga 32 raw", FileFormat::Tga, img::DecodeTga, [&](auto& b) {
        return tk::EncodeTga(rgba.View(), {false, true}, b);
    });
    add("tga 24 rle", FileFormat::Tga, img::DecodeTga, [&](auto& b) {
        return tk::EncodeTga(rgb.View(), {true, false}, b);
    });
    add("tga 8 rle", FileFormat::Tga, img::DecodeTga, [&](auto& b) {
        return tk::EncodeTga(grey.View(), {true, true}, b);
    });
    add("bmp 8", FileFormat::Bmp, img::DecodeBmp,
        [&](auto& b) { return tk::EncodeBmp(grey.View(), {}, b); });
    add("bmp 24", FileFormat::Bmp, img::DecodeBmp, [&](auto& b) {
        return tk::EncodeBmp(rgb.View(), {true, false}, b);
    });
    add("bmp 32 masks", FileFormat::Bmp, img::DecodeBmp, [&](auto& b) {
        return tk::EncodeBmp(rgba.View(), {false, true}, b);
    });
    return s;
}

TEST(Decode, FindsTheFormatFromTheContent) {
    for (const Sample& s : Samples()) {
        EXPECT_EQ(img::SniffFormat(s.bytes.data(), s.bytes.size()), s.format) << s.name;
        img::Image im;
        ASSERT_EQ(img::Decode(s.bytes.data(), s.bytes.size(), im), DecodeError::None) << s.name;
        EXPECT_EQ(im.format, s.format) << s.name;
        EXPECT_EQ(im.width, 9) << s.name;
        EXPECT_EQ(im.height, 7) << s.name;
    }
}

TEST(Decode, RefusesWhatIsNoPicture) {
    const char* texts[] = {"", "B", "hello, this is plain text and no picture at all",
                           "\x89PNX\r\n\x1a\n and so on"};
    for (const char* t : texts) {
        const auto* data = reinterpret_cast<const uint8_t*>(t);
        img::Image im;
        EXPECT_EQ(img::SniffFormat(data, std::strlen(t)), FileFormat::Unknown) << t;
        EXPECT_EQ(img::Decode(data, std::strlen(t), im), DecodeError::UnknownFormat) << t;
        EXPECT_TRUE(im.rgba.empty());
    }
    // A TGA-looking header of a kind we do not read is still a TGA.
    std::vector<uint8_t> mapped = {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0};
    mapped.insert(mapped.end(), {0, 0, 0, 255, 255, 255, 1});
    img::Image im;
    EXPECT_EQ(img::SniffFormat(mapped.data(), mapped.size()), FileFormat::Tga);
    EXPECT_EQ(img::Decode(mapped.data(), mapped.size(), im), DecodeError::Unsupported);
}

TEST(Decode, EveryCutShortFileFailsAsTruncated) {
    for (const Sample& s : Samples()) {
        for (size_t n = 0; n < s.bytes.size(); ++n) {
            // A copy of exactly n bytes, so reading past it is caught by ASan.
            const std::vector<uint8_t> prefix(s.bytes.begin(), s.bytes.begin() + long(n));
            img::Image im;
            im.width = 99;
            const DecodeError e = s.decoder(prefix.data(), prefix.size(), im);
            ASSERT_EQ(e, DecodeError::Truncated) << s.name << ", " << n << " bytes";
            ASSERT_TRUE(im.rgba.empty() && im.width == 0) << s.name << ", " << n << " bytes";
            const DecodeError any = img::Decode(prefix.data(), prefix.size(), im);
            ASSERT_NE(any, DecodeError::None) << s.name << ", " << n << " bytes";
            // Known from the headers and chunk lengths alone, before any pixel.
            img::Info info;
            ASSERT_EQ(img::ReadInfo(prefix.data(), prefix.size(), info), any)
                << s.name << ", " << n << " bytes";
        }
    }
}

// What ReadInfo says of a file against what decoding it gives: a file it
// refuses the decoder refuses, and of one both take, the size and channels
// are the decoded picture's. Only a PNG's or a JPEG's compressed pixels are
// beyond it, found damaged when the picture is made: a TGA's run-length
// packets and a BMP's palette indices it reads as the decoder reads them, so
// of those the decoder refuses exactly what it refuses, for the same reason.
void ExpectInfoAgrees(const uint8_t* data, size_t size, const std::string& what) {
    img::Info info;
    img::Image im;
    const DecodeError read = img::ReadInfo(data, size, info);
    const DecodeError decoded = img::Decode(data, size, im);
    const FileFormat format = img::SniffFormat(data, size);
    const bool compressed = format == FileFormat::Png || format == FileFormat::Jpg;
    if (read != DecodeError::None) {
        EXPECT_NE(decoded, DecodeError::None) << what << ": ReadInfo says " << img::ToString(read);
        if (!compressed)
            EXPECT_STREQ(img::ToString(decoded), img::ToString(read)) << what;
        EXPECT_EQ(info.width, 0) << what;
        return;
    }
    if (decoded != DecodeError::None) {
        EXPECT_TRUE(compressed) << what << ": ReadInfo takes it, the decoder says "
                                << img::ToString(decoded);
        return;
    }
    EXPECT_EQ(info.width, im.width) << what;
    EXPECT_EQ(info.height, im.height) << what;
    EXPECT_EQ(info.hasAlpha, im.hasAlpha) << what;
    EXPECT_EQ(info.grey, im.grey) << what;
    EXPECT_EQ(info.format, im.format) << what;
}

TEST(ReadInfo, AgreesWithTheDecoderOnEveryPictureAndEveryDamagedByte) {
    // Every picture the game ships.
    const std::filesystem::path data = std::filesystem::path(GV_GAME_DIR) / "Data";
    size_t shipped = 0;
    if (std::filesystem::is_directory(data)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".png" && ext != ".jpg" && ext != ".tga" && ext != ".bmp")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            img::Info info;
            ASSERT_EQ(img::ReadInfo(bytes.data(), bytes.size(), info), DecodeError::None)
                << entry.path();
            ExpectInfoAgrees(bytes.data(), bytes.size(), entry.path().string());
            ++shipped;
        }
    }
    if (shipped == 0)
        ADD_FAILURE() << "no shipped pictures in " << data << ": build the game target first";
    // The small pictures of every kind, each with every byte in turn spoilt:
    // flipped, zeroed and set.
    for (const Sample& s : Samples()) {
        ExpectInfoAgrees(s.bytes.data(), s.bytes.size(), s.name);
        for (size_t i = 0; i < s.bytes.size(); ++i)
            for (const auto& spoil :
                 {+[](uint8_t b) { return uint8_t(~b); }, +[](uint8_t) { return uint8_t(0); },
                  +[](uint8_t) { return uint8_t(0xFF); }}) {
                std::vector<uint8_t> bad = s.bytes;
                bad[i] = spoil(bad[i]);
                ExpectInfoAgrees(bad.data(), bad.size(),
                                 std::string(s.name) + ", byte " + std::to_string(i));
            }
    }
    // Made-up headers: a 32-bit TGA whose alpha bytes are all zero is opaque,
    // one with a single alpha byte set is not; a BMP whose last pixel lies past
    // its palette; a TGA whose last run-length packet runs past the picture.
    for (const bool oneSet : {false, true}) {
        std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0};
        tga.resize(tga.size() + 16, 0x40);
        for (size_t a = 18 + 3; a < tga.size(); a += 4)
            tga[a] = 0;
        if (oneSet)
            tga.back() = 1;
        ExpectInfoAgrees(tga.data(), tga.size(), oneSet ? "tga one alpha" : "tga no alpha");
        img::Info info;
        ASSERT_EQ(img::ReadInfo(tga.data(), tga.size(), info), DecodeError::None);
        EXPECT_EQ(info.hasAlpha, oneSet);
    }
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(
        tk::EncodeBmp(imgtest::Pixels{4, 2, 1, std::vector<uint8_t>(8, 1)}.View(), {}, bmp));
    imgtest::Put32(bmp, 14 + 32, 2); // two palette entries declared
    bmp.back() = 200;
    img::Info info;
    EXPECT_EQ(img::ReadInfo(bmp.data(), bmp.size(), info), DecodeError::Corrupt);
    ExpectInfoAgrees(bmp.data(), bmp.size(), "bmp index past its palette");
    // 2x2 grey, run-length: a run of three, then one of two where one pixel is left.
    std::vector<uint8_t> tga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0};
    tga.insert(tga.end(), {0x82, 1, 0x81, 2});
    EXPECT_EQ(img::ReadInfo(tga.data(), tga.size(), info), DecodeError::Corrupt);
    ExpectInfoAgrees(tga.data(), tga.size(), "tga packet past the picture");
}

// The sanitizer runtime reports every allocation to a hook; without it the
// sizes cannot be watched and only the results are checked.
extern "C" __attribute__((weak)) int
__sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                          void (*)(const volatile void*));
std::atomic<size_t> largestAllocation{0};
void OnMalloc(const volatile void*, size_t n) {
    size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
}
void OnFree(const volatile void*) {}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    const uint32_t n = uint32_t(body.size());
    const size_t start = png.size();
    png.insert(png.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = uint32_t(crc32(0, png.data() + start + 4, uInt(4 + n)));
    png.insert(png.end(),
               {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf packed = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(packed);
    EXPECT_EQ(compress2(out.data(), &packed, raw.data(), uLong(raw.size()), 9), Z_OK);
    out.resize(packed);
    return out;
}

// A one-bit grey PNG of that size whose pixel data holds `rows` zero rows,
// padded with a comment of `padding` bytes, stored deflated if asked.
std::vector<uint8_t> BlackPng(uint32_t width, uint32_t height, uint32_t rows, size_t padding,
                              bool deflated = false) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR",
             {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
              uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
              1, 0, 0, 0, 0});
    // A keyword "C", its end, and filler.
    std::vector<uint8_t> body(padding, 'x');
    if (padding > 0)
        body[0] = 'C';
    if (padding > 1)
        body[1] = 0;
    if (deflated) {
        const std::vector<uint8_t> text = Deflate(std::vector<uint8_t>(padding, 'x'));
        body = {'C', 0, 0}; // the keyword, its end, the one compression method
        body.insert(body.end(), text.begin(), text.end());
    }
    PutChunk(png, deflated ? "zTXt" : "tEXt", body);
    PutChunk(png, "IDAT", Deflate(std::vector<uint8_t>(size_t(rows) * ((width + 7) / 8 + 1), 0)));
    PutChunk(png, "IEND", {});
    return png;
}

// A JPEG of 64 x 64 pixels whose frame header claims `side` x `side`, its scan
// cut to `keep` of its bytes and closed with an end marker, after a comment of
// `padding` bytes.
std::vector<uint8_t> LyingJpeg(int side, double keep, size_t padding) {
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(tk::EncodeJpeg(imgtest::MakeSmooth(64, 64, 3).View(), 90, jpeg));
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = uint8_t(side >> 8);
            jpeg[i + 6] = jpeg[i + 8] = uint8_t(side & 255);
            break;
        }
    size_t scan = 0;
    for (size_t i = 2; i + 1 < jpeg.size() && scan == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    jpeg.resize(scan + size_t(double(jpeg.size() - 2 - scan) * keep));
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    std::vector<uint8_t> comment = {0xFF, 0xFE, uint8_t((padding + 2) >> 8),
                                    uint8_t((padding + 2) & 255)};
    comment.resize(comment.size() + padding, 'x');
    jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
    return jpeg;
}

TEST(Decode, HeadersThatClaimMoreThanTheDataHoldsCostNoMemory) {
    if (__sanitizer_install_malloc_and_free_hooks) {
        static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        ASSERT_NE(installed, 0);
    }
    constexpr size_t kSmall = size_t(4) << 20;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        DecodeError expected;
    };
    const Case cases[] = {
        // 33 KB of zeros decode to 8192 x 8192 pixels: more than any picture may be.
        {"png of a gigapixel of black", BlackPng(8192, 8192, 8192, 16), DecodeError::TooLarge},
        {"png whose rows stop early", BlackPng(4096, 4096, 16, 4096), DecodeError::Corrupt},
        // 7 KB of comment that inflate to 7 MB, read by no one.
        {"png with a comment of megabytes deflated", BlackPng(64, 64, 16, size_t(7) << 20, true),
         DecodeError::Corrupt},
        {"jpeg whose scan covers a corner", LyingJpeg(4000, 1.0, 20000), DecodeError::Truncated},
        {"jpeg whose scan ends halfway", LyingJpeg(64, 0.5, 0), DecodeError::Truncated},
    };
    for (const Case& c : cases) {
        img::Image im;
        largestAllocation = 0;
        EXPECT_EQ(img::Decode(c.file.data(), c.file.size(), im), c.expected) << c.what;
        EXPECT_LT(largestAllocation.load(), kSmall) << c.what;
        EXPECT_TRUE(im.rgba.empty()) << c.what;
        ExpectInfoAgrees(c.file.data(), c.file.size(), c.what);
    }
}

// ReadFileInfo says of a file what ReadInfo says of all its bytes, and of a
// large picture it reads only what the check needs, never holding the whole
// file: the headers, a PNG's chunk headers, a JPEG's last bytes, a raw TGA's
// pixels up to the first with alpha (a run-length TGA's packets, a BMP and
// what the last bytes do not settle are read whole).
TEST(ReadFileInfo, SaysWhatReadInfoSaysReadingWhatTheCheckNeeds) {
    if (__sanitizer_install_malloc_and_free_hooks) {
        static const int installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        ASSERT_NE(installed, 0);
    }
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        bool inParts; // the check reads parts of it only
    };
    std::vector<Case> cases;
    const std::filesystem::path shipped = std::filesystem::path(GV_GAME_DIR) / "Data";
    if (std::filesystem::is_directory(shipped))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".png" || ext == ".jpg" || ext == ".tga" || ext == ".bmp") {
                std::ifstream in(entry.path(), std::ios::binary);
                cases.push_back({entry.path().string(), {std::istreambuf_iterator<char>(in), {}},
                                 false});
            }
        }
    // Large made-up pictures: a PNG with a private chunk of 4 MB after its
    // pixels, a JPEG whose scan runs 4 MB on before its end marker, a raw
    // 1024 x 1024 TGA whose first pixel with alpha comes late or never; each
    // cut short by a byte too.
    constexpr size_t kLarge = size_t(4) << 20;
    const imgtest::Pixels px = imgtest::MakeNoise(64, 48, 4);
    std::vector<uint8_t> png, jpeg;
    ASSERT_TRUE(tk::EncodePng(px.View(), png));
    ASSERT_TRUE(tk::EncodeJpeg(px.View(), 90, jpeg));
    std::vector<uint8_t> bigPng(png.begin(), png.end() - 12); // all but the end chunk
    PutChunk(bigPng, "zzZz", std::vector<uint8_t>(kLarge));
    bigPng.insert(bigPng.end(), png.end() - 12, png.end());
    std::vector<uint8_t> bigJpeg(jpeg.begin(), jpeg.end() - 2);
    bigJpeg.insert(bigJpeg.end(), kLarge, 0);
    bigJpeg.insert(bigJpeg.end(), {0xFF, 0xD9});
    std::vector<uint8_t> rawTga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 32, 0};
    rawTga.resize(rawTga.size() + kLarge, 0x40);
    for (size_t a = 18 + 3; a < rawTga.size(); a += 4)
        rawTga[a] = 0;
    std::vector<uint8_t> lateAlpha = rawTga;
    lateAlpha[18 + 4 * 300000 + 3] = 1;
    for (Case c : {Case{"large png", bigPng, true}, Case{"large jpeg", bigJpeg, true},
                   Case{"raw tga, alpha late", lateAlpha, true},
                   Case{"raw tga, no alpha", rawTga, true}}) {
        cases.push_back(c);
        c.bytes.pop_back();
        c.what += ", cut short";
        c.inParts = c.what.find("jpeg") == std::string::npos; // no end marker: read whole
        cases.push_back(std::move(c));
    }
    ASSERT_GT(cases.size(), 8u) << "no shipped pictures in " << shipped;
    for (const Case& c : cases) {
        const std::string path = dir / "picture";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        img::Info expected, got;
        const DecodeError whole = img::ReadInfo(c.bytes.data(), c.bytes.size(), expected);
        largestAllocation = 0;
        ASSERT_EQ(img::ToString(img::ReadFileInfo(path, got)), img::ToString(whole)) << c.what;
        if (c.inParts) {
            EXPECT_LT(largestAllocation.load(), size_t(1) << 20) << c.what << " read whole";
        }
        EXPECT_EQ(got.width, expected.width) << c.what;
        EXPECT_EQ(got.height, expected.height) << c.what;
        EXPECT_EQ(got.hasAlpha, expected.hasAlpha) << c.what;
        EXPECT_EQ(got.grey, expected.grey) << c.what;
        EXPECT_EQ(got.format, expected.format) << c.what;
    }
}

TEST(DecodeFile, ReadsFilesAndReportsMissingOnes) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const imgtest::Pixels px = imgtest::MakeNoise(6, 5, 4);
    ASSERT_TRUE(tk::WritePng(dir / "a.png", px.View()));
    ASSERT_TRUE(tk::WriteTga(dir / "a.tga", px.View()));
    ASSERT_TRUE(tk::WriteBmp(dir / "a.bmp", px.View()));
    ASSERT_TRUE(tk::WriteJpeg(dir / "a.jpg", px.View(), 90));
    for (const char* name : {"a.png", "a.tga", "a.bmp"}) {
        img::Image im;
        ASSERT_EQ(img::DecodeFile(dir / name, im), DecodeError::None) << name;
        EXPECT_EQ(im.rgba, imgtest::ExpectedRgba(px)) << name;
    }
    img::Image im;
    EXPECT_EQ(img::DecodeFile(dir / "a.jpg", im), DecodeError::None);
    EXPECT_EQ(im.format, FileFormat::Jpg);

    EXPECT_EQ(img::DecodeFile(dir / "missing.png", im), DecodeError::Open);
    EXPECT_TRUE(im.rgba.empty());
    // A folder where a picture should be is there, but no regular file.
    EXPECT_EQ(img::DecodeFile(dir / "", im), DecodeError::NotAFile);
    img::Info info;
    for (const char* name : {"a.png", "a.tga", "a.bmp", "a.jpg"}) {
        ASSERT_EQ(img::ReadFileInfo(dir / name, info), DecodeError::None) << name;
        ASSERT_EQ(img::DecodeFile(dir / name, im), DecodeError::None) << name;
        EXPECT_EQ(info.width, im.width) << name;
        EXPECT_EQ(info.hasAlpha, im.hasAlpha) << name;
    }
    EXPECT_EQ(img::ReadFileInfo(dir / "missing.png", info), DecodeError::Open);
    EXPECT_EQ(img::ReadFileInfo(dir / "", info), DecodeError::NotAFile);

    // What a read would never end, or fill the memory with, is refused at once
    // with its reason: a FIFO no one writes to, a link to /dev/zero, a picture
    // past the bound (a sparse file: it takes no disk).
    const std::string fifo = dir / "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    ASSERT_TRUE(testsupport::MakeSocket(dir / "socket.png"));
    std::filesystem::copy_file(dir / "a.png", dir / "huge.png");
    std::filesystem::resize_file(dir / "huge.png", img::kMaxFileBytes + 1);
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {
        {"fifo.png", "not a regular file"},
        {"zero.png", "not a regular file"},
        {"socket.png", "not a regular file"},
        {"huge.png", "the file is larger than any picture"},
    };
    for (const auto& r : refused) {
        std::future<DecodeError> read = std::async(std::launch::async, [&] {
            img::Image picture;
            return img::DecodeFile(dir / r.name, picture);
        });
        const bool quick = read.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        EXPECT_TRUE(quick) << r.name;
        if (!quick) { // a writer that leaves at once ends a read held by the FIFO
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_STREQ(img::ToString(read.get()), r.reason) << r.name;
        std::future<DecodeError> info = std::async(std::launch::async, [&] {
            img::Info header;
            return img::ReadFileInfo(dir / r.name, header);
        });
        const bool told = info.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        EXPECT_TRUE(told) << r.name;
        if (!told) {
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_STREQ(img::ToString(info.get()), r.reason) << r.name << ", its header";
    }
}

TEST(ImageWriters, AreDeterministicAndRefuseBadInput) {
    const imgtest::Pixels px = imgtest::MakeNoise(12, 10, 4);
    using Encode = std::function<bool(const tk::PixelView&, std::vector<uint8_t>&)>;
    const Encode encoders[] = {
        [](const tk::PixelView& p, auto& b) { return tk::EncodePng(p, b); },
        [](const tk::PixelView& p, auto& b) { return tk::EncodeJpeg(p, 80, b); },
        [](const tk::PixelView& p, auto& b) {
            return tk::EncodeTga(p, {true, false}, b);
        },
        [](const tk::PixelView& p, auto& b) {
            return tk::EncodeBmp(p, {false, true}, b);
        },
    };
    for (const Encode& encode : encoders) {
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(encode(px.View(), a));
        ASSERT_TRUE(encode(px.View(), b));
        EXPECT_EQ(a, b);
        tk::PixelView empty = px.View();
        empty.width = 0;
        EXPECT_FALSE(encode(empty, a));
        EXPECT_TRUE(a.empty());
        tk::PixelView noData = px.View();
        noData.data = nullptr;
        EXPECT_FALSE(encode(noData, a));
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(tk::EncodePng(px.View(), png));
    const std::string text(png.begin(), png.end());
    EXPECT_EQ(text.find("tIME"), std::string::npos);

    testsupport::TempDir dir;
    EXPECT_FALSE(tk::WritePng(dir / "no/such/folder/a.png", px.View()));
}

} // namespace
