#include "platform/image/Image.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/image/DecodeUtil.h"
#include "platform/os/TextFile.h"

namespace img {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegStart[3] = {0xFF, 0xD8, 0xFF};

bool StartsWith(const uint8_t* data, size_t size, const uint8_t* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// What a refused read of a picture file tells.
DecodeError ToDecodeError(os::ReadFault fault) {
    switch (fault) {
    case os::ReadFault::None:
        return DecodeError::None;
    case os::ReadFault::NotAFile:
    case os::ReadFault::Folder:
        return DecodeError::NotAFile;
    case os::ReadFault::TooLarge:
        return DecodeError::FileTooLarge;
    case os::ReadFault::Memory:
        return DecodeError::TooLarge;
    case os::ReadFault::Open:
    case os::ReadFault::Read:
        break;
    }
    return DecodeError::Open;
}

// The bytes of a picture file, read only from a regular file of at most
// kMaxFileBytes: a FIFO or a link to a device has no end, and its read would
// hold the thread (the main thread, or a worker a screen waits for) for good.
DecodeError ReadPictureFile(const std::string& path, os::ByteBuffer& bytes) {
    return ToDecodeError(os::ReadRegularFile(path, &bytes, static_cast<size_t>(kMaxFileBytes)));
}

// The first bytes of a picture file read for its check: every header the
// game's pictures carry, and the pixels a raw one's alpha is found in.
constexpr size_t kHeadBytes = 64 * 1024;

} // namespace

FileFormat SniffFormat(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, kPngSignature, sizeof kPngSignature))
        return FileFormat::Png;
    if (StartsWith(data, size, kJpegStart, sizeof kJpegStart))
        return FileFormat::Jpg;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return FileFormat::Bmp;
    if (detail::LooksLikeTga(data, size))
        return FileFormat::Tga;
    return FileFormat::Unknown;
}

namespace {

// Hands the file image to the reader of the format found from its content;
// Unknown when none is found (with `out` reset).
template <typename Out>
using Reader = DecodeError (*)(const uint8_t*, size_t, Out&);

template <typename Out>
DecodeError ByFormat(const uint8_t* data, size_t size, Out& out, Reader<Out> bmp, Reader<Out> jpeg,
                     Reader<Out> tga, Reader<Out> png) {
    switch (SniffFormat(data, size)) {
    case FileFormat::Png:
        return png(data, size, out);
    case FileFormat::Jpg:
        return jpeg(data, size, out);
    case FileFormat::Bmp:
        return bmp(data, size, out);
    case FileFormat::Tga:
        return tga(data, size, out);
    case FileFormat::Unknown:
        break;
    }
    out = Out{};
    return DecodeError::UnknownFormat;
}

} // namespace

DecodeError Decode(const uint8_t* data, size_t size, Image& out) {
    return ByFormat(data, size, out, DecodeBmp, DecodeJpeg, DecodeTga, DecodePng);
}

DecodeError ReadInfo(const uint8_t* data, size_t size, Info& out) {
    return ByFormat(data, size, out, ReadBmpInfo, ReadJpegInfo, ReadTgaInfo, ReadPngInfo);
}

DecodeError ReadFileInfo(const std::string& path, Info& out) {
    out = Info{};
    DecodeError told = DecodeError::Open;
    const os::ReadFault fault = os::ReadFileParts(
        path, static_cast<size_t>(kMaxFileBytes), [&](uint64_t size, const os::PartReader& read) {
            os::ByteBuffer head;
            if (!read(0, kHeadBytes, &head))
                return;
            if (head.size() == size) {
                told = ReadInfo(head.data(), head.size(), out);
                return;
            }
            // Only what the format's check needs of the rest is read, as
            // far as its readers know how; else the whole file.
            const detail::FileHead file{head.data(), head.size(), size, &read};
            std::optional<DecodeError> headers;
            switch (SniffFormat(head.data(), head.size())) {
            case FileFormat::Png:
                headers = detail::ReadPngFileInfo(file, out);
                break;
            case FileFormat::Jpg:
                headers = detail::ReadJpegFileInfo(file, out);
                break;
            case FileFormat::Tga:
                headers = detail::ReadTgaFileInfo(file, out);
                break;
            case FileFormat::Bmp:
            case FileFormat::Unknown:
                break;
            }
            if (headers) {
                told = *headers;
                return;
            }
            os::ByteBuffer whole;
            if (read(0, size_t(size), &whole))
                told = ReadInfo(whole.data(), whole.size(), out);
        });
    if (fault != os::ReadFault::None)
        return ToDecodeError(fault);
    if (told != DecodeError::None)
        out = Info{};
    return told;
}

DecodeError DecodeFile(const std::string& path, Image& out) {
    out = Image{};
    os::ByteBuffer bytes;
    if (const DecodeError e = ReadPictureFile(path, bytes); e != DecodeError::None)
        return e;
    return Decode(bytes.data(), bytes.size(), out);
}

const char* ToString(DecodeError e) {
    switch (e) {
    case DecodeError::None:
        return "no error";
    case DecodeError::Open:
        return "cannot read the file";
    case DecodeError::UnknownFormat:
        return "unknown picture format";
    case DecodeError::Truncated:
        return "the file ends too early";
    case DecodeError::Corrupt:
        return "corrupt picture data";
    case DecodeError::Unsupported:
        return "unsupported kind of picture";
    case DecodeError::TooLarge:
        return "picture too large";
    case DecodeError::NotAFile:
        return "not a regular file";
    case DecodeError::FileTooLarge:
        return "the file is larger than any picture";
    }
    return "unknown error";
}

} // namespace img
