/*
 * Chooses and creates the drawing device from saved video settings, then keeps it usable: it
 * resets the device after a loss or a mode switch, presents frames and sets the gamma ramp.
 * CreateDevice must run first, because it fills windowSizes_, modeSlots_, settings_ and the size
 * fields that SwitchVideoMode, ResetDevice and GetCurrentMode read later. Each size change goes
 * through UpdateScales. Each successful creation or reset sets the full viewport again and
 * rebuilds the orthographic projection over the fixed 1024x768 virtual screen. The layer setters
 * and getters only store shared pointers in bounded slots.
 */
#include "engine/Renderer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/DisplayModes.h"
#include "engine/IndexBuffer.h"
#include "engine/ObjectLog.h"
#include "engine/PlayFieldStore.h"
#include "engine/QuadLayer.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/Surface.h"
#include "engine/TextLayer.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/gpu/MathHelpers.h"
#include "platform/os/Window.h"

namespace {

// Depth range of the orthographic projection, used both by the constructor and by
// ComputeProjection.
constexpr float kNearZ = -1000.0f, kFarZ = 1000.0f;

// Mode slots filled from the adapter's full-screen modes.
enum Slot { k640x16 = 0, k1024x16 = 1, k1024x32 = 3, kWide480x16 = 4, kWide768x16 = 5, kWide768x32 = 7 };

// An adapter the game can run on: a mode of at least 640x480 in more than 14 bits.
bool IsUsable(const DisplayModeList* list) {
    // A missing mode list counts as unusable, so adapters without one are skipped by
    // CreateDevice's search.
    if (!list)
        return false;
    return std::any_of(list->Modes().begin(), list->Modes().end(), [](const DisplayMode& m) {
        return m.bits > 14 && m.width > 639 && m.height > 479;
    });
}

}  // namespace

// Every mode slot starts at -1 (no mode), and the projection is valid before any device exists
// because it depends only on the virtual screen.
CRenderer::CRenderer()
    : modeSlots_(kModeSlots, -1), world_(gpu::Matrix::Identity()), view_(gpu::Matrix::Identity()),
      projection_(gpu::MatrixOrthoLH(kVirtualWidth, kVirtualHeight, kNearZ, kFarZ)) {
    windowSizes_.reserve(8);
}

// Members go in reverse order: the dune effect first, the device last.
CRenderer::~CRenderer() = default;

gpu::FrameProbe* CRenderer::Probe() const {
    // Without a device there is nothing to probe, so this yields null.
    return device_.IsNull() ? nullptr : gpu::ProbeOf(device_->GetDevice());
}

void CRenderer::UpdateScales() {
    // Virtual units per back-buffer pixel: a width of 800 gives 1024/800 = 1.28. A width of 0
    // gives 0 instead of dividing by zero.
    pixelScale_ = width_ > 0 ? kVirtualWidth / static_cast<float>(width_) : 0.0f;
    halfPixelScale_ = pixelScale_ * 0.5f;
    // Integer halving first, so a width of 801 gives 400.0, not 400.5.
    halfWidth_ = static_cast<float>(width_ / 2);
}

gpu::Viewport CRenderer::ComputeFullViewport(uint32_t width, uint32_t height) {
    return gpu::Viewport{0, 0, width, height, 0.0f, 1.0f};
}

gpu::Viewport CRenderer::ComputeGameViewport(uint32_t width, uint32_t height) {
    // The 4:3 width for this height, rounded to nearest. For 1280x720 it is 960, so the viewport
    // starts at x = (1280-960)/2 = 160. A narrower buffer such as 1024x1024 keeps its full width
    // through the min.
    const auto fourThree = static_cast<uint32_t>(
        std::floor(static_cast<double>(height) * kVirtualWidth / kVirtualHeight + 0.5));
    const uint32_t w = std::min(width, fourThree);
    return gpu::Viewport{(width - w) / 2, 0, w, height, 0.0f, 1.0f};
}

void CRenderer::ComputeViewports() {
    // Negative sizes are clamped to 0 before the unsigned conversion.
    const auto w = static_cast<uint32_t>(std::max(width_, 0));
    const auto h = static_cast<uint32_t>(std::max(height_, 0));
    fullViewport_ = ComputeFullViewport(w, h);
    gameViewport_ = ComputeGameViewport(w, h);
}

void CRenderer::ComputeProjection() {
    projection_ = gpu::MatrixOrthoLH(kVirtualWidth, kVirtualHeight, kNearZ, kFarZ);
}

void CRenderer::SizeWindow() {
    if (window_)
        window_->SetClientSize(width_, height_);
}

std::vector<std::pair<int, int>> CRenderer::WindowSizesFor(uint32_t deskW, uint32_t deskH) {
    const std::vector<std::pair<int, int>> all{{640, 480}, {800, 600}, {1024, 768}};
    // Without a desktop only 640x480 is offered.
    if (deskW == 0 || deskH == 0)
        return {all.front()};
    std::vector<std::pair<int, int>> kept{all.front()};
    // Larger sizes must be strictly smaller than the desktop. On 1024x768, 800x600 is kept but
    // 1024x768 is not. On 1920x1080 all three pass, and the trim below keeps 640x480 and 1024x768.
    for (size_t i = 1; i < all.size(); ++i)
        if (static_cast<uint32_t>(all[i].first) < deskW &&
            static_cast<uint32_t>(all[i].second) < deskH)
            kept.push_back(all[i]);
    if (kept.size() > 2)
        kept = {kept.front(), kept.back()};
    return kept;
}

std::pair<int, int> CRenderer::FirstWindowSize(const std::vector<std::pair<int, int>>& sizes,
                                               int gpuClass) {
    // Requires a non-empty list; the second entry is chosen only when exactly two sizes exist.
    return sizes[(gpuClass >= 2 && sizes.size() == 2) ? 1 : 0];
}

gpu::Result CRenderer::CreateDevice(VideoSettingsBlock& s, gpu::Api* api, os::Window* window,
                                    uint32_t depthFormat) {
    // Values the options file may hold but no mode can have.
    s.adapter = std::max(s.adapter, 0);
    // Negative values from the options file are clamped to 0, which the code below treats as "no
    // size chosen".
    s.width = std::max(s.width, 0);
    s.height = std::max(s.height, 0);

    settings_ = s;
    api_ = api;
    window_ = window;
    width_ = s.width;
    height_ = s.height;
    format_ = s.format;
    UpdateScales();

    device_ = CSharedPtr<CRenderDevice>(new CRenderDevice(api, s.adapter));
    const int adapters = device_->GetAdapterCount();
    int firstUsable = -1;
    // Finds the first adapter that has a mode of at least 640x480 in more than 14 bits; it is the
    // fallback when the requested adapter is out of range or unusable.
    for (int i = 0; i < adapters && firstUsable < 0; ++i)
        if (IsUsable(device_->GetModeList(i)))
            firstUsable = i;
    if (firstUsable < 0) {
        LogObject("No Direct3D adapter found!\n");
        return gpu::kErrNotAvailable;
    }
    if (s.adapter >= adapters || !IsUsable(device_->GetModeList(s.adapter))) {
        s.adapter = firstUsable;
        device_->SelectAdapter(s.adapter);
    }
    const DisplayModeList& list = *device_->GetModeList(s.adapter);
    const DisplayMode* desk = list.GetDesktopMode();

    // Without a desktop mode the game cannot run in a window, so full screen is forced.
    windowSizes_ = desk ? WindowSizesFor(desk->width, desk->height) : WindowSizesFor(0, 0);
    if (!desk)
        s.fullScreen = 1;

    // Slots 2 and 6 are never filled here, so they stay -1.
    modeSlots_.assign(kModeSlots, -1);
    modeSlots_[k640x16] = list.FindFullscreenByDepth(640, 480, 16, false);
    modeSlots_[k1024x16] = list.FindFullscreenByDepth(1024, 768, 16, false);
    modeSlots_[k1024x32] = list.FindFullscreenByDepth(1024, 768, 32, false);
    // Wide-screen slots are searched only when the desktop is wider than 4:3. For 1920x1080, 5760
    // > 4320, and the height/width ratio 0.5625 is matched within 0.001.
    if (desk && desk->width * 3 > desk->height * 4) {
        const float ratio = static_cast<float>(desk->height) / static_cast<float>(desk->width);
        modeSlots_[kWide480x16] = list.FindByAspect(ratio, 0.001f, 480, 16);
        modeSlots_[kWide768x16] = list.FindByAspect(ratio, 0.001f, 768, 16);
        modeSlots_[kWide768x32] = list.FindByAspect(ratio, 0.001f, 768, 32);
    }

    // These lambdas capture by reference, so each lookup below reads the size as corrected so far.
    auto w = [&] { return static_cast<uint32_t>(s.width); };
    auto h = [&] { return static_cast<uint32_t>(s.height); };

    // A full-screen mode the adapter lacks is forgotten, and a mode is chosen.
    if (s.fullScreen && s.width && s.height &&
        list.FindFullscreenByDepth(w(), h(), s.colorMode, false) < 0) {
        // Zeroing the size and setting colorMode to -1 sends the code into the mode choice below.
        s.width = s.height = 0;
        s.colorMode = -1;
    }

    if (s.width == 0 || s.height == 0) {
        // Higher adapter classes try larger modes first. Class 5 prefers 32-bit wide or 1024x768
        // modes, classes 2 and up then try 16-bit 768-line modes, and all classes end with the
        // 480-line or 640x480 16-bit modes.
        s.gpuClass = GetGpuClass(s.adapter, api);
        if (!s.fullScreen && !windowSizes_.empty()) {
            std::tie(s.width, s.height) = FirstWindowSize(windowSizes_, s.gpuClass);
        } else {
            s.fullScreen = 1;
            auto take = [&](int slot, int bits) {
                const int k = modeSlots_[static_cast<size_t>(slot)];
                if (k < 0)
                    return false;
                s.width = static_cast<int32_t>(list[k].width);
                s.height = static_cast<int32_t>(list[k].height);
                s.colorMode = bits;
                return true;
            };
            bool chosen = false;
            if (s.gpuClass == 5)
                chosen = take(kWide768x32, 32) || take(kWide768x16, 16) || take(k1024x32, 32);
            if (!chosen && s.gpuClass >= 2)
                chosen = take(kWide768x16, 16) || take(k1024x16, 16);
            if (!chosen)
                chosen = take(kWide480x16, 16) || take(k640x16, 16);
            if (!chosen) {
                // No slot matched: 640x480 with colorMode -1, so the depth is taken from the
                // adapter's modes below.
                s.width = 640;
                s.height = 480;
                s.colorMode = -1;
            }
        }
    }

    // A colour depth survives only in full screen and only when the second lookup finds the mode.
    // Otherwise the depth is chosen again below.
    if (s.colorMode != -1) {
        if (!s.fullScreen || list.FindFullscreenByDepth(w(), h(), s.colorMode, true) < 0)
            s.colorMode = -1;
    }
    if (s.colorMode == -1) {
        if (!desk) {
            s.fullScreen = 1;
            // With no desktop, the size falls back to 1024x768, then to the first listed mode's
            // depth if even that is missing.
            int k = list.FindFullscreenBySize(w(), h(), true);
            if (k < 0) {
                s.width = 1024;
                s.height = 768;
                k = list.FindFullscreenBySize(w(), h(), true);
            }
            s.colorMode = static_cast<int32_t>(list[k < 0 ? 0 : k].bits);
        } else {
            s.colorMode = static_cast<int32_t>(desk->bits);
        }
    }

    uint32_t format = 0;
    if (!s.fullScreen) {
        // desk exists here: without a desktop mode the game runs full screen.
        if (desk->width < w() || desk->height < h()) {
            size_t pick = 0;
            for (size_t i = windowSizes_.size(); i-- > 1;)
                if (static_cast<uint32_t>(windowSizes_[i].first) <= desk->width &&
                    static_cast<uint32_t>(windowSizes_[i].second) <= desk->height) {
                    pick = i;
                    break;
                }
            s.width = windowSizes_[pick].first;
            s.height = windowSizes_[pick].second;
        }
        format = desk->format;
    } else {
        // Full-screen fallback order: the chosen size, then 1024x768, then the first listed mode's
        // size.
        int k = list.FindFullscreenByDepth(w(), h(), s.colorMode, true);
        if (k < 0) {
            s.width = 1024;
            s.height = 768;
            k = list.FindFullscreenByDepth(w(), h(), s.colorMode, true);
        }
        if (k < 0) {
            s.width = static_cast<int32_t>(list[0].width);
            s.height = static_cast<int32_t>(list[0].height);
            k = list.FindFullscreenByDepth(w(), h(), s.colorMode, false);
            if (k < 1)
                k = 0;
        }
        format = list[k].format;
    }

    s.format = format;
    // The corrected settings are stored and written back to the caller's block before the device
    // is created, so the window is already sized to the back buffer.
    settings_ = s;
    width_ = s.width;
    height_ = s.height;
    format_ = format;
    UpdateScales();
    SizeWindow();

    const gpu::Result r =
        device_->Create(w(), h(), format, s.fullScreen, s.videoSync, window, depthFormat, 1, 0,
                        gpu::kSwapEffectDiscard, 0);
    if (gpu::Failed(r))
        return r;

    // Fixed state after creation: no lighting, and linear magnification and minification with
    // point mip filtering on the first two texture stages.
    device_->SetRenderState(gpu::Rs::Lighting, 0);
    for (uint32_t stage = 0; stage < 2; ++stage) {
        device_->SetTextureStageState(stage, gpu::Tss::MagFilter, gpu::Tf::Linear);
        device_->SetTextureStageState(stage, gpu::Tss::MinFilter, gpu::Tf::Linear);
        device_->SetTextureStageState(stage, gpu::Tss::MipFilter, gpu::Tf::Point);
    }
    world_ = gpu::Matrix::Identity();
    device_->SetTransform(gpu::Ts::World, world_);
    // Only the full viewport is applied; the game viewport is computed for the frame functions to
    // use.
    ComputeViewports();
    device_->SetViewport(fullViewport_);
    ComputeProjection();
    return r;
}

gpu::Result CRenderer::ResetDevice() {
    if (device_.IsNull())
        return gpu::kErrInvalidCall;
    // Default-pool resources must be released before Reset, because a device cannot be reset while
    // they are held.
    device_->ReleaseDefaultPoolResources();
    if (gpu::Result r = device_->Reset(); gpu::Failed(r))
        return r;

    // A missing cursor surface is only logged; the reset still counts as successful.
    if (!ApplyCursorSurface())
        LogObject("Cursor surface not found!\n");

    ComputeViewports();
    device_->SetViewport(fullViewport_);
    ComputeProjection();

    // Logs the new mode as windowed or full screen, the back-buffer width x height, and the format
    // number.
    const gpu::PresentParams& pp = device_->GetPresentParams();
    LogObject("Device Reset. Now");
    LogObject(pp.windowed ? "Windowed" : "Fullscreen");
    LogObjectNumber(static_cast<int32_t>(pp.backBufferWidth));
    LogObject("x");
    LogObjectNumber(static_cast<int32_t>(pp.backBufferHeight));
    LogObjectNumber(static_cast<int32_t>(pp.backBufferFormat));
    LogObject("\n");
    return gpu::kOk;
}

bool CRenderer::ApplyCursorSurface() {
    const int cursor = device_.IsNull() ? -1 : device_->FindSurface(kCursorSurface);
    if (cursor < 0)
        return false;
    // The hot spot is the top-left pixel. A registered surface without an underlying surface still
    // returns true, but leaves the cursor unchanged.
    const CSharedPtr<CSurface>& surface = device_->GetSurfaces()[static_cast<size_t>(cursor)];
    if (surface->GetSurface())
        device_->GetDevice()->SetCursorProperties(0, 0, surface->GetSurface());
    return true;
}

gpu::Result CRenderer::Present() {
    if (device_.IsNull())
        return gpu::kErrInvalidCall;
    // (The device is asked for its probe once, not every frame.)
    if (gpu::Device* device = device_->GetDevice(); device != probed_) {
        probed_ = device;
        probe_ = gpu::ProbeOf(device);
    }
    const gpu::FrameProbe* probe = probe_;
    const uint64_t shown = probe ? probe->FramesShown() : 0;
    const gpu::Result r = device_->Present();
    // True when Present succeeded but the probe's shown-frame count did not advance. Without a
    // probe it is always false.
    showedNothingNew_ = probe && !gpu::Failed(r) && probe->FramesShown() == shown;
    // A device that can be reset is reset now; one still lost is left to the
    // cooperative-level check of the next frame.
    if (gpu::Failed(r) && device_->TestCooperativeLevel() == gpu::kErrDeviceNotReset)
        ResetDevice();
    // Present's own result is returned even when the reset that follows succeeds.
    return r;
}

bool CRenderer::SwitchVideoMode(bool fullScreen, uint32_t width, uint32_t height,
                                uint32_t format) {
    if (device_.IsNull())
        return false;
    DisplayModeList* list = device_->GetModeList();
    if (!list)
        return false;
    gpu::PresentParams& pp = device_->PresentParams();
    if (!fullScreen) {
        // Windowed mode needs a desktop mode and at least one offered size. Every early return
        // happens before the present parameters or settings are touched.
        if (list->GetDesktopIndex() < 0 || windowSizes_.empty())
            return false;
        size_t pick = windowSizes_.size();
        for (size_t i = 0; i < windowSizes_.size(); ++i)
            if (static_cast<uint32_t>(windowSizes_[i].first) == width &&
                static_cast<uint32_t>(windowSizes_[i].second) == height) {
                pick = i;
                break;
            }
        // No exact match: the largest offered size not exceeding the request is taken, or index 0.
        // With offered sizes {640x480, 1024x768}, a request for 900x700 gets 640x480.
        if (pick == windowSizes_.size()) {
            pick = 0;
            for (size_t i = windowSizes_.size(); i-- > 1;)
                if (static_cast<uint32_t>(windowSizes_[i].first) <= width &&
                    static_cast<uint32_t>(windowSizes_[i].second) <= height) {
                    pick = i;
                    break;
                }
        }
        pp.windowed = 1;
        width_ = windowSizes_[pick].first;
        height_ = windowSizes_[pick].second;
        pp.backBufferWidth = static_cast<uint32_t>(width_);
        pp.backBufferHeight = static_cast<uint32_t>(height_);
        settings_.width = width_;
        settings_.height = height_;
        settings_.fullScreen = 0;
    } else {
        if (device_->IsModeAvailable(width, height, format, 1)) {
            settings_.width = static_cast<int32_t>(width);
            settings_.height = static_cast<int32_t>(height);
        } else {
            // When the exact mode is unavailable, the list's full-screen lookup supplies the size
            // actually used; a failed lookup returns false and changes nothing.
            const int k = list->FindFullscreen(width, height, format, true);
            if (k < 0)
                return false;
            settings_.width = static_cast<int32_t>((*list)[k].width);
            settings_.height = static_cast<int32_t>((*list)[k].height);
        }
        pp.windowed = 0;
        settings_.fullScreen = 1;
        width_ = settings_.width;
        height_ = settings_.height;
        device_->SetRequestedMode(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_),
                                  format);
        format_ = format;
        settings_.format = format;
        device_->SetModeIndex(list->Find(width, height, format, false));
    }
    // The scales are updated from the new size even when the reset fails, because width_ and
    // height_ have already changed.
    const gpu::Result r = ResetDevice();
    UpdateScales();
    return !gpu::Failed(r);
}

void CRenderer::GetCurrentMode(bool fullScreen, uint32_t* width, uint32_t* height,
                               uint32_t* format) const {
    // Without a device every output is 0. Null output pointers are skipped.
    uint32_t w = 0, h = 0, f = 0;
    if (!device_.IsNull()) {
        if (fullScreen) {
            w = device_->GetRequestedWidth();
            h = device_->GetRequestedHeight();
            f = device_->GetRequestedFormat();
        } else {
            w = static_cast<uint32_t>(width_);
            h = static_cast<uint32_t>(height_);
            if (const DisplayModeList* list = device_->GetModeList()) {
                if (const DisplayMode* desk = list->GetDesktopMode())
                    f = desk->format;
                else if (list->Count() > 0)
                    f = (*list)[0].format;
            }
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (format)
        *format = f;
}

void CRenderer::SaveGammaRamp() {
    if (!device_.IsNull() && device_->GetDevice())
        device_->GetDevice()->GetGammaRamp(&savedGamma_);
}

void CRenderer::RestoreGammaRamp() {
    if (!device_.IsNull() && device_->GetDevice())
        device_->GetDevice()->SetGammaRamp(0, &savedGamma_);
}

gpu::GammaRamp CRenderer::ComputeGammaRamp(float gamma) {
    gpu::GammaRamp ramp;
    // The curve is (e^(k·x) − 1)/(e^k − 1) with k = (0.5 − gamma)·10, so gamma 0.5 gives k = 0 and
    // a straight line. For gamma 0.4, k = 1, and the middle entry (x = 0.5) is about 0.3775 ·
    // 65535 ≈ 24740, darker than linear.
    const float k = (0.5f - gamma) * 10.0f;
    const double scale = k == 0.0f ? 0.0 : 1.0 / (std::exp(static_cast<double>(k)) - 1.0);
    float x = 0.0f;
    for (int i = 0; i < 256; ++i) {
        const double v = k == 0.0f ? static_cast<double>(x) * 65535.0
                                   : (std::exp(static_cast<double>(k) * x) - 1.0) * scale * 65535.0;
        // The clamp keeps the rounding of x near 1.0 from pushing an entry outside 0..65535.
        const double entry = std::clamp(std::floor(v), 0.0, 65535.0);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(entry);
        // The step is about 1/255, so x runs from 0 to about 1 over the 256 entries.
        x += 0.003921569f;
    }
    return ramp;
}

void CRenderer::ApplyGammaRamp(float gamma) {
    if (device_.IsNull() || !device_->GetDevice())
        return;
    const gpu::GammaRamp ramp = ComputeGammaRamp(gamma);
    device_->GetDevice()->SetGammaRamp(0, &ramp);
}

void CRenderer::SetSharedBuffers(const CSharedPtr<CVertexBuffer>& vb,
                                 const CSharedPtr<CIndexBuffer>& ib) {
    vertexBuffer_ = vb;
    indexBuffer_ = ib;
}

void CRenderer::SetParticleLayer(int index, const CSharedPtr<IParticleLayer>& layer) {
    // An index outside the slots is silently ignored; the matching getter returns an empty pointer
    // for it.
    if (index >= 0 && index < kParticleLayers)
        particleLayers_[static_cast<size_t>(index)] = layer;
}

void CRenderer::SetQuadLayer(int index, const CSharedPtr<CQuadLayer>& layer) {
    if (index >= 0 && index < kQuadLayers)
        quadLayers_[static_cast<size_t>(index)] = layer;
}

void CRenderer::SetSpriteLayer(int index, const CSharedPtr<CSpriteLayer>& layer) {
    if (index >= 0 && index < kSpriteLayers)
        spriteLayers_[static_cast<size_t>(index)] = layer;
}

void CRenderer::SetTextLayer(const CSharedPtr<CTextLayer>& layer) { textLayer_ = layer; }

void CRenderer::SetBoardFrame(const CSharedPtr<CPlayFieldStore>& frame) { boardFrame_ = frame; }

CSharedPtr<IParticleLayer> CRenderer::GetParticleLayer(int index) const {
    if (index < 0 || index >= kParticleLayers)
        return CSharedPtr<IParticleLayer>();
    return particleLayers_[static_cast<size_t>(index)];
}

CSharedPtr<CQuadLayer> CRenderer::GetQuadLayer(int index) const {
    if (index < 0 || index >= kQuadLayers)
        return CSharedPtr<CQuadLayer>();
    return quadLayers_[static_cast<size_t>(index)];
}

CSharedPtr<CSpriteLayer> CRenderer::GetSpriteLayer(int index) const {
    if (index < 0 || index >= kSpriteLayers)
        return CSharedPtr<CSpriteLayer>();
    return spriteLayers_[static_cast<size_t>(index)];
}
