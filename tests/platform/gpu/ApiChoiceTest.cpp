/*
 * Checks how gpu::ApiChoice chooses between GL and the software rasteriser, and the single report
 * line it writes for that choice. Each table row gives the renderer setting (null when unset), the
 * GL renderer's name and, in the second test, the present setting, whether a GL 3.3 context exists
 * and a reason there is no GL. Every row goes through ApiChoice::Make, and the test compares the
 * resulting soft flag, surface flag and line.
 */
#include <gtest/gtest.h>

#include "platform/gpu/ApiChoice.h"

using gpu::ApiChoice;

namespace {

// A setting of exactly "gl" or "soft" decides alone. Otherwise a software GL renderer picks the
// rasteriser, and its name matches without regard to case ("LLVMPIPE" still counts). A setting
// that is not one of the two words is repeated in the line.
TEST(ApiChoice, TheSettingWinsElseASoftwareGlDriverMeansOurRasteriser) {
    struct Case {
        const char* setting;
        const char* glRenderer;
        bool soft;
        const char* line;
    };
    const Case cases[] = {
        {nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", true,
         "Renderer: software (GL renderer is llvmpipe (LLVM 15.0.6, 256 bits))\n"},
        {"", "softpipe", true, "Renderer: software (GL renderer is softpipe)\n"},
        {nullptr, "Mesa DRI swrast", true, "Renderer: software (GL renderer is Mesa DRI swrast)\n"},
        {nullptr, "Software Rasterizer", true,
         "Renderer: software (GL renderer is Software Rasterizer)\n"},
        {nullptr, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", false,
         "Renderer: GL (GL renderer is AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6))\n"},
        {nullptr, "", false, "Renderer: GL (the GL renderer is unknown)\n"},
        {"gl", "llvmpipe (LLVM 15.0.6, 256 bits)", false, "Renderer: GL (GLORVANE_RENDERER=gl)\n"},
        {"soft", "Mesa Intel(R) UHD Graphics 620", true,
         "Renderer: software (GLORVANE_RENDERER=soft)\n"},
        {"soft", "", true, "Renderer: software (GLORVANE_RENDERER=soft)\n"},
        // Only the exact words decide; anything else is said and left to the driver.
        {"SOFT", "NVIDIA GeForce GTX 1060/PCIe/SSE2", false,
         "Renderer: GL (GL renderer is NVIDIA GeForce GTX 1060/PCIe/SSE2; GLORVANE_RENDERER=SOFT "
         "is neither gl nor soft)\n"},
        {"vulkan", "LLVMPIPE", true,
         "Renderer: software (GL renderer is LLVMPIPE; GLORVANE_RENDERER=vulkan is neither gl "
         "nor soft)\n"},
    };
    for (const Case& c : cases) {
        // The trace tags each failure with its row, since all rows share the same checks.
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + " / " + c.glRenderer);
        const ApiChoice choice = ApiChoice::Make(c.setting, c.glRenderer);
        EXPECT_EQ(choice.soft, c.soft);
        EXPECT_EQ(choice.line, c.line);
        // Decides is true only for the exact lowercase words; null, "", "SOFT" and "vulkan" each
        // give false.
        EXPECT_EQ(ApiChoice::Decides(c.setting), c.setting && (std::string(c.setting) == "gl" ||
                                                               std::string(c.setting) == "soft"));
    }
}

// With no GL 3.3 context, or with the present setting "surface", the rasteriser is chosen and
// shown through the window surface. A "gl" setting outweighs "surface", and the line then names
// both settings.
TEST(ApiChoice, WithoutGlOurRasteriserShowsItsFramesThroughTheWindowSurface) {
    struct Case {
        const char* setting;
        const char* present;
        bool glContext, soft, surface;
        const char* line;
        // When this is given, its text takes the place of "no GL 3.3 context" in the line.
        const char* noGl = nullptr;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, true, true,
         "Renderer: software (no GL 3.3 context), shown through the window surface\n"},
        {nullptr, "surface", true, true, true,
         "Renderer: software (GLORVANE_PRESENT=surface), shown through the window surface\n"},
        {"soft", nullptr, false, true, true,
         "Renderer: software (GLORVANE_RENDERER=soft; no GL 3.3 context), shown through the "
         "window surface\n"},
        {"gl", "surface", true, false, false,
         "Renderer: GL (GLORVANE_RENDERER=gl; GLORVANE_PRESENT=surface)\n"},
        {nullptr, "gl", true, false, false, "Renderer: GL (GL renderer is AMD)\n"},
        // A window made without GL on a machine with no GPU says so.
        {nullptr, nullptr, false, true, true,
         "Renderer: software (no graphics device), shown through the window surface\n",
         "no graphics device"},
    };
    for (const Case& c : cases) {
        // The GL renderer is "AMD" in every row, so it appears only in the line of the one row
        // that picks GL by itself.
        const ApiChoice choice =
            ApiChoice::Make(c.setting, "AMD", c.present, c.glContext, c.noGl);
        EXPECT_EQ(choice.soft, c.soft) << c.line;
        EXPECT_EQ(choice.surface, c.surface) << c.line;
        EXPECT_EQ(choice.line, c.line);
    }
}

} // namespace
