/*
 * Decides whether the game draws through GL or through our own rasteriser, writes the log line
 * that gives the reason, and creates that back end. CreateApi reads GLORVANE_RENDERER and
 * GLORVANE_PRESENT. It asks the window's GL context for its GL_RENDERER name only when the setting
 * leaves the choice open, then hands everything to ApiChoice::Make, which sets soft and surface
 * and writes the reason. The created back end's own Detail is then spliced into that line.
 */
#include "platform/gpu/ApiChoice.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/DisplayApi.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/WindowGlContext.h"
#include "platform/os/Window.h"

namespace gpu {
namespace {

// An unset variable comes as null and matches nothing.
bool Is(const char* setting, const char* value) {
    return setting && std::strcmp(setting, value) == 0;
}

// Each char passes through unsigned char, as tolower needs for bytes above 127; lowering lets
// "LLVMpipe" match as "llvmpipe" does.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

bool ApiChoice::Decides(const char* setting) {
    return Is(setting, "gl") || Is(setting, "soft");
}

bool ApiChoice::SoftwareGl(std::string_view glRenderer) {
    // Mesa's rasterisers; the old swrast driver calls itself "Software Rasterizer".
    const std::string name = Lower(glRenderer);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(soft) != std::string::npos)
            return true;
    return false;
}

ApiChoice ApiChoice::Make(const char* setting, std::string_view glRenderer, const char* present,
                          bool glContext, const char* noGlReason) {
    ApiChoice c;
    std::string why;
    const bool forced = Is(present, "surface");
    // The forced surface is named first, then the window's own non-empty reason, then the general
    // one.
    const char* noGl = forced                       ? "GLORVANE_PRESENT=surface"
                       : noGlReason && *noGlReason ? noGlReason
                                                   : "no GL 3.3 context";
    // An explicit setting wins even without a GL context, and the reason then says GL is missing:
    // "gl" with no context gives "GLORVANE_RENDERER=gl; no GL 3.3 context".
    if (Decides(setting)) {
        c.soft = Is(setting, "soft");
        why = std::string("GLORVANE_RENDERER=") + setting;
        if (forced || !glContext)
            why += std::string("; ") + noGl;
    } else if (forced || !glContext) {
        c.soft = true;
        why = noGl;
    } else {
        // For example, "Mesa llvmpipe (...)" lowers to a string containing "llvmpipe", so soft
        // becomes true.
        c.soft = SoftwareGl(glRenderer);
        why = glRenderer.empty() ? std::string("the GL renderer is unknown")
                                 : "GL renderer is " + std::string(glRenderer);
        // An unrecognised setting does not decide, but the log still names it.
        if (setting && *setting)
            why += "; GLORVANE_RENDERER=" + std::string(setting) + " is neither gl nor soft";
    }
    // Only our rasteriser presents through the window surface, and only where GL cannot present.
    c.surface = c.soft && (forced || !glContext);
    c.line = std::string("Renderer: ") + (c.soft ? "software" : "GL") + " (" + why + ")" +
             (c.surface ? ", shown through the window surface" : "") + "\n";
    return c;
}

Api* CreateApi(os::Window* window, std::string* logLine) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    const char* setting = std::getenv("GLORVANE_RENDERER");
    const char* present = std::getenv("GLORVANE_PRESENT");
    // Without a window, GL counts as available.
    const bool glWindow = !window || window->HasGl();
    // The driver is asked only when the setting leaves the choice open.
    const bool ask = !ApiChoice::Decides(setting) && window && glWindow;
    const std::string renderer = ask ? WindowGlContext::RendererName(window) : std::string();
    const ApiChoice choice =
        ApiChoice::Make(setting, renderer, present, glWindow && !(ask && renderer.empty()),
                        window ? window->NoGlReason().c_str() : nullptr);
    Api* api = choice.soft ? CreateSoftApi(choice.surface) : CreateGlApi();
    if (logLine) {
        *logLine = choice.line;
        // What the back end adds (our rasteriser: which row routines it runs, and why).
        // (Both drawing back ends answer through the display adapter level.)
        const auto* display = dynamic_cast<const DisplayApi*>(api);
        const std::string detail = display ? display->Detail() : "";
        if (!detail.empty())
            logLine->insert(logLine->find(" ("), ", " + detail);
    }
    return api;
}

// Null for a device that is not a FrameProbe.
FrameProbe* ProbeOf(Device* device) {
    return dynamic_cast<FrameProbe*>(device);
}

} // namespace gpu
