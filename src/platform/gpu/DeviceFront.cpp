/*
 * Holds the out-of-line helpers of the device front. It checks present parameters at creation and
 * reset, sizes a texture's level chain against the memory limit, and copies a staging texture's
 * levels when the back end cannot adopt them.
 */
#include "platform/gpu/DeviceFront.h"

#include "platform/os/Window.h"

namespace gpu {
namespace {

bool BackBufferFormat(uint32_t f) {
    return f == Fmt::A8R8G8B8 || f == Fmt::X8R8G8B8 || f == Fmt::R5G6B5 || f == Fmt::X1R5G5B5 ||
           f == Fmt::A1R5G5B5;
}

// D16 and the other depth formats of the original API (70-80).
bool DepthFormat(uint32_t f) {
    constexpr uint32_t kFirstDepth = 70, kLastDepth = 80;
    return f >= kFirstDepth && f <= kLastDepth;
}

} // namespace

Result PreparePresentParams(os::Window* window, PresentParams* pp) {
    os::Window* w = pp->window ? pp->window : window;
    // Only a windowed request lacking a side takes the client size. A non-positive client side
    // becomes 0 and is refused just below.
    if (pp->windowed && w && (pp->backBufferWidth == 0 || pp->backBufferHeight == 0)) {
        int cw = 0, ch = 0;
        w->GetClientSize(&cw, &ch);
        pp->backBufferWidth = static_cast<uint32_t>(cw > 0 ? cw : 0);
        pp->backBufferHeight = static_cast<uint32_t>(ch > 0 ? ch : 0);
    }
    constexpr uint32_t kMaxBackBuffers = 3;
    if (pp->backBufferWidth == 0 || pp->backBufferHeight == 0 ||
        pp->backBufferWidth > kMaxPictureSide || pp->backBufferHeight > kMaxPictureSide)
        return Refuse("present parameters: a back-buffer side of 0 or past the largest picture");
    if (!BackBufferFormat(pp->backBufferFormat))
        return Refuse("present parameters: not a back-buffer format");
    if (pp->backBufferCount > kMaxBackBuffers)
        return Refuse("present parameters: more than three back buffers");
    if (pp->swapEffect == 0)
        return Refuse("present parameters: no swap effect");
    if (pp->enableAutoDepthStencil && !DepthFormat(pp->autoDepthStencilFormat))
        return Refuse("present parameters: depth asked for without a depth format");
    return kOk;
}

uint64_t TextureBytes(uint32_t width, uint32_t height, uint32_t levels, uint32_t format) {
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < levels; ++i) {
        // Each level halves, clamped to 1: for 300x40, level 6 is 300>>6=4 by 40>>6=0, which
        // becomes 1.
        const uint32_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
        bytes += static_cast<uint64_t>(RowPitch(w, format)) * h;
    }
    return bytes;
}

Result CopyLevels(Texture* from, Texture* to) {
    const uint32_t levels = from->GetLevelCount();
    for (uint32_t i = 0; i < levels; ++i) {
        SurfaceDesc d;
        LockedRect src, dst;
        Result r = from->GetLevelDesc(i, &d);
        // The lock is tried only after the description succeeded, so one check covers both
        // failures.
        if (!Failed(r))
            r = from->LockRect(i, &src, nullptr, Lock::ReadOnly);
        if (Failed(r))
            return r;
        if (r = to->LockRect(i, &dst, nullptr, 0); Failed(r)) {
            // The source is unlocked before returning, since each level allows one lock at a time.
            from->UnlockRect(i);
            return r;
        }
        // Only width times pixel size is copied per row, because the two pitches may differ and
        // padding is never read.
        const size_t row = static_cast<size_t>(d.width) * BytesPerPixel(d.format);
        for (uint32_t y = 0; y < d.height; ++y)
            std::copy_n(
                static_cast<const uint8_t*>(src.bits) + static_cast<ptrdiff_t>(y) * src.pitch, row,
                static_cast<uint8_t*>(dst.bits) + static_cast<ptrdiff_t>(y) * dst.pitch);
        to->UnlockRect(i);
        from->UnlockRect(i);
    }
    return kOk;
}

} // namespace gpu
