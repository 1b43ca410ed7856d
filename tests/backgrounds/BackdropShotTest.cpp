// Every backdrop drawn from the generated game folder through the renderer on
// the offscreen OpenGL back end, a few seconds into its animation with its
// stage complete. The frames are written as PNG pictures for review:
//   GV_BACKDROP_SHOTS=<folder> test_backgrounds --gtest_filter='BackdropShots.*'
// (without the variable they are written to a folder of the test's own and
// removed with it).
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backgrounds/BackgroundsManager.h"
#include "engine/DataPaths.h"
#include "engine/QuadLayer.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteLayer.h"
#include "engine/Texture.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/os/Window.h"
#include "support/BackdropShown.h"
#include "support/CapturedLog.h"
#include "support/RecordingScene.h"
#include "support/TempDir.h"
#include "tools/lib/ImageWriter.h"

namespace {

namespace fs = std::filesystem;

// Joins the game folder fixed at build time as GV_GAME_DIR with a path relative to it, such as the
// graphics or configuration folder that CDataPaths names.
std::string Game(const std::string& gamePath) {
    return std::string(GV_GAME_DIR) + "/" + gamePath;
}

// The test skips rather than fails on a machine without the assembled game folder, without a video
// driver or without an OpenGL 3.3 context, so it only asserts where a real frame can be drawn.
TEST(BackdropShots, EveryBackdropPaintsTheWholeScreen) {
    if (!fs::is_directory(fs::path(GV_GAME_DIR) / "Data"))
        GTEST_SKIP() << "the game folder is not assembled";
    // Static, so the video subsystem is started once per process even when the test is repeated;
    // the result is not needed.
    static const bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    (void)videoHeld;
    testsupport::CapturedLog log;
    std::string error;
    std::unique_ptr<os::Window> window(os::Window::Create("backdrops", 1024, 768, &error));
    if (!window)
        GTEST_SKIP() << "no video driver (" << error << ")";
    testsupport::ApiPtr api(gpu::CreateApi(window.get()));
    auto renderer = std::make_unique<CRenderer>();
    VideoSettingsBlock s;
    s.width = 1024;
    s.height = 768;
    const gpu::Result r = renderer->CreateDevice(s, api.get(), window.get(), gpu::Fmt::D16);
    if (r == gpu::kErrNotAvailable)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    ASSERT_EQ(r, gpu::kOk);
    CSharedPtr<CRenderDevice> device = renderer->GetDevice();
    gpu::FrameProbe* gl = gpu::ProbeOf(device->GetDevice());
    ASSERT_NE(gl, nullptr);
    CSharedPtr<CVertexBuffer> vb;
    CSharedPtr<CIndexBuffer> ib;
    // The renderer, both sprite layers, the quad layer and the manager all draw through this one
    // pair of buffers.
    ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedBuffers(*device, 16384, 32768, vb, ib));
    renderer->SetSharedBuffers(vb, ib);

    CDataPaths paths;
    const std::string gfx = Game(paths.GfxPath);
    // Registers the file under the graphics folder by `name`, the name the manager and the layers
    // look the texture up by.
    auto load = [&](const char* name, const char* file) {
        return device->LoadTexture(gfx + file, name, 1, 0, gpu::Pool::Managed, gpu::Fmt::Unknown);
    };
    CSharedPtr<CTexture> flare = load("Flare", "Flare.jpg"), spark = load("Spark", "Spark.bmp");
    CSharedPtr<CTexture> flash = load("JungleFlash", "JungleFlash.tga");
    CSharedPtr<CQuadLayer> quads(new CQuadLayer(device, vb, ib));
    renderer->SetQuadLayer(0, quads);
    CSharedPtr<CSpriteLayer> layer(new CSpriteLayer(device, vb, ib));
    CSharedPtr<CSpriteLayer> front(new CSpriteLayer(device, vb, ib));
    renderer->SetSpriteLayer(2, front);
    CSharedPtr<CBackgroundsManager> manager(new CBackgroundsManager());
    renderer->SetBackdrop(manager);
    manager->AttachDevice(device, vb, ib);
    // Wired like the fixture's MakeManager, but with no particle manager and with the SmallSand,
    // Cloud and Halo1 textures left empty.
    manager->AttachShared(layer, {}, quads, flare, flash, {}, {}, spark, {}, front);
    manager->LoadParams(Game(paths.ConfigPath + "Background.cfg").c_str());
    manager->Init(gfx);
    manager->Enabled = 1;

    const testsupport::TempDir scratch;
    const char* env = std::getenv("GV_BACKDROP_SHOTS");
    // Without the variable the pictures go to `scratch`, which is removed when the test ends.
    const fs::path out = env ? fs::path(env) : scratch.Root();
    fs::create_directories(out);
    std::vector<uint32_t> argb;
    // Each backdrop id from kMuseum through kMainMenu, both included, is shown in turn on the same
    // manager.
    for (int id = CBackgroundsManager::kMuseum; id <= CBackgroundsManager::kMainMenu; ++id) {
        testsupport::ShowBackdrop(*manager, *device, id);
        manager->SetStage(12, 1);
        // The quad layer is stepped too: it animates on its own timer, not through the manager.
        for (int frame = 0; frame < 120; ++frame) { // four seconds: the map is unrolled
            manager->Update(1.0f / 30.0f);
            quads->Update(1.0f / 30.0f);
        }
        ASSERT_EQ(renderer->RenderScene(), 0);
        gl->ReadBackBuffer(argb);
        ASSERT_EQ(argb.size(), size_t(gl->BackBufferWidth()) * gl->BackBufferHeight());
        std::vector<uint8_t> rgb;
        rgb.reserve(argb.size() * 3);
        size_t dark = 0;
        for (uint32_t c : argb) {
            // Red from bits 16 to 23, green from 8 to 15, blue from 0 to 7; the top byte is
            // dropped.
            const uint8_t px[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            rgb.insert(rgb.end(), px, px + 3);
            // A pixel counts as dark when its channels sum below 12: (3, 4, 4) sums to 11 and is
            // dark, (4, 4, 4) sums to 12 and is not.
            dark += px[0] + px[1] + px[2] < 12 ? 1 : 0;
        }
        // Under 2% of the screen may be dark: at 1024 x 768 that is 786432 / 50, so at most 15727
        // pixels.
        EXPECT_LT(dark, argb.size() / 50) << "backdrop " << id << " leaves the screen black";
        const tk::PixelView view{rgb.data(), int(gl->BackBufferWidth()),
                                 int(gl->BackBufferHeight()), 3};
        EXPECT_TRUE(
            tk::WritePng((out / ("Backdrop" + std::to_string(id) + ".png")).string(), view));
    }
    // Any error logged while loading or drawing any backdrop fails the test, not only the one
    // being drawn.
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
    manager = CSharedPtr<CBackgroundsManager>();
    // The renderer's references to the backdrop and the layers are cleared too, so they no longer
    // hold what the test gave them.
    renderer->SetBackdrop(CSharedPtr<IBackdropLayer>());
    renderer->SetSpriteLayer(2, CSharedPtr<CSpriteLayer>());
    renderer->SetQuadLayer(0, CSharedPtr<CQuadLayer>());
}

} // namespace
