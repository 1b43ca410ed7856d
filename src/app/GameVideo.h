#pragma once
// The game's video mode: full screen and back to the window the player had,
// and the game's own pointer picture. It owns the window's size from before
// full screen, which the way back restores.
#include <cstdint>

#include "engine/SharedPtr.h"

class CRenderDevice;
class CRenderer;
struct CDataPaths;
struct CGraphicsOptions;

class CGameVideo {
public:
    // The game's renderer and its device (made at PreInit), its data paths
    // and the graphics options the player chose.
    CGameVideo(const CSharedPtr<CRenderer>& renderer, const CSharedPtr<CRenderDevice>& device,
               const CDataPaths& paths, const CGraphicsOptions& graphics);

    // The renderer's mode is full screen.
    bool IsFullScreen() const;
    // Full screen at the current size, or back to the window's size before;
    // false (and the mode unchanged) when the display refuses.
    bool SwitchFullScreen(bool fullScreen);
    // The pointer picture "Menu\Cursor.png" as the device's surface
    // "CursorSurface" (the renderer makes it the pointer at every reset); a
    // missing picture leaves the system's pointer. Then ApplyCursorChoice.
    void LoadCursor();
    // The game's pointer picture while the graphical-cursor option is set,
    // else the system's pointer.
    void ApplyCursorChoice();

private:
    const CSharedPtr<CRenderer>& Renderer;
    const CSharedPtr<CRenderDevice>& Device;
    const CDataPaths& Paths;
    const CGraphicsOptions& Graphics;
    uint32_t WindowedWidth = 0, WindowedHeight = 0; // the window before full screen
};
