// The video mode the options form switches: full screen and back to the
// window the player had.
#include "app/GameVideo.h"

#include "engine/DataPaths.h"
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/Surface.h"
#include "playerdata/GameOptions.h"

namespace {

// The picture's path is relative to the data paths' graphics folder; the surface it loads into is
// made square at this size.
constexpr const char* kCursorPicture = "Menu\\Cursor.png";
constexpr uint32_t kCursorSize = 32;

} // namespace

CGameVideo::CGameVideo(const CSharedPtr<CRenderer>& renderer,
                       const CSharedPtr<CRenderDevice>& device, const CDataPaths& paths,
                       const CGraphicsOptions& graphics)
    : Renderer(renderer), Device(device), Paths(paths), Graphics(graphics) {}

bool CGameVideo::IsFullScreen() const {
    return !Renderer.IsNull() && Renderer->GetVideoSettings().fullScreen != 0;
}

// Asking for the mode already in use returns true without touching the renderer.
bool CGameVideo::SwitchFullScreen(bool fullScreen) {
    if (Renderer.IsNull())
        return false;
    if (fullScreen == IsFullScreen())
        return true;
    uint32_t width = 0, height = 0, format = 0;
    // The renderer's current size and format seed the new mode; going to a window, a size saved
    // earlier replaces them.
    Renderer->GetCurrentMode(fullScreen, &width, &height, &format);
    if (fullScreen) {
        // Back from full screen the window gets its old size again.
        WindowedWidth = width;
        WindowedHeight = height;
    } else if (WindowedWidth > 0 && WindowedHeight > 0) {
        width = WindowedWidth;
        height = WindowedHeight;
    }
    if (Renderer->SwitchVideoMode(fullScreen, width, height, format))
        return true;
    LogObject(fullScreen ? "Unable to switch to full screen!\n"
                         : "Unable to switch to a window!\n");
    return false;
}

void CGameVideo::LoadCursor() {
    if (Device.IsNull() || Renderer.IsNull())
        return;
    // A negative index means no cursor surface yet; once registered, later calls reuse it without
    // loading again.
    if (Device->FindSurface(CRenderer::kCursorSurface) < 0) {
        CSharedPtr<CSurface> surface(new CSurface);
        gpu::Device* device = Device->GetDevice();
        // The picture loads only if the surface was made; either failure returns before the
        // renderer takes the surface.
        if (gpu::Failed(surface->Create(device, CRenderer::kCursorSurface, kCursorSize, kCursorSize,
                                        gpu::Fmt::A8R8G8B8)) ||
            gpu::Failed(surface->LoadFromFile(device, Paths.GfxPath + kCursorPicture, 1))) {
            LogObject("Unable to load the cursor picture!\n");
            return;
        }
        Device->RegisterSurface(surface);
    }
    Renderer->ApplyCursorSurface();
    ApplyCursorChoice();
}

void CGameVideo::ApplyCursorChoice() {
    // Without the registered surface the device's cursor setting is left as it is.
    if (!Device.IsNull() && Device->GetDevice() &&
        Device->FindSurface(CRenderer::kCursorSurface) >= 0)
        Device->GetDevice()->ShowCursor(Graphics.GraphicalCursor ? 1 : 0);
}
