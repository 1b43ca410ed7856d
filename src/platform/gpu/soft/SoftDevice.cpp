/*
 * Keeps a colour back buffer and a 16-bit depth buffer, queues clears and draws into SoftBands
 * instead of drawing at once, and signs each queued fill or draw with SoftDamage so that
 * presenting draws only the tiles that may differ from the last frame. DoClear and DoDraw also
 * track a lower bound on every stored depth (depthLow_), the value the last whole depth clear left
 * (depthFill_), and the box draws or partial clears may have changed since (depthDirty_). These
 * let a later depth clear skip pixels that already hold its value, and let a draw drop a depth
 * test it cannot fail. Buffer reads, a reset, the destructor and a change to a texture the current
 * queue reads flush the queue first. DoPresent ends the frame through FlushFrame and hands the
 * changed box, or the whole buffer after a reset or an exposure, to the presenter.
 */
#include "platform/gpu/soft/SoftDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/gpu/DisplayApi.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/WindowGlContext.h"
#include "platform/gpu/WindowPresent.h"
#include "platform/gpu/soft/SoftResources.h"
#include "platform/gpu/soft/SoftSpans.h"
#include "platform/os/Window.h"

namespace gpu {
namespace {

constexpr uint32_t kMaxTextureSize = 8192;
constexpr uint16_t kDepthFar = 0xFFFF;

// Maps z, clamped to [0, 1], onto 0..65535, rounding to nearest: 0.5 gives 32767.5 + 0.5, which
// truncates to 32768.
uint16_t Depth16(float z) {
    const float inRange = z > 0.0f ? std::min(z, 1.0f) : 0.0f; // (NaN as 0)
    return static_cast<uint16_t>(inRange * 65535.0f + 0.5f);
}

} // namespace

// On any failure `*out` stays null. Without a GL context, either because one was not asked for or
// because making it failed, the picture goes through the window surface instead; the message is
// printed only in the second case.
Result SoftDevice::Create(os::Window* window, const PresentParams& p, bool onSurface,
                          SoftDevice** out) {
    *out = nullptr;
    // Only one GL-backed device may hold a window's context at a time.
    if (!onSurface && WindowGlContext::InUse())
        return Refuse("CreateDevice: the window already has a device");
    std::unique_ptr<WindowGlContext> ctx = onSurface ? nullptr : WindowGlContext::Create(window);
    if (!onSurface && !ctx)
        std::fprintf(stderr, "Present: window surface (no GL 3.3 context for the window)\n");
    auto* d = new SoftDevice();
    d->window_ = window;
    d->context_ = std::move(ctx);
    if (!d->context_)
        d->present_->InitSurface();
    if ((d->context_ && !d->present_->Init(d->context_.get())) ||
        !d->Resize(p.backBufferWidth, p.backBufferHeight)) {
        delete d;
        return kErrOutOfVideoMemory;
    }
    // Decides whether clears keep the caller's alpha and is passed on to SoftDrawState for each
    // draw.
    d->bbHasAlpha_ = GetFormatLayout(p.backBufferFormat).a.bits > 0;
    if (d->context_)
        d->context_->ApplySwapInterval(p.presentationInterval);
    Caps caps;
    FillDeviceCaps(&caps, kMaxTextureSize);
    d->StartFront(window, p, caps);
    ApplyWindowMode(window, p);
    *out = d;
    return kOk;
}

SoftDevice::~SoftDevice() {
    bands_.Flush(); // nothing queued may outlive the textures it reads
    live_.DetachAll();
    present_.reset(); // its GL objects go before the context
    context_.reset();
    // The pointer goes back to the system's with the device.
    if (window_)
        window_->ShowCursorPicture(false);
}

bool SoftDevice::Resize(uint32_t w, uint32_t h) {
    // Both buffers are made before the old ones go, so a refused reset keeps
    // the picture and the device drawing on.
    std::vector<uint32_t> color;
    std::vector<uint16_t> depth;
    try {
        // A new back buffer starts black with a cleared depth buffer.
        color.assign(static_cast<size_t>(w) * h, 0xFF000000u);
        // failNextBackBuffer_ makes this one allocation act as if memory ran out; exchange clears
        // it, so only the next attempt fails.
        if (std::exchange(failNextBackBuffer_, false))
            throw std::bad_alloc();
        depth.assign(static_cast<size_t>(w) * h, kDepthFar);
    } catch (const std::bad_alloc&) {
        return false;
    }
    color_.swap(color);
    depth_.swap(depth);
    bbWidth_ = w;
    bbHeight_ = h;
    // Queued jobs and the damage tracker hold raw pointers into the buffers, so the new ones must
    // be handed over; a new target also makes the next frame drawn whole.
    damage_.SetTarget(color_.data(), depth_.data(), w, h);
    // A fresh depth buffer holds kDepthFar everywhere, so the lowest depth and the fill value are
    // far, and the dirty box is empty (all zero, left not below right).
    depthLow_ = kDepthFar;
    depthFill_ = kDepthFar;
    std::fill_n(depthDirty_, 4, 0);
    return true;
}

// Flushing first matters because the queue points into the buffers that Resize may replace.
// Buffers of the same size are kept with their contents, yet Invalidate still forces the next
// frame whole.
Result SoftDevice::DoReset(const PresentParams& p) {
    bands_.Flush();
    if ((p.backBufferWidth != bbWidth_ || p.backBufferHeight != bbHeight_) &&
        !Resize(p.backBufferWidth, p.backBufferHeight))
        return kErrOutOfVideoMemory;
    bbHasAlpha_ = GetFormatLayout(p.backBufferFormat).a.bits > 0;
    if (context_)
        context_->ApplySwapInterval(p.presentationInterval);
    // The next frame is drawn and shown whole.
    damage_.Invalidate();
    showWhole_ = true;
    return kOk;
}

// ---- clearing and drawing ----

Result SoftDevice::DoClear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb,
                           float z, uint32_t) {
    const bool target = (flags & ClearFlag::Target) != 0, depth = (flags & ClearFlag::ZBuffer) != 0;
    if (!target && !depth)
        return kOk;
    // Queued after what was drawn before, which lies below.
    // A back buffer without alpha keeps alpha full.
    const uint32_t fill = bbHasAlpha_ ? argb : (argb | 0xFF000000u);
    const uint16_t z16 = Depth16(z);
    // Queues a fill of `part` but signs the whole requested `rect`, so a depth clear narrowed to
    // the dirty box signs its tiles just as the full clear would.
    auto fillRows = [&](bool inDepth, uint32_t value, const int32_t rect[4], int64_t x0, int64_t y0,
                        int64_t x1, int64_t y1) {
        const int32_t part[4] = {static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                 static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
        SoftTarget buffers;
        buffers.color = color_.data();
        buffers.depth = depth_.data();
        buffers.width = static_cast<int32_t>(bbWidth_);
        bands_.QueueFill(inDepth, part, value, buffers);
        damage_.SignFill(inDepth, rect, value);
    };
    ForEachClearRect(count, rects, [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        ++drawCalls_;
        const int32_t rect[4] = {static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                 static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
        if (target)
            fillRows(false, fill, rect, x0, y0, x1, y1);
        if (!depth)
            return;
        const bool whole = x0 == 0 && y0 == 0 && x1 == bbWidth_ && y1 == bbHeight_;
        // After a whole clear to 0.5 the bound is exactly 32768; a later partial clear to 0.25
        // lowers it to 16384, and a partial clear to 0.75 leaves it at 16384.
        depthLow_ = whole ? z16 : std::min(depthLow_, z16);
        int64_t* d = depthDirty_;
        // Outside depthDirty_ the buffer already holds depthFill_, so only the overlap is filled.
        // max(cx0, cx1) turns a missing overlap into a zero-width fill. For example, dirty
        // {10,10,50,50} with a full clear fills just {10,10,50,50}; an empty dirty box gives width
        // 0.
        if (z16 == depthFill_) {
            // Only what the draws may have changed differs from the value.
            const int64_t cx0 = std::max(x0, d[0]), cy0 = std::max(y0, d[1]);
            const int64_t cx1 = std::min(x1, d[2]), cy1 = std::min(y1, d[3]);
            fillRows(true, z16, rect, cx0, cy0, std::max(cx0, cx1), std::max(cy0, cy1));
            // When the clear covers the whole dirty box, every pixel now holds depthFill_ again,
            // so the box empties.
            if (x0 <= d[0] && y0 <= d[1] && x1 >= d[2] && y1 >= d[3])
                std::fill_n(d, 4, 0);
            return;
        }
        fillRows(true, z16, rect, x0, y0, x1, y1);
        // A whole clear to a new value sets a new fill value that all pixels hold; a partial one
        // leaves its rectangle differing from depthFill_.
        if (whole) {
            depthFill_ = z16;
            std::fill_n(d, 4, 0);
        } else {
            MarkDepthChanged(x0, y0, x1, y1);
        }
    });
    return kOk;
}

// Grows depthDirty_ to take in the rectangle and ignores empty ones. An empty box is replaced
// outright, so its zero corners do not stretch the union to the origin.
void SoftDevice::MarkDepthChanged(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x0 >= x1 || y0 >= y1)
        return;
    int64_t* d = depthDirty_;
    if (d[0] >= d[2]) {
        d[0] = x0, d[1] = y0, d[2] = x1, d[3] = y1;
        return;
    }
    d[0] = std::min(d[0], x0), d[1] = std::min(d[1], y0);
    d[2] = std::max(d[2], x1), d[3] = std::max(d[3], y1);
}

// depthLow_ is never above any stored depth, so a draw whose deepest vertex passes against it
// passes everywhere. For example, after a clear to far (65535), a LessEqual draw with maxZ 40000
// passes. Other functions are never proven.
bool SoftDevice::DepthPasses(uint32_t func, uint16_t maxZ) const {
    switch (func) {
    case Cmp::Always:
        return true;
    case Cmp::LessEqual:
        return maxZ <= depthLow_;
    case Cmp::Less:
        return maxZ < depthLow_;
    default:
        return false;
    }
}

Result SoftDevice::DoDraw(const DrawCall& d) {
    const uint32_t type = d.type, primCount = d.primCount, isize = d.indexSize;
    const uint8_t* idx = d.indices;
    // Reads a 16- or 32-bit index through memcpy, so the index data need not be aligned.
    auto indexAt = [&](uint32_t i) -> uint32_t {
        if (isize == 2) {
            uint16_t v;
            std::memcpy(&v, idx + i * 2, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, idx + i * 4, 4);
        return v;
    };
    // The vertices the indices reach; transformed_ holds them from index `lo`, so each index must
    // lie in lo..hi.
    const uint32_t lo = d.lo, hi = d.hi;
    ++drawCalls_;

    // The matrix is recomputed only after the state that feeds it changed.
    if (mvpDirty_) {
        SoftMvp(front_, mvp_);
        mvpDirty_ = false;
    }
    const float* mvp = mvp_;
    const Viewport& vp = front_.viewport;
    transformed_.resize(hi - lo + 1);
    const uint8_t* vb = front_.stream->Store().Data();
    uint16_t minZ = kDepthFar, maxZ = 0;
    for (uint32_t i = lo; i <= hi; ++i) {
        Vertex v;
        std::memcpy(&v, vb + (static_cast<size_t>(i) + front_.baseVertex) * front_.stride,
                    sizeof(v));
        SoftClipVertex& c = transformed_[i - lo];
        c = TransformVertex(v, mvp);
        // A vertex behind the eye (w not above 0) counts as depth 0.
        const float wz = c.w > 0 ? vp.minZ + c.z / c.w * (vp.maxZ - vp.minZ) : 0.0f;
        minZ = std::min(minZ, Depth16(wz));
        maxZ = std::max(maxZ, Depth16(wz));
    }

    SoftPixelState pixels;
    SoftStageTexture stages[kCombinerStages];
    SoftDrawState(front_, bbHasAlpha_, &pixels, stages);
    // Its triangles also test what its own earlier ones write, which only
    // one depth throughout passes for sure.
    const bool ownPass = !pixels.depthWrite || pixels.depthFunc == Cmp::Always ||
                         (pixels.depthFunc == Cmp::LessEqual && minZ == maxZ);
    if (pixels.depthTest && ownPass && DepthPasses(pixels.depthFunc, maxZ))
        pixels.depthTest = false; // it cannot fail: nothing to read
    depthUsed_ = depthUsed_ || pixels.depthTest;
    if (pixels.depthWrite) {
        // The bound drops before the draw runs, so it covers every depth the draw may write.
        depthLow_ = std::min(depthLow_, minZ);
        // The pixels it may write depth to: its vertices' box (all of the
        // viewport where one lies behind the eye), within the viewport.
        double x0 = vp.x + vp.width, y0 = vp.y + vp.height, x1 = vp.x, y1 = vp.y;
        for (const SoftClipVertex& c : transformed_) {
            // Written so that a NaN w also falls back to the whole viewport.
            if (!(c.w > 0)) {
                x0 = vp.x, y0 = vp.y, x1 = vp.x + vp.width, y1 = vp.y + vp.height;
                break;
            }
            const WindowXY at = ToWindowXY(c, vp);
            x0 = std::min(x0, at.x), x1 = std::max(x1, at.x);
            y0 = std::min(y0, at.y), y1 = std::max(y1, at.y);
        }
        // A pixel's margin beyond the corners, for the rounding of the set-up.
        auto bound = [](double v, double lo, double hi) {
            return static_cast<int64_t>(std::clamp(v, lo, hi));
        };
        const double vx1 = vp.x + vp.width, vy1 = vp.y + vp.height;
        // For example, corners spanning x 10.3 to 20.7 mark columns 9 to 23, clamped to the
        // viewport.
        MarkDepthChanged(bound(std::floor(x0) - 1, vp.x, vx1), bound(std::floor(y0) - 1, vp.y, vy1),
                         bound(std::ceil(x1) + 2, vp.x, vx1), bound(std::ceil(y1) + 2, vp.y, vy1));
    }

    SoftTarget target;
    target.color = color_.data();
    target.depth = depth_.data();
    target.width = static_cast<int32_t>(bbWidth_);
    target.clip[0] = static_cast<int32_t>(vp.x);
    target.clip[1] = static_cast<int32_t>(vp.y);
    target.clip[2] = static_cast<int32_t>(vp.x + vp.width);
    target.clip[3] = static_cast<int32_t>(vp.y + vp.height);
    // No mask is passed when no rectangle is hidden.
    target.hidden = hidden_.Empty() ? nullptr : &hidden_;
    const uint32_t cull = front_.rs[Rs::CullMode];
    triangles_.resize(static_cast<size_t>(primCount) * 3);
    // Expands each primitive into three vertex copies in triangles_, the form the bands queue.
    for (uint32_t t = 0; t < primCount; ++t) {
        uint32_t a, b, c;
        if (type == Prim::TriangleList) {
            a = indexAt(t * 3);
            b = indexAt(t * 3 + 1);
            c = indexAt(t * 3 + 2);
        } else {
            // Every other strip triangle runs the other way round; keep the winding.
            a = indexAt(t);
            // For example, strip triangle t = 1 takes indices 1, 3, 2 rather than 1, 2, 3.
            b = indexAt(t + ((t & 1) ? 2 : 1));
            c = indexAt(t + ((t & 1) ? 1 : 2));
        }
        SoftClipVertex* tri = &triangles_[static_cast<size_t>(t) * 3];
        tri[0] = transformed_[a - lo];
        tri[1] = transformed_[b - lo];
        tri[2] = transformed_[c - lo];
    }
    // Only a draw the bands actually queued is signed.
    if (const SoftJob* job = bands_.Queue(triangles_.data(), primCount, pixels, stages, vp, target, cull))
        damage_.SignDraw(bands_, *job);
    // Records the queue's epoch in each bound texture, so BeforeTextureChange can tell whether a
    // change must flush first.
    for (SoftTexture* t : front_.textures)
        if (t)
            t->MarkQueued(bands_.Epoch());
    return kOk;
}

void SoftDevice::SetHiddenRects(const Rect* rects, uint32_t count) {
    // A null array clears the hidden rectangles whatever `count` says.
    hidden_.Set(rects, rects ? count : 0);
}

// ---- presenting ----

Result SoftDevice::DoPresent() {
    int32_t changed[4];
    // Draws what is queued, where damage allows, ends the damage frame, and yields the box that
    // may have changed.
    damage_.FlushFrame(bands_, changed);
    if (window_->TakeExposed())
        showWhole_ = true;
    const bool showWhole = std::exchange(showWhole_, false);
    if (showWhole) {
        changed[0] = changed[1] = 0;
        changed[2] = static_cast<int32_t>(bbWidth_);
        changed[3] = static_cast<int32_t>(bbHeight_);
    }
    ++drawCalls_;
    // A frame that changed nothing the window shows costs the window nothing:
    // it keeps the last picture (a window that lost it asks for it again).
    if (changed[0] >= changed[2] || changed[1] >= changed[3])
        return kOk;
    // An empty list of boxes makes the presenter send all of `changed`; otherwise only the boxes
    // drawn by damage go.
    static const std::vector<SoftBox> all; // no parts: all of `changed` goes
    if (!present_->Show(window_, color_.data(), bbWidth_, bbHeight_, changed, shown_,
                        showWhole ? all : damage_.DrawnBoxes())) {
        showWhole_ = true; // what the window missed goes with the next frame
        return kOk;        // minimised
    }
    ++framesShown_;
    MapCursorToPicture(window_, shown_, bbWidth_, bbHeight_);
    return kOk;
}

void SoftDevice::ReadBackBuffer(std::vector<uint32_t>& argb) {
    // The copy must hold everything queued; a flush before the frame's end makes that frame drawn
    // whole.
    bands_.Flush();
    argb = color_;
}

void SoftDevice::ReadPresented(uint32_t width, uint32_t height, std::vector<uint32_t>& argb) {
    bands_.Flush();
    present_->ReadPresented(color_.data(), bbWidth_, bbHeight_, width, height, argb);
}

uint64_t SoftDevice::TextureCopyBytes() const {
    uint64_t bytes = 0;
    for (const SoftTexture* t : live_.Textures())
        bytes += t->Bytes();
    return bytes;
}

// ---- resources ----

Texture* SoftDevice::PrepareLevels(Texture* staging) {
    SoftTexture* ready = SoftTexture::Prepare(staging);
    if (!ready)
        return staging; // copied at the texture's making, which says what is wrong
    staging->Release();
    return ready;
}

void SoftDevice::BeforeTextureChange(const SoftTexture* t) {
    // A texture last queued in an earlier epoch was already flushed, so only one the pending queue
    // still reads forces a flush.
    if (bands_.Pending() && t->QueuedIn() == bands_.Epoch())
        bands_.Flush();
}

namespace {

// Adapts Create to the API's factory signature; `*out` gets the device, or null on failure.
template <bool kOnSurface>
Result MakeSoftDevice(os::Window* window, const PresentParams& pp, Device** out) {
    SoftDevice* device = nullptr;
    const Result r = SoftDevice::Create(window, pp, kOnSurface, &device);
    *out = device;
    return r;
}

} // namespace

// Offers the two ways of showing the picture under separate names, both with the same span routine
// choice.
Api* CreateSoftApi(bool onSurface) {
    return onSurface ? DisplayApi::Open("Software, shown through the window surface",
                                        MakeSoftDevice<true>, SpanRoutineChoice())
                     : DisplayApi::Open("Software, shown through OpenGL 3.3", MakeSoftDevice<false>,
                                        SpanRoutineChoice());
}

} // namespace gpu
