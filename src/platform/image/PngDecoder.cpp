// PNG through libpng: every colour type and bit depth, interlaced or not,
// expanded to RGBA8. libpng reports errors by longjmp, so the calls into it sit
// in small functions that own nothing with a destructor.
//
// Reading stops at the picture's last row. Past it libpng inflates whatever
// compressed data the file still holds, to its end (eight gigabytes of zeros
// fit in eight megabytes of file), so the chunks after the rows are walked here
// instead, by their lengths, and checked as libpng checks them.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/image/DecodeUtil.h"
#include "platform/image/Image.h"

namespace img {

namespace {

constexpr size_t kSignatureSize = 8;
// Deflate cannot shrink data by more than about 1032:1; a file smaller than
// that allows for its pixels cannot hold them.
constexpr uint64_t kMaxDeflateRatio = 1032;

struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t pos = kSignatureSize;
    bool truncated = false;
    // Where the picture's last row goes, while it is read; libpng is stopped
    // once it is whole (see OnRowExpanded).
    png_bytep lastRow = nullptr;
    size_t lastRowBytes = 0;
    bool rowsDone = false;
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngReader(const uint8_t* d, size_t n) : data(d), size(n) {}
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void OnError(png_structp png, png_const_charp) {
    std::longjmp(png_jmpbuf(png), 1);
}
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep dst, size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (r->size - r->pos < n) {
        r->truncated = true;
        png_error(png, "unexpected end of data");
    }
    std::memcpy(dst, r->data + r->pos, n);
    r->pos += n;
}

// libpng hands over every row here once it is expanded to RGBA8, before it
// copies the row out. The last row is taken here and libpng stopped: after
// copying it libpng would go on inflating what follows the rows.
void OnRowExpanded(png_structp png, png_row_infop row, png_bytep pixels) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (!r->lastRow || row->rowbytes != r->lastRowBytes)
        return;
    std::memcpy(r->lastRow, pixels, r->lastRowBytes);
    r->rowsDone = true;
    png_error(png, "every row read");
}

struct HeaderInfo {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    bool interlaced = false;
    bool transparency = false;
    size_t rowBytes = 0;
};

// Reads the chunks up to the pixels and sets up the expansion to RGBA8.
bool ReadHeader(PngReader& r, HeaderInfo& h) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_sig_bytes(r.png, kSignatureSize);
    // Only the header, the palette and its transparency make the picture; the
    // other chunks are skipped unread. libpng would inflate the compressed ones
    // (text, colour profiles) whole, megabytes from a few kilobytes each, at the
    // start check as well as on decoding.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(r.png, r.info);
    h.width = png_get_image_width(r.png, r.info);
    h.height = png_get_image_height(r.png, r.info);
    h.bitDepth = png_get_bit_depth(r.png, r.info);
    h.colorType = png_get_color_type(r.png, r.info);
    h.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    h.transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    // Size of the stored (filtered, not yet expanded) rows, for the plausibility check.
    h.rowBytes = png_get_rowbytes(r.png, r.info) + 1;

    if (h.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (h.colorType == PNG_COLOR_TYPE_GRAY && h.bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (h.transparency)
        png_set_tRNS_to_alpha(r.png);
    if (h.bitDepth == 16)
        png_set_scale_16(r.png);
    if (!(h.colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_read_user_transform_fn(r.png, OnRowExpanded);
    png_read_update_info(r.png, r.info);
    return true;
}

// Reads the next row libpng delivers, `bytes` long; at the picture's last row
// libpng is stopped as soon as the row is whole.
bool ReadRow(PngReader& r, png_bytep row, size_t bytes, bool last) {
    r.lastRow = last ? row : nullptr;
    r.lastRowBytes = bytes;
    if (setjmp(png_jmpbuf(r.png)))
        return r.rowsDone;
    png_read_row(r.png, row, nullptr);
    return true;
}

// An interlaced picture comes as seven passes, each a sparser grid over the
// whole picture, so it needs all its rows at once; the header checks bound
// what that costs. libpng delivers each pass's rows as stored (it skips the
// passes a small picture leaves empty) and they are spread out here.
DecodeError ReadInterlaced(PngReader& r, const HeaderInfo& h, Image& out) {
    if (DecodeError e = detail::AllocatePixels(out, int(h.width), int(h.height), FileFormat::Png);
        e != DecodeError::None)
        return e;
    std::vector<uint8_t> passRow;
    try {
        passRow.resize(size_t(h.width) * 4);
    } catch (const std::bad_alloc&) {
        out = Image{};
        return DecodeError::TooLarge;
    }
    int lastPass = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS(h.width, pass) != 0 && PNG_PASS_ROWS(h.height, pass) != 0)
            lastPass = pass;
    for (int pass = 0; pass <= lastPass; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(h.width, pass);
        const png_uint_32 rows = columns == 0 ? 0 : PNG_PASS_ROWS(h.height, pass);
        for (png_uint_32 y = 0; y < rows; ++y) {
            if (!ReadRow(r, passRow.data(), size_t(columns) * 4, pass == lastPass && y + 1 == rows))
                return DecodeError::Corrupt;
            uint8_t* dst = out.rgba.data() + size_t(PNG_ROW_FROM_PASS_ROW(y, pass)) * h.width * 4;
            for (png_uint_32 x = 0; x < columns; ++x)
                std::memcpy(dst + size_t(PNG_COL_FROM_PASS_COL(x, pass)) * 4, &passRow[size_t(x) * 4],
                            4);
        }
    }
    return DecodeError::None;
}

// A plain picture grows row by row as the compressed data delivers them.
DecodeError ReadSequential(PngReader& r, const HeaderInfo& h, Image& out) {
    detail::StartPicture(out, int(h.width), int(h.height), FileFormat::Png);
    const size_t stride = size_t(h.width) * 4;
    for (png_uint_32 y = 0; y < h.height; ++y) {
        if (DecodeError e = detail::GrowToRows(out, size_t(y) + 1); e != DecodeError::None)
            return e;
        if (!ReadRow(r, out.rgba.data() + size_t(y) * stride, stride, y + 1 == h.height))
            return DecodeError::Corrupt;
    }
    return DecodeError::None;
}

// Everything the decoder checks before its first row: the signature, the
// chunks up to the pixels, the size, and the expansion to RGBA8.
DecodeError OpenPng(PngReader& r, HeaderInfo& h) {
    static constexpr uint8_t kSignature[kSignatureSize] = {0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
    const size_t size = r.size;
    if (size > 0 && std::memcmp(r.data, kSignature, size < kSignatureSize ? size : kSignatureSize))
        return DecodeError::Corrupt;
    if (size < kSignatureSize)
        return DecodeError::Truncated;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r.png)
        return DecodeError::TooLarge;
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return DecodeError::TooLarge;
    png_set_read_fn(r.png, &r, ReadData);

    if (!ReadHeader(r, h))
        return r.truncated ? DecodeError::Truncated : DecodeError::Corrupt;
    if (DecodeError e = detail::CheckDimensions(h.width, h.height); e != DecodeError::None)
        return e;
    if (uint64_t(h.rowBytes) * h.height / kMaxDeflateRatio > size)
        return DecodeError::Truncated;
    if (png_get_rowbytes(r.png, r.info) != size_t(h.width) * 4)
        return DecodeError::Unsupported;
    return DecodeError::None;
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool IsChunkType(const uint8_t* type) {
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
            return false;
    return true;
}

constexpr uint64_t kNoneChecked = UINT64_MAX;

// Steps from chunk to chunk by their lengths up to the end chunk without
// inflating anything: a file cut short is known before its pixels are. The
// chunks that end past `checkedFrom`, which libpng has not read whole, are
// checked as libpng checks what follows the rows: a proper type, no second
// header, and a critical chunk's CRC (an ancillary one's is only worth a
// warning). kNoneChecked walks the lengths alone. `at(pos, bytes)` gives the
// file's bytes from pos, `bytes` of them (a chunk's header, or the whole chunk
// where it is checked), null when they cannot be read.
template <typename At>
DecodeError WalkChunks(const At& at, uint64_t size, uint64_t checkedFrom) {
    constexpr uint32_t kMaxLength = 0x7FFFFFFF; // the format's own bound
    uint64_t pos = kSignatureSize;
    for (;;) {
        if (size - pos < 8)
            return DecodeError::Truncated;
        const uint8_t* header = at(pos, 8);
        if (header == nullptr)
            return DecodeError::Open;
        const uint32_t length = Be32(header);
        if (length > kMaxLength)
            return DecodeError::Corrupt;
        const uint8_t* type = header + 4;
        const bool check = checkedFrom != kNoneChecked && pos + 12 + length > checkedFrom;
        if (check && !IsChunkType(type))
            return DecodeError::Corrupt;
        if (size - pos - 8 < uint64_t(length) + 4) // the data and its CRC
            return DecodeError::Truncated;
        if (check && std::memcmp(type, "IHDR", 4) == 0)
            return DecodeError::Corrupt;
        const bool critical = (type[0] & 0x20) == 0;
        if (check && critical) {
            const uint8_t* chunk = at(pos, 12 + size_t(length));
            if (chunk == nullptr ||
                crc32(0, chunk + 4, uInt(length) + 4) != Be32(chunk + 8 + length))
                return DecodeError::Corrupt;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return DecodeError::None;
        pos += 12 + uint64_t(length);
    }
}

DecodeError WalkChunks(const uint8_t* data, size_t size, uint64_t checkedFrom) {
    return WalkChunks([data](uint64_t pos, size_t) { return data + pos; }, size, checkedFrom);
}

void DescribePng(const HeaderInfo& h, Info& out) {
    out.width = int(h.width);
    out.height = int(h.height);
    out.format = FileFormat::Png;
    out.grey = !(h.colorType & PNG_COLOR_MASK_COLOR);
    out.hasAlpha = (h.colorType & PNG_COLOR_MASK_ALPHA) || h.transparency;
}

} // namespace

DecodeError ReadPngInfo(const uint8_t* data, size_t size, Info& out) {
    out = Info{};
    PngReader r(data, size);
    HeaderInfo h;
    if (DecodeError e = OpenPng(r, h); e != DecodeError::None)
        return e;
    if (DecodeError e = WalkChunks(data, size, kNoneChecked); e != DecodeError::None)
        return e;
    DescribePng(h, out);
    return DecodeError::None;
}

std::optional<DecodeError> detail::ReadPngFileInfo(const FileHead& file, Info& out) {
    out = Info{};
    // Headers the head holds decide as the whole file's would (its larger
    // size passes what the head's passes); others are read from the whole.
    PngReader r(file.data, file.size);
    HeaderInfo h;
    if (OpenPng(r, h) != DecodeError::None)
        return std::nullopt;
    os::ByteBuffer part;
    const auto at = [&](uint64_t pos, size_t bytes) -> const uint8_t* {
        if (pos + bytes <= file.size)
            return file.data + pos;
        return (*file.read)(pos, bytes, &part) && part.size() == bytes ? part.data() : nullptr;
    };
    if (DecodeError e = WalkChunks(at, file.fileSize, kNoneChecked); e != DecodeError::None)
        return e;
    DescribePng(h, out);
    return DecodeError::None;
}

DecodeError DecodePng(const uint8_t* data, size_t size, Image& out) {
    out = Image{};
    PngReader r(data, size);
    HeaderInfo h;
    if (DecodeError e = OpenPng(r, h); e != DecodeError::None)
        return e;

    DecodeError e = h.interlaced ? ReadInterlaced(r, h, out) : ReadSequential(r, h, out);
    // libpng has read and checked every chunk that ends before where it stopped.
    if (e == DecodeError::None)
        e = WalkChunks(data, size, r.pos);
    if (e != DecodeError::None) {
        out = Image{};
        return r.truncated ? DecodeError::Truncated : e;
    }
    Info info;
    DescribePng(h, info);
    out.grey = info.grey;
    out.hasAlpha = info.hasAlpha;
    return DecodeError::None;
}

} // namespace img
