/*
 * Stands between the program and SDL's window calls so that tests can play a window manager: each
 * __wrap_ function records into, or rewrites replies from, the shared model g_wm and reaches SDL
 * itself through its __real_ counterpart. The getters answer as SDL does while g_wm.on is false,
 * but several setters update g_wm even then. Tests set fields of g_wm before acting and reset it
 * with g_wm = {} afterwards.
 */
#include "WindowManagerModel.h"

namespace wmtest {

// The one model every wrapper reads and writes.
WindowManagerModel g_wm;

} // namespace wmtest

using wmtest::g_wm;

extern "C" {
Uint32 __real_SDL_GetWindowFlags(SDL_Window* w);
void __real_SDL_SetWindowBordered(SDL_Window* w, SDL_bool bordered);
void __real_SDL_MaximizeWindow(SDL_Window* w);
void __real_SDL_MinimizeWindow(SDL_Window* w);
void __real_SDL_RestoreWindow(SDL_Window* w);
void __real_SDL_RaiseWindow(SDL_Window* w);
int __real_SDL_SetWindowFullscreen(SDL_Window* w, Uint32 flags);
void __real_SDL_GL_GetDrawableSize(SDL_Window* w, int* width, int* height);
SDL_Surface* __real_SDL_GetWindowSurface(SDL_Window* w);
void __real_SDL_SetWindowIcon(SDL_Window* w, SDL_Surface* icon);
void __real_SDL_GetWindowSize(SDL_Window* w, int* width, int* height);
void __real_SDL_SetWindowPosition(SDL_Window* w, int x, int y);
int __real_SDL_GetWindowBordersSize(SDL_Window* w, int* top, int* left, int* bottom, int* right);
void __real_SDL_SetWindowSize(SDL_Window* w, int width, int height);

// Counts every resize, including the one SetWindowFullscreen makes when leaving full screen.
void __wrap_SDL_SetWindowSize(SDL_Window* w, int width, int height) {
    ++g_wm.resizes;
    __real_SDL_SetWindowSize(w, width, height);
}

// Borders are modelled only when the model is on and gives the frame a nonzero top or left edge;
// otherwise SDL answers.
static bool Framed() {
    return g_wm.on && (g_wm.frameTop != 0 || g_wm.frameLeft != 0);
}
int __wrap_SDL_GetWindowBordersSize(SDL_Window* w, int* top, int* left, int* bottom, int* right) {
    if (!Framed())
        return __real_SDL_GetWindowBordersSize(w, top, left, bottom, right);
    // SDL reports borders only once it knows the frame, and only for a framed window that is not
    // full screen; otherwise it gets zeros, still with success. Bottom and right copy frameLeft,
    // so frameTop 30 and frameLeft 4 give 30, 4, 4, 4.
    const bool known =
        g_wm.frameKnown && !g_wm.frameless && !(wmtest::DriverFlags(w) & SDL_WINDOW_FULLSCREEN);
    *top = known ? g_wm.frameTop : 0;
    *left = *right = *bottom = known ? g_wm.frameLeft : 0;
    return 0;
}
// The frame goes to the place asked less the frame SDL knows; the client
// lies inside the frame the desktop draws, which SDL knows from then on.
void __wrap_SDL_SetWindowPosition(SDL_Window* w, int x, int y) {
    if (!Framed() || SDL_WINDOWPOS_ISCENTERED(x) || SDL_WINDOWPOS_ISUNDEFINED(x)) {
        __real_SDL_SetWindowPosition(w, x, y);
        return;
    }
    // Borders are read before frameKnown is set. With frameTop 30 and frameLeft 4, a first request
    // for (100, 100) sees zero borders and lands at (104, 130). Later requests see the frame, so
    // 100 - 4 + 4 puts it at (100, 100).
    int top = 0, left = 0, bottom = 0, right = 0;
    __wrap_SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right);
    g_wm.frameKnown = true;
    __real_SDL_SetWindowPosition(w, x - left + g_wm.frameLeft, y - top + g_wm.frameTop);
}

Uint32 __wrap_SDL_GetWindowFlags(SDL_Window* w) {
    Uint32 flags = __real_SDL_GetWindowFlags(w);
    if (!g_wm.on)
        return flags;
    // While the model is on, its own borderless, maximised and minimised state replaces SDL's.
    flags &= ~static_cast<Uint32>(SDL_WINDOW_BORDERLESS | SDL_WINDOW_MAXIMIZED |
                                  SDL_WINDOW_MINIMIZED);
    const auto flag = [](bool on, SDL_WindowFlags f) { return on ? static_cast<Uint32>(f) : 0u; };
    return flags | flag(g_wm.frameless, SDL_WINDOW_BORDERLESS) |
           flag(g_wm.maximized, SDL_WINDOW_MAXIMIZED) | flag(g_wm.minimized, SDL_WINDOW_MINIMIZED);
}
void __wrap_SDL_SetWindowBordered(SDL_Window* w, SDL_bool bordered) {
    // SDL's own flags are read, so a full-screen window leaves the model's border state alone.
    if (!(wmtest::DriverFlags(w) & SDL_WINDOW_FULLSCREEN))
        g_wm.frameless = bordered == SDL_FALSE;
    __real_SDL_SetWindowBordered(w, bordered);
}
void __wrap_SDL_MaximizeWindow(SDL_Window* w) {
    if (!(wmtest::DriverFlags(w) & SDL_WINDOW_FULLSCREEN))
        g_wm.maximized = true;
    __real_SDL_MaximizeWindow(w);
}
void __wrap_SDL_MinimizeWindow(SDL_Window* w) {
    g_wm.minimized = true;
    __real_SDL_MinimizeWindow(w);
}
void __wrap_SDL_RestoreWindow(SDL_Window* w) {
    g_wm.minimized = false;
    __real_SDL_RestoreWindow(w);
}
void __wrap_SDL_RaiseWindow(SDL_Window* w) {
    // A raise counts unless the model has the window minimised.
    if (!g_wm.on || !g_wm.minimized)
        ++g_wm.raised;
    __real_SDL_RaiseWindow(w);
}
int __wrap_SDL_SetWindowFullscreen(SDL_Window* w, Uint32 flags) {
    if (!g_wm.on)
        return __real_SDL_SetWindowFullscreen(w, flags);
    if (flags != 0)
        g_wm.maximized = false;
    // Entering full screen forgets the frame; leaving it makes the frame known again unless
    // frameToldLate is set.
    g_wm.frameKnown = flags == 0 && !g_wm.frameToldLate;
    const int r = __real_SDL_SetWindowFullscreen(w, flags);
    SDL_Rect desktop;
    // Out of full screen the window keeps the desktop's size until the
    // program says otherwise.
    if (r == 0 && flags == 0 && SDL_GetDisplayBounds(0, &desktop) == 0)
        SDL_SetWindowSize(w, desktop.w, desktop.h);
    return r;
}
// In full screen the window is the desktop's size.
void __wrap_SDL_GetWindowSize(SDL_Window* w, int* width, int* height) {
    SDL_Rect desktop;
    // SDL's own full-screen flag decides here, not the model's.
    if (g_wm.on && (__real_SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) &&
        SDL_GetDisplayBounds(0, &desktop) == 0) {
        if (width)
            *width = desktop.w;
        if (height)
            *height = desktop.h;
        return;
    }
    __real_SDL_GetWindowSize(w, width, height);
}
void __wrap_SDL_GL_GetDrawableSize(SDL_Window* w, int* width, int* height) {
    __real_SDL_GL_GetDrawableSize(w, width, height);
    // A minimised window has no area: its drawable is reported as 0x0.
    if (g_wm.on && g_wm.minimized) {
        if (width)
            *width = 0;
        if (height)
            *height = 0;
    }
}
SDL_Surface* __wrap_SDL_GetWindowSurface(SDL_Window* w) {
    // A minimised window has no surface, only an SDL error.
    if (g_wm.on && g_wm.minimized) {
        SDL_SetError("the window is minimised");
        return nullptr;
    }
    return __real_SDL_GetWindowSurface(w);
}
void __wrap_SDL_SetWindowIcon(SDL_Window* w, SDL_Surface* icon) {
    g_wm.icon.clear();
    g_wm.iconWidth = g_wm.iconHeight = 0;
    // The icon is kept as 0xAARRGGBB words, top row first. A null icon or a failed lock leaves it
    // empty at 0x0.
    if (icon && SDL_LockSurface(icon) == 0) {
        g_wm.iconWidth = icon->w;
        g_wm.iconHeight = icon->h;
        for (int y = 0; y < icon->h; ++y)
            for (int x = 0; x < icon->w; ++x) {
                const auto* row = static_cast<const uint8_t*>(icon->pixels) + y * icon->pitch;
                Uint32 pixel = 0;
                SDL_memcpy(&pixel, row + x * icon->format->BytesPerPixel,
                           icon->format->BytesPerPixel);
                Uint8 r = 0, g = 0, b = 0, a = 0;
                SDL_GetRGBA(pixel, icon->format, &r, &g, &b, &a);
                g_wm.icon.push_back(static_cast<uint32_t>(a) << 24 | r << 16 | g << 8 | b);
            }
        SDL_UnlockSurface(icon);
    }
    __real_SDL_SetWindowIcon(w, icon);
}
}

namespace wmtest {

// SDL's flags as the driver has them, untouched by the model.
Uint32 DriverFlags(SDL_Window* w) {
    return __real_SDL_GetWindowFlags(w);
}

} // namespace wmtest
