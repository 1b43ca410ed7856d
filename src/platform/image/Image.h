#pragma once
// Decoded pictures. Every decoder produces straight (non-premultiplied) RGBA8,
// rows top to bottom, 4 bytes per pixel in the order R, G, B, A.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace img {

enum class FileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Unknown = 0xFFFFFFFF };

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4
    bool hasAlpha = false;     // the file carried an alpha channel
    bool grey = false;         // the file was a one-channel (luminance) picture
    FileFormat format = FileFormat::Unknown;
};

// What loading a picture needs to know before its pixels: its size and the
// channels it carries, as the decoded Image would give them.
struct Info {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    bool grey = false;
    FileFormat format = FileFormat::Unknown;
};

enum class DecodeError {
    None,
    Open,
    UnknownFormat,
    Truncated,
    Corrupt,
    Unsupported,
    TooLarge,
    NotAFile,     // a FIFO, a device, a socket: nothing a picture is read from
    FileTooLarge, // more bytes than kMaxFileBytes
};

// Largest width or height any decoder accepts; protects against absurd headers.
constexpr int kMaxDimension = 16384;
// Largest picture (width * height) any decoder accepts: 64 MB of RGBA, far above
// the biggest picture the game ships (1024 x 1024). A header claiming more is refused before
// anything is allocated, however little data follows it.
constexpr int64_t kMaxPixels = int64_t(4096) * 4096;
// Largest picture file read: the largest picture stored raw at four bytes a
// pixel, with a megabyte for its header, palette and extra chunks. That is
// sixteen times the largest file the game ships (a 4 MB font sheet), and a
// file past it is no picture any decoder would take, so it is refused before
// a byte of it is read.
constexpr int64_t kMaxFileBytes = kMaxPixels * 4 + (int64_t(1) << 20);

// The format of a file image, judged from its first bytes: PNG signature, JPEG
// start-of-image marker, "BM", else a plausible TGA header. Unknown otherwise.
FileFormat SniffFormat(const uint8_t* data, size_t size);

// Decodes a file image held in memory; the format is found from its content.
// On failure `out` is left empty.
DecodeError Decode(const uint8_t* data, size_t size, Image& out);
// Reads and decodes a file (path in the platform's own form, already mapped).
// Only a regular file is read (NotAFile otherwise: a FIFO or a device such as
// /dev/zero has no end to read to), and none of more than kMaxFileBytes
// (FileTooLarge).
DecodeError DecodeFile(const std::string& path, Image& out);

// The Info of a file image without decoding its pixels: its headers are
// checked as the decoder checks them, and its body as far as that is cheap
// (PNG's chunks walked by their lengths to the end, JPEG's end marker looked
// for, TGA's run-length packets counted, BMP's sizes and palette indices). A
// picture refused here is one Decode refuses, with the same error where the
// fault is in what was checked; one accepted here may still fail to decode
// where its compressed data is damaged. On failure `out` is left empty.
DecodeError ReadInfo(const uint8_t* data, size_t size, Info& out);
// The same from a file (regular files only, none of more than kMaxFileBytes),
// of which only what the check needs is read: its headers, a PNG's chunk
// headers, a JPEG's last bytes, a raw TGA's pixels up to the first with alpha;
// a run-length TGA's packets and a BMP's pixels are read whole.
DecodeError ReadFileInfo(const std::string& path, Info& out);
DecodeError ReadPngInfo(const uint8_t* data, size_t size, Info& out);
DecodeError ReadJpegInfo(const uint8_t* data, size_t size, Info& out);
DecodeError ReadTgaInfo(const uint8_t* data, size_t size, Info& out);
DecodeError ReadBmpInfo(const uint8_t* data, size_t size, Info& out);

// One decoder per format. Data that ends early gives Truncated, a broken or
// inconsistent header or pixel stream Corrupt, a valid file using a feature we
// do not read Unsupported, a width or height above kMaxDimension or more than
// kMaxPixels pixels TooLarge. Decoders that meet damaged pixel data say so
// (Truncated or Corrupt) rather than hand back a partly invented picture.
DecodeError DecodePng(const uint8_t* data, size_t size, Image& out);
DecodeError DecodeJpeg(const uint8_t* data, size_t size, Image& out);
DecodeError DecodeTga(const uint8_t* data, size_t size, Image& out);
DecodeError DecodeBmp(const uint8_t* data, size_t size, Image& out);

const char* ToString(DecodeError e);

} // namespace img
