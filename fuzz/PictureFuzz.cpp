// One picture decoder per target (chosen at build time by GV_PICTURE_DECODER,
// with its header reader GV_PICTURE_INFO): any bytes must decode or fail
// cleanly, a picture that decodes must hold exactly the pixels its size says,
// and the header reader must agree with the decoder: what it refuses the
// decoder refuses, and of what both take, the size and channels are the same.
// Where the start reads the format's files in parts (GV_PICTURE_FILE_INFO),
// what it says from a head of the bytes and the parts it reads must be what
// the header reader says of them all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "platform/image/DecodeUtil.h"
#include "platform/image/Image.h"

namespace {

[[noreturn]] void Fail(int line, const char* reason) {
    std::fprintf(stderr, "%s:%d: %s\n", __FILE__, line, reason);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    img::Image picture;
    const img::DecodeError e = img::GV_PICTURE_DECODER(data, size, picture);
    if (e == img::DecodeError::None) {
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4)
            Fail(__LINE__, "the decoded picture's pixels do not match its size");
    } else if (!picture.rgba.empty() || picture.width != 0) {
        Fail(__LINE__, "a failed decode left a half picture behind");
    }
    img::Info info;
    const img::DecodeError read = img::GV_PICTURE_INFO(data, size, info);
    if (read != img::DecodeError::None) {
        if (e == img::DecodeError::None)
            Fail(__LINE__, "the header reader refused a picture the decoder takes");
        if (info.width != 0 || info.height != 0)
            Fail(__LINE__, "a refused header left a size behind");
    } else if (e == img::DecodeError::None &&
               (info.width != picture.width || info.height != picture.height ||
                info.hasAlpha != picture.hasAlpha || info.grey != picture.grey ||
                info.format != picture.format)) {
        Fail(__LINE__, "the header reader and the decoder disagree on size or channels");
    }
#ifdef GV_PICTURE_FILE_INFO
    // The head ends where the first byte says, as a longer file's would.
    const size_t head = size == 0 ? 0 : data[0] * size / 256;
    const os::PartReader reader = [&](uint64_t offset, size_t count, os::ByteBuffer* out) {
        if (offset > size)
            return false;
        out->assign(data + offset, data + offset + std::min<uint64_t>(count, size - offset));
        return true;
    };
    img::Info parts;
    const std::optional<img::DecodeError> fromParts =
        img::detail::GV_PICTURE_FILE_INFO({data, head, size, &reader}, parts);
    if (fromParts && (*fromParts != read || (read == img::DecodeError::None &&
                                             (parts.width != info.width ||
                                              parts.height != info.height ||
                                              parts.hasAlpha != info.hasAlpha ||
                                              parts.grey != info.grey ||
                                              parts.format != info.format))))
        Fail(__LINE__, "the file's parts say other than its whole bytes");
#endif
    return 0;
}
