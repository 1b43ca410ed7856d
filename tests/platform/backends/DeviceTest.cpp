// Device lifecycle, states, resources and presenting of every back end that
// draws; the display API of the GL one.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "DeviceFixture.h"
#include "platform/gpu/DisplayApi.h"
#include "platform/gpu/PixelFormat.h"
#include "platform/gpu/Refusal.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/gpu/WindowGlContext.h"
#include "platform/gpu/gl/GlWarmStates.h"
#include "platform/gpu/recording/RecordingApi.h"
#include "support/DefaultRenderStates.h"

namespace gltest {
namespace {

using namespace gpu;

// An empty subclass so that TEST_P can run each test below once for every back end in
// kDrawingBackEnds, through the fixture's device, probe and window.
class BackEndDevice : public DeviceFixture {};

TEST_P(BackEndDevice, StartsFromTheOriginalDefaultsAndStoresEveryState) {
    // Starts from a freshly opened 640x480 device rather than the one the fixture set up.
    Close();
    Open(640, 480, Fmt::X8R8G8B8);
    // The fixture changed a few; a reset brings back the defaults.
    DropBuffers();
    PresentParams pp;
    pp.backBufferWidth = 640;
    pp.backBufferHeight = 480;
    pp.backBufferFormat = Fmt::X8R8G8B8;
    ASSERT_EQ(dev_->Reset(&pp), kOk);
    // v starts at a value no default holds, so a Get that answered kOk without writing would show
    // up as a mismatch.
    for (auto [state, value] : testsupport::kDefaultRenderStates) {
        uint32_t v = 12345;
        ASSERT_EQ(dev_->GetRenderState(state, &v), kOk);
        EXPECT_EQ(v, value) << "render state " << state;
    }
    // Stage 0 modulates colour and selects argument 1 for alpha, and every later stage starts
    // disabled; TexCoordIndex starts equal to the stage number.
    for (uint32_t s = 0; s < kStageCount; ++s) {
        uint32_t v = 0;
        dev_->GetTextureStageState(s, Tss::ColorOp, &v);
        EXPECT_EQ(v, s == 0 ? Top::Modulate : Top::Disable);
        dev_->GetTextureStageState(s, Tss::AlphaOp, &v);
        EXPECT_EQ(v, s == 0 ? Top::SelectArg1 : Top::Disable);
        dev_->GetTextureStageState(s, Tss::ColorArg1, &v);
        EXPECT_EQ(v, Ta::Texture);
        dev_->GetTextureStageState(s, Tss::ColorArg2, &v);
        EXPECT_EQ(v, Ta::Current);
        dev_->GetTextureStageState(s, Tss::TexCoordIndex, &v);
        EXPECT_EQ(v, s);
        dev_->GetTextureStageState(s, Tss::AddressU, &v);
        EXPECT_EQ(v, Tadr::Wrap);
        dev_->GetTextureStageState(s, Tss::MinFilter, &v);
        EXPECT_EQ(v, Tf::Point);
        dev_->GetTextureStageState(s, Tss::MipFilter, &v);
        EXPECT_EQ(v, Tf::None);
    }
    // Every number is kept, including ones the back end does not interpret.
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        ASSERT_EQ(dev_->SetRenderState(i, 1000 + i), kOk);
    // Each index was given 1000 plus itself, so a value stored in the wrong slot or clipped to a
    // known range would read back wrong.
    for (uint32_t i = 0; i < kRenderStateCount; ++i) {
        uint32_t v = 0;
        ASSERT_EQ(dev_->GetRenderState(i, &v), kOk);
        EXPECT_EQ(v, 1000 + i);
    }
    for (uint32_t s = 0; s < kStageCount; ++s)
        for (uint32_t i = 1; i < kStageStateCount; ++i) {
            ASSERT_EQ(dev_->SetTextureStageState(s, i, s * 100 + i), kOk);
            uint32_t v = 0;
            ASSERT_EQ(dev_->GetTextureStageState(s, i, &v), kOk);
            EXPECT_EQ(v, s * 100 + i);
        }
    uint32_t v = 0;
    // One past the last index is refused for both setting and getting, and v is left as it was.
    EXPECT_EQ(dev_->SetRenderState(kRenderStateCount, 1), kErrInvalidCall);
    EXPECT_EQ(dev_->GetRenderState(kRenderStateCount, &v), kErrInvalidCall);
    EXPECT_EQ(dev_->SetTextureStageState(kStageCount, 1, 1), kErrInvalidCall);
    EXPECT_EQ(dev_->SetTextureStageState(0, kStageStateCount, 1), kErrInvalidCall);
    // Stage state 0 is refused, as is a stage or state index at its count.
    EXPECT_EQ(dev_->SetTextureStageState(0, 0, 1), kErrInvalidCall);
    // And a reset brings the defaults back.
    ASSERT_EQ(dev_->Reset(&pp), kOk);
    // CullMode had been set to 1000 plus its index and must read CCW again; stage 3's
    // TexCoordIndex had been 303 and must read 3 again.
    dev_->GetRenderState(Rs::CullMode, &v);
    EXPECT_EQ(v, Cull::CCW);
    dev_->GetTextureStageState(3, Tss::TexCoordIndex, &v);
    EXPECT_EQ(v, 3u);
}

// The reset is refused as long as any one of the three Default-pool resources is alive; they are
// released one at a time and it only succeeds once all are gone.
TEST_P(BackEndDevice, ResetIsRefusedWhileADefaultPoolResourceLives) {
    PresentParams pp;
    pp.backBufferWidth = 800;
    pp.backBufferHeight = 600;
    pp.backBufferFormat = Fmt::X8R8G8B8;
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    Texture* tex = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(64, Usage::Dynamic, kFvfGame, Pool::Default, &vb), kOk);
    ASSERT_EQ(dev_->CreateIndexBuffer(64, Usage::Dynamic, Fmt::Index16, Pool::Default, &ib), kOk);
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, Fmt::A8R8G8B8, Pool::Default, &tex), kOk);
    EXPECT_EQ(dev_->Reset(&pp), kErrInvalidCall);
    vb->Release();
    EXPECT_EQ(dev_->Reset(&pp), kErrInvalidCall);
    ib->Release();
    EXPECT_EQ(dev_->Reset(&pp), kErrInvalidCall);
    tex->Release();
    // Managed resources (the fixture's buffers) survive a reset.
    ASSERT_EQ(dev_->Reset(&pp), kOk);
    // A successful reset resizes the probe's back buffer, the window's client area and the
    // viewport together.
    EXPECT_EQ(probe_->BackBufferWidth(), 800u);
    EXPECT_EQ(probe_->BackBufferHeight(), 600u);
    int w = 0, h = 0;
    window_->GetClientSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    Viewport vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.width, 800u);
    EXPECT_EQ(vp.height, 600u);
    // Read fills pixels_ from the back buffer, one entry per pixel, so 800 * 600 entries.
    Read();
    EXPECT_EQ(pixels_.size(), 800u * 600u);
    // Bindings are gone: drawing needs them set again.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(Prim::TriangleList, 0, 4, 0, 2), kErrInvalidCall);
}

// Goes full screen at 16 bits with the immediate present interval, presents, then returns to
// windowed with the default interval and presents again.
TEST_P(BackEndDevice, FullScreenResetKeepsTheRequestedBackBuffer) {
    DropBuffers();
    PresentParams pp;
    pp.backBufferWidth = 640;
    pp.backBufferHeight = 480;
    pp.backBufferFormat = Fmt::R5G6B5;
    pp.windowed = 0;
    pp.presentationInterval = kPresentIntervalImmediate;
    ASSERT_EQ(dev_->Reset(&pp), kOk);
    EXPECT_EQ(probe_->BackBufferWidth(), 640u);
    EXPECT_EQ(dev_->Present(), kOk);
    pp.windowed = 1;
    pp.presentationInterval = kPresentIntervalDefault;
    ASSERT_EQ(dev_->Reset(&pp), kOk);
    // After the windowed reset the window must have left full screen.
    EXPECT_FALSE(window_->IsFullScreen());
    EXPECT_EQ(dev_->Present(), kOk);
}

// A reset the back end cannot make a back buffer for is refused and leaves the
// device, the window and the picture as they were, and drawing goes on.
TEST_P(BackEndDevice, AResetWithoutMemoryForItsBackBufferChangesNothing) {
    // Builds a known picture (red rectangle on blue-grey) and presents it, so it can be compared
    // after each refused reset.
    ClearAll(0xFF336699);
    ASSERT_EQ(Draw({{100, 100, 300, 200, 0xFFFF0000}}), kOk);
    ASSERT_EQ(dev_->Present(), kOk);
    const std::vector<uint32_t> before = Read();
    // A non-default value that any reset which went ahead would have replaced.
    Rs(gpu::Rs::TextureFactor, 0x12345678); // a reset would bring back the default
    const struct {
        const char* what;
        uint32_t width, height, windowed;
    } requests[] = {{"windowed 800x600", 800, 600, 1}, {"full screen 640x480", 640, 480, 0}};
    for (const auto& q : requests) {
        SCOPED_TRACE(q.what);
        PresentParams pp;
        pp.backBufferWidth = q.width;
        pp.backBufferHeight = q.height;
        pp.backBufferFormat = Fmt::X8R8G8B8;
        pp.windowed = q.windowed;
        // Only the next back buffer creation fails, so it is armed again on each pass.
        probe_->FailNextBackBuffer();
        EXPECT_EQ(dev_->Reset(&pp), kErrOutOfVideoMemory);
        EXPECT_FALSE(window_->IsFullScreen());
        int w = 0, h = 0;
        window_->GetClientSize(&w, &h);
        // kW and kH are the fixture's back buffer size, which must be unchanged.
        EXPECT_EQ(w, static_cast<int>(kW));
        EXPECT_EQ(h, static_cast<int>(kH));
        EXPECT_EQ(probe_->BackBufferWidth(), kW);
        EXPECT_EQ(probe_->BackBufferHeight(), kH);
        Viewport vp;
        dev_->GetViewport(&vp);
        EXPECT_EQ(vp.width, kW);
        EXPECT_EQ(vp.height, kH);
        uint32_t factor = 0;
        dev_->GetRenderState(gpu::Rs::TextureFactor, &factor);
        EXPECT_EQ(factor, 0x12345678u);
        // Read returns the back buffer's pixels, which must match the snapshot taken before the
        // first refused reset.
        EXPECT_TRUE(Read() == before) << "the picture is kept";
    }
    // The device draws and presents on into the back buffer it kept.
    ASSERT_EQ(Draw({{500, 400, 520, 420, 0xFF00FF00}}), kOk);
    EXPECT_EQ(dev_->Present(), kOk);
    Read();
    // (510, 410) lies in the new green square 500..520 by 400..420, (200, 150) in the red
    // rectangle 100..300 by 100..200, and (5, 5) only in the clear colour.
    EXPECT_EQ(Px(510, 410), 0xFF00FF00u);
    EXPECT_EQ(Px(200, 150), 0xFFFF0000u);
    EXPECT_EQ(Px(5, 5), 0xFF336699u);
    std::vector<uint32_t> shown;
    // The presented picture is read at the back buffer's own size, so pixel (x, y) sits at y * kW
    // + x.
    probe_->ReadPresented(kW, kH, shown);
    EXPECT_EQ(shown[410 * kW + 510], 0xFF00FF00u);
}

TEST_P(BackEndDevice, GammaRampIsAppliedWhenPresenting) {
    GammaRamp ramp;
    dev_->GetGammaRamp(&ramp);
    // i * 257 spreads 0..255 over the whole 16-bit range: 0 maps to 0 and 255 to 65535.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ramp.green[i], i * 257) << "the initial ramp is linear";
    ClearAll(0xFF204080);
    std::vector<uint32_t> shown;
    // ReadPresented gives the picture as shown after the gamma ramp, not the back buffer.
    probe_->ReadPresented(kW, kH, shown);
    EXPECT_EQ(shown[0], 0xFF204080u) << "a linear ramp changes nothing";

    // Red is inverted, green unchanged and blue roughly halved; i * 128 is about half of i * 257.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = static_cast<uint16_t>((255 - i) * 257);
        ramp.green[i] = static_cast<uint16_t>(i * 257);
        ramp.blue[i] = static_cast<uint16_t>(i * 128);
    }
    dev_->SetGammaRamp(0, &ramp);
    probe_->ReadPresented(kW, kH, shown);
    // Tracing 0xFF204080: red becomes (255 - 0x20) * 257, whose top byte is 0xDF; green stays
    // 0x40; blue 0x80 * 128 = 16384 is about 0x40 * 257, so 0x40. The tolerance of 1 covers
    // rounding.
    EXPECT_TRUE(Near(shown[kW * 300 + 500], Argb(255, 255 - 0x20, 0x40, 0x40), 1));
    // The back buffer itself is untouched.
    Read();
    EXPECT_EQ(Px(500, 300), 0xFF204080u);
    GammaRamp back;
    dev_->GetGammaRamp(&back);
    // The ramp reads back byte for byte as it was set.
    EXPECT_EQ(std::memcmp(&back, &ramp, sizeof(ramp)), 0);
    EXPECT_EQ(dev_->Present(), kOk);
}

// The back buffer is 1024x768 here: the two one-pixel rectangles mark its top-left and
// bottom-right corners.
TEST_P(BackEndDevice, PresentKeepsTheAspectWithBars) {
    ClearAll(0xFF808080);
    ASSERT_EQ(Draw({{0, 0, 1, 1, 0xFFFF0000}, {1023, 767, 1024, 768, 0xFF0000FF}}), kOk);
    std::vector<uint32_t> shown;
    // A wider window: bars left and right, the picture 1:1 in the middle.
    probe_->ReadPresented(1280, 768, shown);
    EXPECT_EQ(shown[0], 0xFF000000u);
    EXPECT_EQ(shown[127], 0xFF000000u);
    EXPECT_EQ(shown[128], 0xFFFF0000u);
    EXPECT_EQ(shown[129], 0xFF808080u);
    EXPECT_EQ(shown[767 * 1280 + 1151], 0xFF0000FFu);
    EXPECT_EQ(shown[767 * 1280 + 1152], 0xFF000000u);
    // A taller one: bars above and below, the picture scaled down.
    probe_->ReadPresented(512, 512, shown);
    EXPECT_EQ(shown[10 * 512 + 256], 0xFF000000u);
    EXPECT_EQ(shown[256 * 512 + 256], 0xFF808080u);
    EXPECT_EQ(shown[501 * 512 + 256], 0xFF000000u);
}

// The newest change to anything under `dir` (the oldest time there is when
// it does not exist).
std::filesystem::file_time_type NewestUnder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // When the folder is missing both before and after, each call returns min(), so the comparison
    // below still holds.
    std::error_code e;
    fs::file_time_type newest = fs::last_write_time(dir, e);
    if (e)
        return fs::file_time_type::min();
    // The walk stops at the first error and keeps the newest time found up to then.
    for (fs::recursive_directory_iterator it(dir, e), end; !e && it != end; it.increment(e))
        newest = std::max(newest, it->last_write_time(e));
    return newest;
}

TEST_P(BackEndDevice, KeepsItsShaderCacheOutOfTheHomeFolder) {
    // The GL driver keeps the shaders it compiles in a cache of its own, under
    // the home folder unless told otherwise: the suite tells it a folder of the
    // build's, so that a run leaves the player's home as it found it.
    const char* home = std::getenv("HOME");
    // The software back end compiles no GL shaders, and without HOME there is no folder to watch.
    if (Soft() || home == nullptr)
        GTEST_SKIP() << "GL only, with a home folder";
    const std::filesystem::path cache = std::filesystem::path(home) / ".cache" / "mesa_shader_cache";
    const auto before = NewestUnder(cache);
    ClearAll(0xFF808080);
    ASSERT_EQ(Draw({{0, 0, 8, 8, 0xFFFF0000}}), kOk);
    Close(); // what the driver keeps is written by the device's end at the latest
    // Passes when the cache folder is unchanged, or absent both times.
    EXPECT_LE(NewestUnder(cache), before) << "the GL back end wrote under " << cache;
}

TEST_P(BackEndDevice, DrawStatesAreCompiledAsideAShareAPassAndDrawAsBefore) {
    // GL compiles the game's draw states on a context of its own, beside the
    // frames: none of them here, no call making more than its share (one, with
    // the cap at nothing); without that context, here, one a call. Either way
    // the programs drawn with after read both stages' textures.
    if (Soft())
        GTEST_SKIP() << "GL only";
    // aside chooses whether compiling happens on the separate context, and madeHere is how many
    // draw states the calling thread is expected to compile itself: none aside, or every entry of
    // GlWarmStates() here alone.
    struct Row {
        bool aside;
        size_t madeHere;
    };
    for (const Row row : {Row{true, 0}, Row{false, GlWarmStates().size()}}) {
        SCOPED_TRACE(row.aside ? "aside" : "here alone");
        Close();
        Open(kW, kH, Fmt::X8R8G8B8);
        GlWarmUp& warm = Gl()->WarmUp();
        // A cap of 0 ms lets each call make at most one draw state, which the largest per-call
        // drop below checks.
        warm.SetMsCap(0.0);
        warm.SetAside(row.aside);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        size_t most = 0;
        // Calls until MakeDrawStatesReady reports all done, recording the most draw states
        // finished during any one call; when nothing moved it sleeps briefly so the separate
        // context has time, and gives up after a minute.
        for (bool ready = false; !ready;) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
                << "draw states still to make after a minute: " << warm.Left();
            const size_t left = warm.Left();
            ready = dev_->MakeDrawStatesReady(1000.0);
            most = std::max(most, left - warm.Left());
            if (left == warm.Left())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_LE(most, 1u) << "draw states made ready in one call";
        EXPECT_EQ(warm.MadeHere(), row.madeHere) << "draw states compiled here";
        // Stage 0 selects the magenta texture and stage 1 multiplies it by yellow: 0xFF00FF times
        // 0xFFFF00 channel by channel gives 0xFF0000, red.
        Texture* t0 = MakeTexture(2, 2, [](uint32_t, uint32_t) { return 0xFFFF00FFu; });
        Texture* t1 = MakeTexture(2, 2, [](uint32_t, uint32_t) { return 0xFFFFFF00u; });
        dev_->SetTexture(0, t0);
        dev_->SetTexture(1, t1);
        Stage(0, Top::SelectArg1, Ta::Texture, Ta::Diffuse);
        StageAlpha(0, Top::SelectArg1, Ta::Texture, Ta::Diffuse);
        Stage(1, Top::Modulate, Ta::Texture, Ta::Current);
        StageAlpha(1, Top::Modulate, Ta::Texture, Ta::Current);
        ClearAll(0xFF000000);
        ASSERT_EQ(Draw({{0, 0, 8, 8}}), kOk);
        Read();
        EXPECT_TRUE(Near(Px(4, 4), 0xFFFF0000u)) << "magenta through yellow";
    }
}

TEST_P(BackEndDevice, SceneBracketsPair) {
    // EndScene with no open scene is refused, and so is a BeginScene inside an open one.
    EXPECT_EQ(dev_->EndScene(), kErrInvalidCall);
    EXPECT_EQ(dev_->BeginScene(), kOk);
    EXPECT_EQ(dev_->BeginScene(), kErrInvalidCall);
    EXPECT_EQ(dev_->EndScene(), kOk);
    // After the pair is closed the device reports its cooperative level as fine.
    EXPECT_EQ(dev_->TestCooperativeLevel(), kOk);
}

TEST_P(BackEndDevice, BufferLocksAreBoundsChecked) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(128, Usage::Dynamic, kFvfGame, Pool::Managed, &vb), kOk);
    uint8_t* p = nullptr;
    // Lock takes an offset and a size in bytes into the 128-byte buffer: 0 + 129 and an offset of
    // 129 both reach past the end.
    EXPECT_EQ(vb->Lock(0, 129, &p, 0), kErrInvalidCall);
    EXPECT_EQ(vb->Lock(129, 0, &p, 0), kErrInvalidCall);
    // 64 + 65 = 129 ends one byte past the buffer.
    EXPECT_EQ(vb->Lock(64, 65, &p, 0), kErrInvalidCall);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits; the lock must still be refused rather than
    // passing as a small range.
    EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 0x20, &p, 0), kErrInvalidCall);
    // Unlock without a lock is refused.
    EXPECT_EQ(vb->Unlock(), kErrInvalidCall);
    ASSERT_EQ(vb->Lock(128, 0, &p, 0), kOk) << "an empty lock at the end is fine";
    EXPECT_EQ(vb->Lock(0, 4, &p, 0), kErrInvalidCall) << "already locked";
    EXPECT_EQ(vb->Unlock(), kOk);
    // The second half of the buffer, written with NoOverwrite, is the largest range that fits at
    // offset 64.
    ASSERT_EQ(vb->Lock(64, 64, &p, Lock::NoOverwrite), kOk);
    std::memset(p, 0xAB, 64);
    EXPECT_EQ(vb->Unlock(), kOk);
    BufferDesc d;
    ASSERT_EQ(vb->GetDesc(&d), kOk);
    EXPECT_EQ(d.size, 128u);
    EXPECT_EQ(d.pool, Pool::Managed);
    EXPECT_EQ(d.fvf, kFvfGame);
    vb->Release();

    IndexBuffer* ib = nullptr;
    // D16 is not an index format, and a vertex buffer of size 0 is refused.
    EXPECT_EQ(dev_->CreateIndexBuffer(64, 0, Fmt::D16, Pool::Managed, &ib), kErrInvalidCall);
    EXPECT_EQ(dev_->CreateVertexBuffer(0, 0, kFvfGame, Pool::Managed, &vb), kErrInvalidCall);
    ASSERT_EQ(dev_->CreateIndexBuffer(64, 0, Fmt::Index32, Pool::Managed, &ib), kOk);
    ASSERT_EQ(ib->GetDesc(&d), kOk);
    EXPECT_EQ(d.format, Fmt::Index32);
    ib->Release();
}

TEST_P(BackEndDevice, DiscardedBufferDrawsItsNewContents) {
    ClearAll(0xFF000000);
    // The fixture's quad goes into the first four vertices of vb_.
    ASSERT_EQ(Draw({{0, 0, 4, 4, 0xFFFF0000}}), kOk);
    // Draw() rewrites the same range with a discarding lock.
    ASSERT_EQ(Draw({{10, 0, 14, 4, 0xFF00FF00}}), kOk);
    // An appending lock after the first vertices leaves them in place.
    uint8_t* vp = nullptr;
    // The offsets count 32 bytes a vertex, so this writes vertices 4 to 7 and leaves the green
    // quad in vertices 0 to 3.
    ASSERT_EQ(vb_->Lock(4 * 32, 4 * 32, &vp, Lock::NoOverwrite), kOk);
    QuadVertices({20, 0, 24, 4, 0xFF0000FF}, reinterpret_cast<Vertex*>(vp));
    vb_->Unlock();
    // Base vertex 4 makes the same indices 0..3 reach vertices 4 to 7, the blue quad; base 0 then
    // draws the green quad again.
    dev_->SetIndices(ib_, 4);
    ASSERT_EQ(dev_->DrawIndexedPrimitive(Prim::TriangleList, 0, 4, 0, 2), kOk);
    dev_->SetIndices(ib_, 0);
    ASSERT_EQ(dev_->DrawIndexedPrimitive(Prim::TriangleList, 0, 4, 0, 2), kOk);
    Read();
    // The red square stays from the first draw, which already reached the render target before its
    // vertices were discarded.
    EXPECT_EQ(Px(2, 2), 0xFFFF0000u);
    EXPECT_EQ(Px(12, 2), 0xFF00FF00u);
    EXPECT_EQ(Px(22, 2), 0xFF0000FFu);
}

TEST_P(BackEndDevice, TextureLocksAndPartialUploads) {
    // A 4x4 texture, every texel opaque black, in the managed pool.
    Texture* t = MakeTexture(4, 4, [](uint32_t, uint32_t) { return 0xFF000000u; });
    SurfaceDesc d;
    ASSERT_EQ(t->GetLevelDesc(0, &d), kOk);
    EXPECT_EQ(d.width, 4u);
    EXPECT_EQ(d.format, Fmt::A8R8G8B8);
    EXPECT_EQ(d.pool, Pool::Managed);
    LockedRect lr;
    // outside ends at column 5 on a 4-wide level; empty has left equal to right, so it is zero
    // texels wide.
    const Rect outside{2, 2, 5, 3}, empty{1, 1, 1, 2};
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), kErrInvalidCall);
    EXPECT_EQ(t->LockRect(0, &lr, &empty, 0), kErrInvalidCall);
    // Level 1 does not exist on a one-level texture.
    EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), kErrInvalidCall);
    EXPECT_EQ(t->UnlockRect(0), kErrInvalidCall);
    // The single texel at x = 2, y = 1; lr.bits points at it.
    const Rect one{2, 1, 3, 2};
    ASSERT_EQ(t->LockRect(0, &lr, &one, 0), kOk);
    // A second lock while the level is locked is refused.
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), kErrInvalidCall);
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(lr.bits, &white, 4);
    ASSERT_EQ(t->UnlockRect(0), kOk);
    // The whole level reads back as written.
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0x10), kOk);
    uint32_t word = 0;
    // One pitch down and 8 bytes in is texel (2, 1) at 4 bytes a texel.
    std::memcpy(&word, static_cast<uint8_t*>(lr.bits) + lr.pitch + 8, 4);
    EXPECT_EQ(word, white);
    ASSERT_EQ(t->UnlockRect(0), kOk);

    dev_->SetTexture(0, t);
    // With point filtering and a 4x4 quad, each pixel shows exactly one texel.
    Filter(0, Tf::Point, Tf::None);
    ClearAll(0xFF808080);
    ASSERT_EQ(Draw({{0, 0, 4, 4}}), kOk);
    Read();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Px(x, y), (x == 2 && y == 1) ? white : 0xFF000000u) << x << "," << y;
}

// A loaded picture gives up its CPU copy once GL holds every texel; a later
// lock reads the texels back from GL, and so does a device going away. What
// would lose bits on the way through GL (10-bit channels) or is locked often
// (dynamic, system memory) keeps its copy. Alike whether the texels were
// written through a lock or made as staged levels (a worker's picture, rows
// further apart than their texels, the bytes between them not the level's).
TEST_P(BackEndDevice, TexturesGiveUpTheirCpuCopyAndReadBackTheSame) {
    // keeps says whether the texture holds on to its CPU copy after upload; the non-keeping
    // formats come back through GL converted.
    const struct {
        uint32_t format, usage, pool;
        bool keeps;
    } cases[] = {{Fmt::X8R8G8B8, 0, Pool::Default, false},
                 {Fmt::R5G6B5, 0, Pool::Managed, false},
                 {Fmt::A8L8, 0, Pool::Managed, false},
                 {Fmt::A2B10G10R10, 0, Pool::Managed, true},
                 {Fmt::A8R8G8B8, Usage::Dynamic, Pool::Managed, true},
                 {Fmt::A8R8G8B8, 0, Pool::SystemMem, true}};
    // Each case runs once with texels written through a lock, and once written into a staging
    // texture that becomes the texture.
    for (const bool staged : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.format << (staged ? " staged" : " locked"));
            Texture* t = nullptr;
            Texture* source = nullptr;
            if (staged)
                ASSERT_EQ(CreateStagingTexture(9, 5, 1, c.format, &source), kOk);
            else
                ASSERT_EQ(dev_->CreateTexture(9, 5, 1, c.usage, c.format, c.pool, &t), kOk);
            // Every byte written; what GL gives back of it (no bytes after a row's texels).
            SurfaceDesc d;
            LockedRect lr;
            Texture* written = staged ? source : t;
            ASSERT_EQ(written->GetLevelDesc(0, &d), kOk);
            ASSERT_EQ(written->LockRect(0, &lr, nullptr, 0), kOk);
            auto* bits = static_cast<uint8_t*>(lr.bits);
            // Every byte of the level, padding included, gets a value from i * 37 + 13, so no two
            // neighbouring bytes match.
            for (uint32_t i = 0; i < d.size; ++i)
                bits[i] = static_cast<uint8_t>(i * 37u + 13u);
            std::vector<uint8_t> want(bits, bits + d.size), rgba(d.width * 4);
            // want is built row by row, lr.pitch bytes apart: a non-keeping format goes through an
            // expand and pack round trip, and padding after a row's texels is expected back as 0
            // unless a kept, locked copy returns it untouched.
            for (uint8_t* row = want.data(); row < want.data() + d.size; row += lr.pitch) {
                if (!c.keeps) {
                    ExpandRow(c.format, row, d.width, rgba.data());
                    PackRow(c.format, rgba.data(), d.width, row);
                }
                if (!c.keeps || staged)
                    std::fill(row + d.width * BytesPerPixel(c.format), row + lr.pitch, 0);
            }
            ASSERT_EQ(written->UnlockRect(0), kOk);
            // The staging texture is prepared and turned into the real texture; the staging
            // reference is then released.
            if (staged) {
                const uint64_t made = GlTexture::CopyBytesMade();
                source = dev_->PrepareStaging(source);
                ASSERT_EQ(dev_->CreateTextureFromStaging(source, c.usage, c.pool, &t), kOk);
                source->Release();
                // GL takes the levels straight from where they were made: a
                // copy only to be uploaded and dropped was work for nothing.
                if (!Soft() && !c.keeps) {
                    EXPECT_EQ(GlTexture::CopyBytesMade(), made);
                }
            }
            // The probe reports a CPU copy only for the formats that keep one, or always on the
            // software back end, which draws from it.
            EXPECT_EQ(probe_->TextureCopyBytes() != 0, c.keeps || Soft()); // ours draws from it
            // For the first case the device is closed before reading back, so the texels must come
            // from what the texture held when its device went.
            if (&c == &cases[0])
                Close(); // a texture that outlives its device keeps its texels
            ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0x10), kOk);
            std::vector<uint8_t> got(static_cast<uint8_t*>(lr.bits),
                                     static_cast<uint8_t*>(lr.bits) + d.size);
            // Byte 3 of each X8R8G8B8 texel is unused, so it is copied from want before the
            // compare.
            for (size_t i = 3; c.format == Fmt::X8R8G8B8 && i < d.size; i += 4)
                got[i] = want[i]; // the unused byte may read back as anything
            EXPECT_TRUE(got == want);
            t->UnlockRect(0);
            t->Release();
            // The device closed for the first case is opened again for the rest.
            if (&c == &cases[0])
                SetUp();
        }
}

TEST_P(BackEndDevice, TextureCreationRejectsNonsense) {
    Texture* t = nullptr;
    // A zero width, a depth format, an unknown format number and a 1 << 20 width are each refused,
    // and t is left null.
    EXPECT_EQ(dev_->CreateTexture(0, 4, 1, 0, Fmt::A8R8G8B8, Pool::Managed, &t), kErrInvalidCall);
    EXPECT_EQ(dev_->CreateTexture(4, 4, 1, 0, Fmt::D16, Pool::Managed, &t), kErrInvalidCall);
    EXPECT_EQ(dev_->CreateTexture(4, 4, 1, 0, 77, Pool::Managed, &t), kErrInvalidCall);
    EXPECT_EQ(dev_->CreateTexture(1u << 20, 4, 1, 0, Fmt::A8R8G8B8, Pool::Managed, &t),
              kErrInvalidCall);
    EXPECT_EQ(t, nullptr);
    ASSERT_EQ(dev_->CreateTexture(300, 20, kDefault, 0, Fmt::A4R4G4B4, Pool::Managed, &t), kOk);
    // With kDefault levels the chain halves the larger side down to 1: 300, 150, 75, 37, 18, 9, 4,
    // 2, 1 is nine levels, while the height stops at 1.
    EXPECT_EQ(t->GetLevelCount(), 9u); // 300 -> 150 -> ... -> 1
    SurfaceDesc d;
    ASSERT_EQ(t->GetLevelDesc(8, &d), kOk);
    EXPECT_EQ(d.width, 1u);
    EXPECT_EQ(d.height, 1u);
    t->Release();
}

TEST_P(BackEndDevice, ResourcesMayOutliveTheDevice) {
    // The fixture lets go of the texture and the vertex buffer, so only this test holds them when
    // the device is released.
    Texture* t = MakeTexture(2, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    textures_.clear();
    VertexBuffer* vb = vb_;
    vb_ = nullptr;
    dev_->Release();
    dev_ = nullptr;
    // Still usable on the CPU side; releasing later is safe.
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), kOk);
    EXPECT_EQ(t->UnlockRect(0), kOk);
    uint8_t* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 32, &p, Lock::Discard), kOk);
    EXPECT_EQ(vb->Unlock(), kOk);
    t->Release();
    vb->Release();
}

TEST_P(BackEndDevice, CursorFromAnArgbSurface) {
    Surface* s = nullptr;
    // Image surfaces are made in system memory, as the description confirms.
    ASSERT_EQ(dev_->CreateImageSurface(32, 32, Fmt::A8R8G8B8, &s), kOk);
    SurfaceDesc d;
    ASSERT_EQ(s->GetDesc(&d), kOk);
    EXPECT_EQ(d.width, 32u);
    EXPECT_EQ(d.pool, Pool::SystemMem);
    LockedRect lr;
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), kOk);
    for (int y = 0; y < 32; ++y)
        std::memset(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, 0xFF, 32 * 4);
    ASSERT_EQ(s->UnlockRect(), kOk);
    // Hotspot (0, 0) is accepted; x = 32 lies outside a 32-wide cursor, and a null surface is
    // refused.
    EXPECT_EQ(dev_->SetCursorProperties(0, 0, s), kOk);
    EXPECT_EQ(dev_->SetCursorProperties(32, 0, s), kErrInvalidCall);
    EXPECT_EQ(dev_->SetCursorProperties(0, 0, nullptr), kErrInvalidCall);
    s->Release();
    ASSERT_EQ(dev_->CreateImageSurface(8, 8, Fmt::X8R8G8B8, &s), kOk);
    // Only an ARGB surface can be a cursor; X8R8G8B8 is refused, as is a zero-width surface.
    EXPECT_EQ(dev_->SetCursorProperties(0, 0, s), kErrInvalidCall);
    s->Release();
    EXPECT_EQ(dev_->CreateImageSurface(0, 8, Fmt::A8R8G8B8, &s), kErrInvalidCall);
}

TEST_P(BackEndDevice, ViewportAndTransformsAreValidated) {
    // Fields are x, y, width, height, minZ and maxZ: x 1000 plus width 100 runs past the 1024-wide
    // back buffer.
    Viewport vp{1000, 0, 100, 10, 0, 1};
    EXPECT_EQ(dev_->SetViewport(&vp), kErrInvalidCall);
    // maxZ 2 lies outside the 0..1 depth range.
    vp = {0, 0, 1024, 768, 0, 2};
    EXPECT_EQ(dev_->SetViewport(&vp), kErrInvalidCall);
    // Fits exactly: 24 + 1000 = 1024 and 8 + 760 = 768.
    vp = {24, 8, 1000, 760, 0.25f, 0.5f};
    EXPECT_EQ(dev_->SetViewport(&vp), kOk);
    Viewport got;
    dev_->GetViewport(&got);
    EXPECT_EQ(got.x, 24u);
    EXPECT_EQ(got.maxZ, 0.5f);
    Matrix m = OrthoLH(1024, 768, -1000, 1000), back;
    ASSERT_EQ(dev_->SetTransform(Ts::Projection, &m), kOk);
    ASSERT_EQ(dev_->GetTransform(Ts::Projection, &back), kOk);
    EXPECT_EQ(std::memcmp(&m, &back, sizeof(m)), 0);
    // 17 is not a transform type.
    EXPECT_EQ(dev_->SetTransform(17, &m), kErrInvalidCall);
}

// Runs every BackEndDevice test once for each drawing back end.
INSTANTIATE_TEST_SUITE_P(BackEnds, BackEndDevice, ::testing::ValuesIn(kDrawingBackEnds));

class GlApiTest : public ::testing::Test {
protected:
    // Each test gets a 640x480 window and a fresh GL API; with no video driver the test is skipped
    // before the API is made.
    void SetUp() override {
        std::string error;
        window_.reset(os::Window::Create("api test", 640, 480, &error));
        if (!window_)
            GTEST_SKIP() << "no video driver (" << error << ")";
        api_ = CreateGlApi();
        ASSERT_NE(api_, nullptr);
    }
    // The API is released here, before the window member is destroyed.
    void TearDown() override {
        if (api_)
            api_->Release();
    }
    std::unique_ptr<os::Window> window_;
    Api* api_ = nullptr;
};

TEST_F(GlApiTest, AdaptersModesAndDesktop) {
    ASSERT_GE(api_->GetAdapterCount(), 1u);
    uint32_t n = api_->GetAdapterModeCount(0);
    ASSERT_GT(n, 0u);
    bool big16 = false, big32 = false;
    for (uint32_t i = 0; i < n; ++i) {
        DisplayMode m;
        ASSERT_EQ(api_->EnumAdapterModes(0, i, &m), kOk);
        EXPECT_TRUE(m.format == Fmt::X8R8G8B8 || m.format == Fmt::R5G6B5 ||
                    m.format == Fmt::X1R5G5B5);
        // Modes of at least 640x480 are counted as R5G6B5 for big16 and any other format for
        // big32.
        if (m.width >= 640 && m.height >= 480)
            (m.format == Fmt::R5G6B5 ? big16 : big32) = true;
    }
    EXPECT_TRUE(big32);
    EXPECT_TRUE(big16) << "full screen is scaled, so both depths are offered";
    DisplayMode m;
    // Index n is one past the last mode.
    EXPECT_EQ(api_->EnumAdapterModes(0, n, &m), kErrInvalidCall);
    // Each query of an adapter that is not there says why, and one that goes
    // ahead leaves no reason behind.
    const uint32_t none = api_->GetAdapterCount();
    AdapterIdentifier who;
    Caps caps;
    const std::pair<const char*, std::function<Result()>> refused[] = {
        {"EnumAdapterModes: no such adapter or mode, or nowhere to put it",
         [&] { return api_->EnumAdapterModes(none, 0, &m); }},
        {"GetAdapterDisplayMode: no such adapter, or nowhere to put the mode",
         [&] { return api_->GetAdapterDisplayMode(none, &m); }},
        {"GetAdapterIdentifier: no such adapter, or nowhere to put its name",
         [&] { return api_->GetAdapterIdentifier(none, 0, &who); }},
        {"CheckDeviceType: no such adapter",
         [&] { return api_->CheckDeviceType(none, kDeviceHal, Fmt::X8R8G8B8, Fmt::X8R8G8B8, 1); }},
        {"CheckDeviceFormat: no such adapter",
         [&] {
             return api_->CheckDeviceFormat(none, kDeviceHal, Fmt::X8R8G8B8, 0, Rtype::Texture,
                                            Fmt::A8R8G8B8);
         }},
        {"GetDeviceCaps: no such adapter, or nowhere to put the caps",
         [&] { return api_->GetDeviceCaps(none, kDeviceHal, &caps); }},
    };
    // Each refused call must replace an older refusal with its own reason, and the next call that
    // succeeds must clear it to an empty string.
    for (const auto& [why, call] : refused) {
        Refuse("an older refusal");
        EXPECT_EQ(call(), kErrInvalidCall) << why;
        EXPECT_STREQ(LastRefusal(), why);
        EXPECT_EQ(api_->EnumAdapterModes(0, 0, &m), kOk);
        EXPECT_STREQ(LastRefusal(), "") << "after " << why;
    }
    DisplayMode desk;
    ASSERT_EQ(api_->GetAdapterDisplayMode(0, &desk), kOk);
    bool listed = false;
    for (uint32_t i = 0; i < n; ++i) {
        api_->EnumAdapterModes(0, i, &m);
        listed |= m.width == desk.width && m.height == desk.height && m.format == desk.format;
    }
    EXPECT_TRUE(listed) << "the desktop mode is in the list";
    // The last argument is windowed: windowed at the desktop format is fine, full-screen R5G6B5 is
    // fine, and a display format that differs from the back buffer's is not.
    EXPECT_EQ(api_->CheckDeviceType(0, kDeviceHal, desk.format, desk.format, 1), kOk);
    EXPECT_EQ(api_->CheckDeviceType(0, kDeviceHal, Fmt::R5G6B5, Fmt::R5G6B5, 0), kOk);
    EXPECT_EQ(api_->CheckDeviceType(0, kDeviceHal, Fmt::R5G6B5, Fmt::X8R8G8B8, 0),
              kErrNotAvailable);
    AdapterIdentifier id;
    ASSERT_EQ(api_->GetAdapterIdentifier(0, 0, &id), kOk);
    EXPECT_NE(id.vendorId, 0x1002u);
}

TEST_F(GlApiTest, CapsGiveFullSharedBuffers) {
    Caps caps;
    ASSERT_EQ(api_->GetDeviceCaps(0, kDeviceHal, &caps), kOk);
    // min(x + 1, 65536) equals 65536 only when x is at least 65535; widened to 64 bits first, so
    // an x of 0xFFFFFFFF does not wrap to 0.
    EXPECT_EQ(std::min<uint64_t>(uint64_t{caps.maxVertexIndex} + 1, 65536), 65536u);
    EXPECT_EQ(std::min<uint64_t>(uint64_t{caps.maxPrimitiveCount} + 1, 65536), 65536u);
    // Some pixel shader version is reported in the low 16 bits.
    EXPECT_NE(caps.pixelShaderVersion & 0xFFFF, 0u);
}

TEST_F(GlApiTest, TextureFormatAnswers) {
    // The software back end answers as GL does: the loaders pick alike on both.
    Api* soft = CreateSoftApi();
    ASSERT_NE(soft, nullptr);
    // The GL and software APIs are asked the same questions and must give the same answers.
    for (Api* api : {api_, soft}) {
        for (uint32_t f = 21; f <= 24; ++f)
            EXPECT_EQ(api->CheckDeviceFormat(0, kDeviceHal, Fmt::X8R8G8B8, 0, Rtype::Texture, f),
                      kOk)
                << f;
        // Alpha of fewer than 8 bits is refused, so soft masks keep all theirs.
        for (uint32_t f : {25u, 26u, 29u, 51u, 52u, 50u, 80u})
            EXPECT_EQ(api->CheckDeviceFormat(0, kDeviceHal, Fmt::X8R8G8B8, 0, Rtype::Texture, f),
                      kErrNotAvailable)
                << f;
    }
    soft->Release();
    // An X8R8G8B8 render-target texture is offered with either adapter format.
    for (uint32_t adapterFormat : {Fmt::X8R8G8B8, Fmt::R5G6B5})
        EXPECT_EQ(api_->CheckDeviceFormat(0, kDeviceHal, adapterFormat, Usage::RenderTarget,
                                          Rtype::Texture, Fmt::X8R8G8B8),
                  kOk);
    // A8L8 is refused as an adapter format.
    EXPECT_EQ(api_->CheckDeviceFormat(0, kDeviceHal, Fmt::A8L8, 0, Rtype::Texture, Fmt::A8R8G8B8),
              kErrNotAvailable);
}

TEST_F(GlApiTest, OneDeviceAtATimeAndBadParameters) {
    PresentParams pp;
    pp.backBufferWidth = 640;
    pp.backBufferHeight = 480;
    pp.backBufferFormat = Fmt::X8R8G8B8;
    Device* d = nullptr;
    // Without a window the device is refused, with a reason naming the missing window.
    EXPECT_EQ(api_->CreateDevice(0, kDeviceHal, nullptr, 0x40, &pp, &d), kErrInvalidCall)
        << "no window";
    EXPECT_STREQ(LastRefusal(), "CreateDevice: no window to show the picture in");
    // Device type 2 is not HAL and is not available.
    EXPECT_EQ(api_->CreateDevice(0, 2, window_.get(), 0x40, &pp, &d), kErrNotAvailable)
        << "not HAL";
    // A8L8 is refused as a back buffer format.
    pp.backBufferFormat = Fmt::A8L8;
    EXPECT_EQ(api_->CreateDevice(0, kDeviceHal, window_.get(), 0x40, &pp, &d), kErrInvalidCall);
    EXPECT_STREQ(LastRefusal(), "present parameters: not a back-buffer format");
    pp.backBufferFormat = Fmt::X8R8G8B8;
    gpu::Result r = api_->CreateDevice(0, kDeviceHal, window_.get(), 0x40, &pp, &d);
    // The first valid request can still fail when the driver offers no GL 3.3 context.
    if (r == kErrNotAvailable)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    ASSERT_EQ(r, kOk);
    Device* second = nullptr;
    // A window takes one device at a time.
    EXPECT_EQ(api_->CreateDevice(0, kDeviceHal, window_.get(), 0x40, &pp, &second),
              kErrInvalidCall);
    EXPECT_STREQ(LastRefusal(), "CreateDevice: the window already has a device");
    d->Release();
    // A windowed device of size 0 takes the client area's size.
    pp.backBufferWidth = pp.backBufferHeight = 0;
    ASSERT_EQ(api_->CreateDevice(0, kDeviceHal, window_.get(), 0x20, &pp, &d), kOk);
    EXPECT_EQ(pp.backBufferWidth, 640u);
    EXPECT_EQ(pp.backBufferHeight, 480u);
    d->Release();
}

TEST_F(GlApiTest, TheContextThatNamedTheRendererDrawsForTheNextDevice) {
    // Asking the renderer name brings up the window's GL context, which is then kept for the
    // device that follows.
    const std::string renderer = WindowGlContext::RendererName(window_.get());
    if (renderer.empty())
        GTEST_SKIP() << "no OpenGL 3.3 context";
    EXPECT_FALSE(WindowGlContext::InUse());
    EXPECT_EQ(WindowGlContext::RendererName(window_.get()), renderer) << "asked again";
    PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 32;
    pp.backBufferFormat = Fmt::X8R8G8B8;
    pp.windowed = 1;
    Device* d = nullptr;
    ASSERT_EQ(api_->CreateDevice(0, kDeviceHal, window_.get(), 0x40, &pp, &d), kOk);
    EXPECT_TRUE(WindowGlContext::InUse());
    // While the device holds the one context, asking for the renderer gives an empty string.
    EXPECT_EQ(WindowGlContext::RendererName(window_.get()), "")
        << "the device holds the one context";
    ASSERT_EQ(d->Clear(0, nullptr, ClearFlag::Target, 0xFF336699u, 1.0f, 0), kOk);
    std::vector<uint32_t> argb;
    // The clear must reach the 64x32 back buffer the device made from that context.
    ProbeOf(d)->ReadBackBuffer(argb);
    ASSERT_EQ(argb.size(), 64u * 32u);
    EXPECT_EQ(argb[0], 0xFF336699u);
    d->Release();
    // Kept for a device that never comes, it goes with the API.
    EXPECT_EQ(WindowGlContext::RendererName(window_.get()), renderer);
    api_->Release();
    api_ = CreateGlApi();
    ASSERT_EQ(api_->CreateDevice(0, kDeviceHal, window_.get(), 0x40, &pp, &d), kOk);
    d->Release();
}

// A maker whose device draws nothing for real, so cannot tell its back buffer.
Result MakeRecordingDevice(os::Window* window, const PresentParams& pp, Device** out) {
    // The recording API is released as soon as the device is made, and the device is returned
    // through out; the caller's parameters are copied, so they stay unchanged.
    Api* api = CreateRecordingApi();
    PresentParams p = pp;
    const Result r =
        api->CreateDevice(0, kDeviceHal, window, kCreateHardwareVertexProcessing, &p, out);
    api->Release();
    return r;
}

TEST_F(GlApiTest, ADeviceThatCannotTellItsBackBufferIsRefused) {
    // The display API builds its device through the maker above.
    Api* display = DisplayApi::Open("recording", MakeRecordingDevice);
    ASSERT_NE(display, nullptr);
    PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 32;
    pp.backBufferFormat = Fmt::X8R8G8B8;
    Device* d = nullptr;
    // The device that does not draw is refused, and d stays null.
    EXPECT_EQ(display->CreateDevice(0, kDeviceHal, window_.get(), 0x40, &pp, &d), kErrInvalidCall);
    EXPECT_EQ(d, nullptr);
    EXPECT_STREQ(LastRefusal(), "CreateDevice: the back end made a device that does not draw");
    display->Release();
}

TEST(GlApiWithoutVideo, IsNotCreated) {
    // Only a process with video not yet initialised can check this; a GL API needs video and is
    // not made without it.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "video already initialised in this process";
    EXPECT_EQ(CreateGlApi(), nullptr);
}

} // namespace
} // namespace gltest
