// Texture loading through the device: registration, the "_alpha." companion
// merge, the format choice from candidate lists and the re-creation routes.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DeviceTestSupport.h"
#include "engine/PixelFormat.h"
#include "engine/Texture.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/gpu/Refusal.h"
#include "platform/gpu/TextureLoader.h"
#include "platform/gpu/soft/SoftResources.h"
#include "platform/os/Window.h"
#include "platform/os/WorkerPool.h"
#include "support/HungReads.h"
#include "support/PoolHeld.h"
#include "tools/lib/ImageWriter.h"

namespace {

// A picture of one colour; channels 1 (grey), 3 (RGB) or 4 (RGBA).
std::string WritePicture(const testsupport::TempDir& dir, const std::string& name, int w, int h,
                         std::vector<uint8_t> pixel) {
    const int channels = static_cast<int>(pixel.size());
    std::vector<uint8_t> data;
    for (int i = 0; i < w * h; ++i)
        data.insert(data.end(), pixel.begin(), pixel.end());
    const std::string path = dir.Path(name);
    EXPECT_TRUE(tk::WritePng(path, tk::PixelView{data.data(), w, h, channels}));
    return path;
}

// Level 0's pixel (x, y) as stored in the texture's own format.
uint32_t PixelAt(const CTexture& t, uint32_t x, uint32_t y) {
    gpu::LockedRect lr;
    if (gpu::Failed(t.GetTexture()->LockRect(0, &lr, nullptr, 0)))
        return 0xDEADBEEF;
    const CPixelFormat f(t.GetFormat());
    const uint32_t v =
        f.Read(static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * (f.bitsPerPixel / 8));
    t.GetTexture()->UnlockRect(0);
    return v;
}

using testsupport::WaitForThePool;

class TextureTest : public DeviceFixture {
protected:
    // "Dust.png" red 255, green 128, blue 192 with a grey companion of 144.
    std::string WriteDust(int w = 4, int h = 2, int companionW = 4, int companionH = 2) {
        const std::string path = WritePicture(dir_, "Dust.png", w, h, {255, 128, 192});
        WritePicture(dir_, "Dust_alpha.png", companionW, companionH, {144});
        return path;
    }

    // The device made anew on our rasteriser, in a window of its own;
    // false where this machine has no video driver.
    bool MakeSoftDevice() {
        device_ = CSharedPtr<CRenderDevice>();
        std::string error;
        window_.reset(os::Window::Create("texture test", 640, 480, &error));
        if (!window_)
            return false;
        api_.reset(gpu::CreateSoftApi(true));
        device_ = CSharedPtr<CRenderDevice>(new CRenderDevice(api_.get(), 0));
        return device_->Create(640, 480, gpu::Fmt::X8R8G8B8, 0, 1, window_.get(), gpu::Fmt::D16,
                               1, 0, gpu::kSwapEffectDiscard, 0) == gpu::kOk;
    }

    testsupport::TempDir dir_;
    std::unique_ptr<os::Window> window_;
};

TEST(TextureNamingTest, CompanionPathsTakeAThreeCharacterExtension) {
    EXPECT_EQ(CTexture::CompanionPath("Dust.png"), "Dust_alpha.png");
    EXPECT_EQ(CTexture::CompanionPath("Data\\Gfx\\Pic.tga"), "Data\\Gfx\\Pic_alpha.tga");
    EXPECT_EQ(CTexture::CompanionPath("ab.jpeg"), "ab._alpha.peg");
    EXPECT_EQ(CTexture::CompanionPath("a.bc"), "");
    EXPECT_EQ(CTexture::CompanionPath("a.b"), "");
}

TEST(PixelFormatTest, ChannelsAreMovedByTheirTopBits) {
    const CPixelFormat x8(gpu::Fmt::X8R8G8B8), a4(gpu::Fmt::A4R4G4B4), l8(gpu::Fmt::L8);
    EXPECT_EQ(x8.bitsPerPixel, 32u);
    EXPECT_EQ(CPixelFormat::Get8(x8.red, 0x00FF80C0), 255u);
    EXPECT_EQ(CPixelFormat::Get8(x8.blue, 0x00FF80C0), 192u);
    EXPECT_EQ(CPixelFormat::Get8(x8.alpha, 0xFFFFFFFF), 0u);
    EXPECT_EQ(CPixelFormat::Put8(a4.alpha, 144), 0x9000u);
    EXPECT_EQ(CPixelFormat::Put8(a4.green, 128), 0x80u);
    EXPECT_EQ(CPixelFormat::Get8(a4.red, 0x0F00), 0xF0u) << "lower bits dropped, not replicated";
    EXPECT_EQ(CPixelFormat::Get8(l8.green, 0x90), 0x90u);
    const CPixelFormat a1(gpu::Fmt::A1R5G5B5);
    EXPECT_EQ(CPixelFormat::Put8(a1.alpha, 0x80), 0x8000u);
    EXPECT_EQ(CPixelFormat::Put8(a1.alpha, 0x7F), 0u);
    const CPixelFormat unknown(77);
    EXPECT_FALSE(unknown.IsKnown());
    EXPECT_EQ(unknown.format, 77u);
}

TEST_F(TextureTest, LoadsRegisterAndFailuresLeaveANamelessLine) {
    const std::string path = WritePicture(dir_, "Halo.png", 8, 4, {10, 20, 30, 40});
    CSharedPtr<CTexture> t = device_->LoadTexture(path, "Halo1", 1, 0, gpu::Pool::Managed, 0);
    ASSERT_FALSE(t.IsNull());
    EXPECT_EQ(t->GetName(), "Halo1");
    EXPECT_EQ(t->GetPath(), path);
    EXPECT_EQ(t->GetWidth(), 8u);
    EXPECT_EQ(t->GetHeight(), 4u);
    EXPECT_EQ(t->GetFormat(), gpu::Fmt::A8R8G8B8);
    EXPECT_EQ(device_->FindTexture("Halo1"), 0);

    log_.Clear();
    CSharedPtr<CTexture> missing =
        device_->LoadTexture(dir_.Path("None.png"), "None", 1, 0, gpu::Pool::Managed, 0);
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(device_->GetTextures().size(), 1u);
    EXPECT_EQ(log_.Text(), " Texture    Destruction.\n");
}

TEST_F(TextureTest, AFailedPictureLeavesItsFileAndReasonForTheCallersMessage) {
    const std::string cut = WritePicture(dir_, "Cut.png", 8, 4, {1, 2, 3, 4});
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    const std::string lone = WritePicture(dir_, "Lone.png", 2, 2, {1, 1, 1});
    const std::string wide = WritePicture(dir_, "Wide.png", 4, 2, {1, 1, 1});
    WritePicture(dir_, "Wide_alpha.png", 2, 2, {200});
    struct Case {
        std::string path;
        bool withAlpha;
        std::string line;
        uint32_t format = 0;
    };
    const Case cases[] = {
        {dir_.Path("None.png"), false, dir_.Path("None.png") + ": cannot read the file"},
        {cut, false, cut + ": the file ends too early"},
        {lone, true, dir_.Path("Lone_alpha.png") + ": cannot read the file"},
        // The companion is the file that fails: its rows would be read past.
        {wide, true, dir_.Path("Wide_alpha.png") + ": smaller than its picture"},
        // A refused load says which rule it broke, not only that it was refused.
        {lone, false, lone + ": CreateTextureFromFile: not a colour format", gpu::Fmt::Index16},
    };
    for (const Case& c : cases) {
        gpu::Refuse("an older refusal");
        const CSharedPtr<CTexture> t =
            c.withAlpha ? device_->LoadTextureWithAlpha(c.path, "T", false, 0, gpu::Pool::Managed)
                        : device_->LoadTexture(c.path, "T", 1, 0, gpu::Pool::Managed, c.format);
        ASSERT_TRUE(t.IsNull()) << c.path;
        // A picture that is only checked now, to be made later, fails as
        // the load does, but for the refusal of a texture never made.
        if (c.format == 0) {
            const CSharedPtr<CTexture> later = device_->DeferTexture(
                c.path, "T", 1, 0, gpu::Pool::Managed, c.format, c.withAlpha);
            ASSERT_TRUE(later.IsNull()) << c.path;
        }
        log_.Clear();
        LogPictureFailure();
        EXPECT_EQ(log_.Text(), " " + c.line + "\n");
        log_.Clear();
        LogPictureFailure();
        EXPECT_EQ(log_.Text(), "") << "said once";
    }
    ASSERT_FALSE(device_->LoadTexture(lone, "Lone", 1, 0, gpu::Pool::Managed, 0).IsNull());
    LogPictureFailure();
    EXPECT_EQ(log_.Text(), "") << "a load that worked leaves nothing to say";
}

TEST_F(TextureTest, AlphaCompanionMergesIntoA4R4G4B4) {
    const std::string path = WriteDust();
    CSharedPtr<CTexture> t = device_->LoadTextureWithAlpha(path, "Dust", false, 0, gpu::Pool::Managed);
    ASSERT_FALSE(t.IsNull());
    // A4L4, A8L8 and A8R3G3B2 are not usable here: A4R4G4B4 is the first that is.
    EXPECT_EQ(t->GetFormat(), gpu::Fmt::A4R4G4B4);
    EXPECT_TRUE(t->HasAlphaCompanion());
    EXPECT_EQ(t->GetMipLevels(), 1u);
    // alpha 9, red 15, green 8, blue 12: the top four bits of each value.
    EXPECT_EQ(PixelAt(*t, 0, 0), 0x9F8Cu);
    EXPECT_EQ(PixelAt(*t, 3, 1), 0x9F8Cu);
    EXPECT_EQ(device_->GetTexture("Dust"), t);
}

TEST_F(TextureTest, OneBitPreferenceAndColourCompanions) {
    const std::string path = WritePicture(dir_, "Spark.png", 2, 2, {255, 128, 192});
    WritePicture(dir_, "Spark_alpha.png", 2, 2, {10, 200, 30}); // alpha from green
    CSharedPtr<CTexture> t = device_->LoadTextureWithAlpha(path, "Spark", true, 0, gpu::Pool::Managed);
    ASSERT_FALSE(t.IsNull());
    EXPECT_EQ(t->GetFormat(), gpu::Fmt::A1R5G5B5);
    EXPECT_EQ(PixelAt(*t, 1, 1), 0x8000u | 31u << 10 | 16u << 5 | 24u);
    // Eight bits a channel keep every bit of both.
    CTexture full;
    ASSERT_EQ(full.LoadWithAlpha(device_->GetDevice(), path, "Full", 0, gpu::Pool::Managed,
                                 gpu::Fmt::A8R8G8B8),
              gpu::kOk);
    EXPECT_EQ(PixelAt(full, 1, 1), 0xC8FF80C0u);

    // A larger companion is fine: only the texture's area is read.
    WritePicture(dir_, "Big.png", 2, 2, {0, 0, 0});
    WritePicture(dir_, "Big_alpha.png", 5, 3, {255});
    EXPECT_FALSE(
        device_->LoadTextureWithAlpha(dir_.Path("Big.png"), "Big", false, 0, gpu::Pool::Managed)
            .IsNull());
}

TEST_F(TextureTest, GreyFormatsWinWhenTheDeviceOffersThem) {
    gpu::RecordingConfig cfg;
    cfg.adapters[0].textureFormats = gpu::AdapterConfig::AllColorFormats();
    MakeDevice(cfg);
    const std::string path = WriteDust(2, 2, 2, 2);
    CSharedPtr<CTexture> t = device_->LoadTextureWithAlpha(path, "Dust", false, 0, gpu::Pool::Managed);
    ASSERT_FALSE(t.IsNull());
    EXPECT_EQ(t->GetFormat(), gpu::Fmt::A4L4);
    EXPECT_EQ(PixelAt(*t, 0, 0), 0x98u) << "alpha 9 over the colour's green as luminance";
    CSharedPtr<CTexture> one = device_->LoadTextureWithAlpha(path, "Dust1", true, 0, gpu::Pool::Managed);
    EXPECT_EQ(one->GetFormat(), gpu::Fmt::A1R5G5B5);
    EXPECT_EQ(device_->ChooseFormat({gpu::Fmt::A2B10G10R10, gpu::Fmt::L8}), gpu::Fmt::A2B10G10R10);
}

TEST_F(TextureTest, NoUsableCandidateLeavesTheChoiceToTheLoader) {
    gpu::RecordingConfig cfg;
    cfg.adapters[0].textureFormats.clear();
    cfg.createTextureChecksFormat = false;
    MakeDevice(cfg);
    EXPECT_EQ(device_->ChooseFormat({gpu::Fmt::A8R8G8B8, gpu::Fmt::R5G6B5}), gpu::Fmt::Unknown);
    const std::string path = WritePicture(dir_, "Sky.png", 4, 4, {1, 2, 3});
    CSharedPtr<CTexture> t = device_->LoadTextureAnyFormat(
        path, "Sky", {gpu::Fmt::A8R8G8B8, gpu::Fmt::R5G6B5}, 1, 0, gpu::Pool::Managed);
    ASSERT_FALSE(t.IsNull());
    EXPECT_EQ(t->GetFormat(), gpu::Fmt::X8R8G8B8);

    CSharedPtr<CTexture> target = device_->CreateTargetTexture("Target", 16, 8, {gpu::Fmt::R5G6B5},
                                                               1, 0, gpu::Pool::Managed);
    ASSERT_FALSE(target.IsNull());
    EXPECT_EQ(target->GetFormat(), gpu::Fmt::A8R8G8B8);
    EXPECT_EQ(target->GetWidth(), 16u);
}

TEST_F(TextureTest, BadCompanionsFailTheLoad) {
    // Too short to name a companion.
    CTexture direct;
    EXPECT_EQ(direct.LoadWithAlpha(device_->GetDevice(), "a.b", "A", 0, gpu::Pool::Managed, 0),
              gpu::kErrInvalidCall);
    EXPECT_TRUE(device_->LoadTextureWithAlpha("a.b", "A", false, 0, gpu::Pool::Managed).IsNull());

    // A companion smaller than the picture would be read outside its rows.
    WriteDust(4, 4, 4, 3);
    CTexture small;
    EXPECT_EQ(small.LoadWithAlpha(device_->GetDevice(), dir_.Path("Dust.png"), "Dust", 0,
                                  gpu::Pool::Managed, gpu::Fmt::A8R8G8B8),
              gpu::kErrInvalidCall);
    EXPECT_FALSE(small.HasTexture());
    EXPECT_EQ(small.GetName(), "");

    // A missing companion.
    const std::string lone = WritePicture(dir_, "Lone.png", 2, 2, {1, 1, 1});
    EXPECT_EQ(small.LoadWithAlpha(device_->GetDevice(), lone, "Lone", 0, gpu::Pool::Managed,
                                  gpu::Fmt::A8R8G8B8),
              gpu::kErrNotFound);
    EXPECT_TRUE(device_->GetTextures().empty());
    EXPECT_EQ(Rec()->LiveTextures(), 0u) << "the pictures of a failed merge are released";
}

TEST_F(TextureTest, RecreateFollowsTheWayATextureWasMade) {
    const std::string pic = WritePicture(dir_, "Pic.png", 4, 4, {9, 9, 9});
    const std::string dust = WriteDust(2, 2, 2, 2);
    std::ifstream in(pic, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    CSharedPtr<CTexture> fromFile = device_->LoadTexture(pic, "File", 1, 0, gpu::Pool::Default, 0);
    CSharedPtr<CTexture> withAlpha =
        device_->LoadTextureWithAlpha(dust, "Alpha", false, 0, gpu::Pool::Default);
    CSharedPtr<CTexture> target =
        device_->CreateTargetTexture("Empty", 8, 2, {gpu::Fmt::R5G6B5}, 1, 0, gpu::Pool::Default);
    CSharedPtr<CTexture> memory(new CTexture);
    ASSERT_EQ(memory->LoadFromMemory(device_->GetDevice(), bytes.data(), bytes.size(), "Memory", 1,
                                     0, gpu::Pool::Default, true, 0),
              gpu::kOk);
    device_->RegisterTexture(memory);
    ASSERT_FALSE(fromFile.IsNull() || withAlpha.IsNull() || target.IsNull());

    device_->ReleaseDefaultPoolResources();
    ASSERT_EQ(device_->Reset(), gpu::kOk);
    EXPECT_TRUE(device_->GetErrors().empty());
    EXPECT_EQ(fromFile->GetWidth(), 4u);
    EXPECT_EQ(PixelAt(*withAlpha, 1, 1), 0x9F8Cu);
    EXPECT_EQ(withAlpha->GetFormat(), gpu::Fmt::A4R4G4B4);
    EXPECT_EQ(target->GetFormat(), gpu::Fmt::R5G6B5);
    EXPECT_EQ(target->GetWidth(), 8u);
    EXPECT_TRUE(memory->HasTexture());
    EXPECT_EQ(memory->GetPath(), "");

    // Without its file the texture cannot come back: reported, entry kept.
    std::remove(pic.c_str());
    device_->ReleaseDefaultPoolResources();
    ASSERT_EQ(device_->Reset(), gpu::kOk);
    ASSERT_EQ(device_->GetErrors().size(), 1u);
    EXPECT_EQ(device_->GetErrors()[0], "Unable to recreate Texture 0 \"File\"");
    EXPECT_FALSE(fromFile->HasTexture());
    EXPECT_EQ(device_->GetTextures().size(), 4u);

    CTexture nameless;
    EXPECT_EQ(nameless.Recreate(device_->GetDevice()), gpu::kErrInvalidCall);
}

}  // namespace

// A texture made at its first draw is the texture a load makes at once: the
// same size and format before it is made, the same levels and pixels after,
// and nothing made before (the memory it saves) nor for a texture released
// on purpose.
TEST_F(TextureTest, ADeferredTextureIsMadeAtItsFirstBindAsALoadMakesIt) {
    WriteDust(4, 2, 4, 2);
    // Bound for a frame's draws, then for the next frame's once the pool has
    // made its levels: the first bind never waits for them.
    const auto bindForTwoFrames = [&](const CSharedPtr<CTexture>& t) {
        device_->SetTexture(0, t);
        WaitForThePool();
        device_->Pictures().BeginFrame();
        device_->SetTexture(0, t);
    };
    const struct {
        std::string path;
        bool companion;
        uint32_t format;
        uint32_t mips;
    } cases[] = {
        {WritePicture(dir_, "Rgba.png", 8, 4, {10, 20, 30, 40}), false, 0, 0},
        {WritePicture(dir_, "Rgb.png", 6, 3, {200, 100, 50}), false, 0, 2},
        {WritePicture(dir_, "Grey.png", 5, 5, {77}), false, 0, 1},
        {dir_.Path("Rgb.png"), false, gpu::Fmt::R5G6B5, 0},
        {dir_.Path("Dust.png"), true, gpu::Fmt::A4R4G4B4, 1},
        // Clear texels, opaque ones in a format with alpha, channels wider
        // than a byte.
        {WritePicture(dir_, "Clear.png", 16, 8, {9, 9, 9, 0}), false, 0, 0},
        {WritePicture(dir_, "Solid.png", 16, 8, {9, 9, 9, 255}), false, gpu::Fmt::A8R8G8B8, 0},
        {dir_.Path("Rgba.png"), false, gpu::Fmt::A2B10G10R10, 0},
    };
    // Made on this thread at the bind, or from levels made on the worker
    // pool beforehand; on our rasteriser, whose textures take the levels made
    // ready there, and on the recording device.
    for (const bool soft : {true, false}) {
        if (soft) {
            ASSERT_TRUE(MakeSoftDevice()) << "no video driver";
        } else {
            MakeDevice(gpu::RecordingConfig{});
        }
        // Made at the bind; from levels staged ahead; made, let go by its
        // owner and made again from levels staged for the remake. Each also
        // registered once the frames run, its picture not read then (not
        // even its headers) but with its levels.
        enum Way { kAtBind, kStaged, kRemade };
        for (const bool unread : {false, true})
        for (const Way way : {kAtBind, kStaged, kRemade})
        for (const auto& c : cases) {
            const bool staged = way == kStaged;
            SCOPED_TRACE(c.path + (staged ? " staged" : way == kRemade ? " remade" : "") +
                         (soft ? " soft" : "") + (unread ? " unread" : ""));
            device_->Pictures().ReadOnlyAside(unread);
            CTexture loaded;
            ASSERT_EQ(c.companion ? loaded.LoadWithAlpha(device_->GetDevice(), c.path, "L", 0,
                                                         gpu::Pool::Managed, c.format)
                                  : loaded.LoadFromFile(device_->GetDevice(), c.path, "L", c.mips,
                                                        0, gpu::Pool::Managed, c.format),
                      gpu::kOk);
            const size_t live = soft ? 0 : Rec()->LiveTextures();
            CSharedPtr<CTexture> t = device_->DeferTexture(c.path, "D", c.mips, 0,
                                                           gpu::Pool::Managed, c.format, c.companion);
            ASSERT_FALSE(t.IsNull());
            EXPECT_TRUE(t->Deferred() && !t->HasTexture());
            if (!soft) {
                EXPECT_EQ(Rec()->LiveTextures(), live) << "nothing is made before it is drawn";
            }
            EXPECT_EQ(t->GetWidth(), unread ? 0u : loaded.GetWidth());
            EXPECT_EQ(t->GetHeight(), unread ? 0u : loaded.GetHeight());
            if (!unread) {
                EXPECT_EQ(t->GetFormat(), loaded.GetFormat());
            }
            EXPECT_EQ(t->GetMipLevels(), loaded.GetMipLevels());

            if (staged)
                device_->Pictures().StageAhead({t});
            bindForTwoFrames(t);
            if (way == kRemade) {
                device_->SetTexture(0, CSharedPtr<CTexture>());
                t->ReleaseTexture();
                device_->Pictures().StageRemake(t);
                device_->Pictures().BeginFrame();
                device_->Pictures().MakeStaged(1e9);
                EXPECT_FALSE(t->HasTexture()) << "a remake waits for its owner";
                ASSERT_EQ(device_->Pictures().Remake(*t), gpu::kOk);
                bindForTwoFrames(t);
            }
            ASSERT_TRUE(t->HasTexture());
            EXPECT_FALSE(t->Deferred());
            EXPECT_EQ(t->GetWidth(), loaded.GetWidth());
            EXPECT_EQ(t->GetFormat(), loaded.GetFormat());
            if (!soft) {
                EXPECT_EQ(Rec()->BoundTexture(0), t->GetTexture()) << "bound as made";
            }
            const uint32_t levels = loaded.GetTexture()->GetLevelCount();
            ASSERT_EQ(t->GetTexture()->GetLevelCount(), levels);
            for (uint32_t level = 0; level < levels; ++level) {
                gpu::SurfaceDesc d;
                ASSERT_EQ(loaded.GetTexture()->GetLevelDesc(level, &d), gpu::kOk);
                gpu::LockedRect a, b;
                ASSERT_EQ(loaded.GetTexture()->LockRect(level, &a, nullptr, gpu::Lock::ReadOnly),
                          gpu::kOk);
                ASSERT_EQ(t->GetTexture()->LockRect(level, &b, nullptr, gpu::Lock::ReadOnly),
                          gpu::kOk);
                const size_t row = d.size / d.height;
                for (uint32_t y = 0; y < d.height; ++y)
                    EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(a.bits) + y * a.pitch,
                                          static_cast<const uint8_t*>(b.bits) + y * b.pitch, row),
                              0)
                        << "level " << level << " row " << y;
                loaded.GetTexture()->UnlockRect(level);
                t->GetTexture()->UnlockRect(level);
            }
            // What our span routines draw from: the texels, which tiles are
            // clear, whether the texture hides all below it.
            const auto* want = dynamic_cast<const gpu::SoftTexture*>(loaded.GetTexture());
            const auto* got = dynamic_cast<const gpu::SoftTexture*>(t->GetTexture());
            ASSERT_EQ(want && got, soft);
            for (uint32_t level = 0; soft && level < levels; ++level) {
                const gpu::SoftLevel &w = want->Level(level), &g = got->Level(level);
                EXPECT_EQ(g.argb, w.argb) << "level " << level;
                EXPECT_EQ(g.clearTiles, w.clearTiles) << "level " << level;
                EXPECT_EQ(g.clearShare, w.clearShare) << "level " << level;
            }
            EXPECT_TRUE(!soft || got->Opaque() == want->Opaque());
            device_->SetTexture(0, CSharedPtr<CTexture>());
            device_->Pictures().ReadOnlyAside(false);
        }
    }

    // Once the frames run nothing is read on this thread (on a pool of more
    // than one): a picture remade from one not staged turns deferred and is
    // read with its levels; MakeNow only asks for them; a picture that will
    // not load, or whose levels the device refuses, fails then, told once,
    // and draws nothing.
    if (os::WorkerPool::Shared().Count() > 1) {
        gpu::RecordingConfig small;
        small.maxResourceBytes = 8 * 8 * 4;
        MakeDevice(small);
        device_->Pictures().ReadOnlyAside(true);
        testsupport::HungReads here({".png"}, std::chrono::seconds(0), std::this_thread::get_id());
        const auto settle = [&] {
            WaitForThePool();
            device_->Pictures().BeginFrame();
            device_->Pictures().MakeStaged(1e9);
        };
        CSharedPtr<CTexture> remade = device_->DeferTexture(
            dir_.Path("Rgb.png"), "Remade", 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, false);
        device_->Pictures().MakeNow(std::vector<CSharedPtr<CTexture>>{remade});
        EXPECT_TRUE(remade->Deferred()) << "made on this thread";
        settle();
        EXPECT_EQ(remade->GetWidth(), 6u);
        ASSERT_EQ(device_->Pictures().Remake(*remade, dir_.Path("Grey.png")), gpu::kOk);
        settle();
        EXPECT_EQ(remade->GetWidth(), 5u);
        const std::string big = WritePicture(dir_, "Big.png", 16, 16, {1, 2, 3});
        for (const std::string& failing : {dir_.Path("Missing.png"), big}) {
            log_.Clear();
            CSharedPtr<CTexture> t = device_->DeferTexture(failing, "Failing", 1, 0,
                                                           gpu::Pool::Managed, 0, false);
            ASSERT_FALSE(t.IsNull());
            device_->SetTexture(0, t);
            settle();
            device_->SetTexture(0, t);
            EXPECT_TRUE(t->MakeFailed() && !t->HasTexture()) << failing;
            EXPECT_EQ(log_.Text().find(" Unable to load texture Failing\n " + failing + ": "), 0u)
                << log_.Text();
            device_->SetTexture(0, CSharedPtr<CTexture>());
        }
        EXPECT_EQ(here.Spared(), std::vector<std::string>()) << "read on this thread";
        MakeDevice(gpu::RecordingConfig{});
    }

    // A texture on show stays as it is while another picture is staged for
    // it; the remake shows that picture. A remake from a picture not staged
    // decodes nothing on this thread (on a pool of more than one): the
    // picture's size is known from its headers at once, its pixels come from
    // the pool, and a picture whose file is gone fails at once.
    {
        CSharedPtr<CTexture> shown = device_->DeferTexture(
            dir_.Path("Rgb.png"), "Shown", 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, false);
        device_->Pictures().MakeNow(*shown);
        const std::string other = WritePicture(dir_, "Other.png", 3, 7, {1, 2, 3});
        device_->Pictures().StageRemake(shown, other);
        WaitForThePool();
        device_->Pictures().BeginFrame();
        device_->Pictures().MakeStaged(1e9);
        EXPECT_EQ(shown->GetWidth(), 6u);
        EXPECT_EQ(PixelAt(*shown, 0, 0), 0xFFC86432u);
        // Made from the levels staged: the file is not read again.
        std::filesystem::rename(other, other + ".away");
        ASSERT_EQ(device_->Pictures().Remake(*shown, other), gpu::kOk);
        std::filesystem::rename(other + ".away", other);
        EXPECT_EQ(shown->GetWidth(), 3u);
        EXPECT_EQ(shown->GetPath(), other);
        EXPECT_EQ(PixelAt(*shown, 2, 6), 0xFF010203u);
        device_->Pictures().StageRemake(shown, dir_.Path("Rgb.png"));
        const uint64_t decoded = gpu::PicturesDecodedOnThisThread();
        ASSERT_EQ(device_->Pictures().Remake(*shown, dir_.Path("Grey.png")), gpu::kOk);
        EXPECT_EQ(shown->GetWidth(), 5u);
        if (os::WorkerPool::Shared().Count() > 1) {
            EXPECT_EQ(gpu::PicturesDecodedOnThisThread(), decoded) << "decoded on this thread";
        }
        WaitForThePool();
        device_->Pictures().BeginFrame();
        device_->Pictures().MakeStaged(1e9);
        EXPECT_EQ(PixelAt(*shown, 4, 4), 0xFF4D4D4Du);
        EXPECT_EQ(device_->Pictures().Remake(*shown, dir_.Path("Missing.png")) < 0, true);
        EXPECT_EQ(shown->GetName(), "Shown") << "kept for a later re-point";
    }

    // A picture staged for a texture and given up for another before the
    // pool has begun it holds nothing up: with every worker busy elsewhere,
    // the second staging returns at once, and the remake shows the later
    // picture once the pool is free.
    if (os::WorkerPool::Shared().Count() > 1) {
        CSharedPtr<CTexture> shown = device_->DeferTexture(
            dir_.Path("Rgb.png"), "Turned", 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, false);
        device_->Pictures().MakeNow(*shown);
        testsupport::PoolHeld held(std::chrono::minutes(1));
        device_->Pictures().StageRemake(shown, dir_.Path("Rgba.png"));
        device_->Pictures().StageRemake(shown, dir_.Path("Grey.png"));
        EXPECT_TRUE(held.Held()) << "the first staging was waited for";
        held.Release();
        WaitForThePool();
        device_->Pictures().BeginFrame();
        device_->Pictures().MakeStaged(1e9);
        ASSERT_EQ(device_->Pictures().Remake(*shown, dir_.Path("Grey.png")), gpu::kOk);
        EXPECT_EQ(shown->GetWidth(), 5u);
        EXPECT_EQ(PixelAt(*shown, 4, 4), 0xFF4D4D4Du);
    }

    // Staged ahead and begun by a niced worker, whose read crawls beside busy
    // programs (held here), then waited for now: the ticket is met at the
    // game's priority while that read is held. Begun at the game's priority
    // (by a worker, or by MakeNow while its job waited), a picture is made once.
    if (os::WorkerPool::Shared().Count() > 1) {
        const auto deferred = [&](const std::string& name) {
            return device_->DeferTexture(WritePicture(dir_, name + ".png", 4, 4, {1, 2, 3}), name,
                                         1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, false);
        };
        CSharedPtr<CTexture> t = deferred("Crawling"), begun = deferred("Begun"),
                             queued = deferred("Queued");
        testsupport::HungReads crawling({"Crawling.png"}, std::chrono::seconds(20), {}, true);
        device_->Pictures().StageAhead({t});
        ASSERT_TRUE(crawling.Held(std::chrono::seconds(10))) << "no niced worker began it";
        const auto met = [&](CPictureTicket& ticket) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (; ticket.Poll() == CPictureTicket::EState::kComing &&
                   std::chrono::steady_clock::now() < until;
                 device_->Pictures().BeginFrame())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return ticket.Poll() == CPictureTicket::EState::kMade;
        };
        CPictureTicket ticket = device_->Pictures().Request({t});
        ASSERT_TRUE(met(ticket)) << "the ticket waited for the niced worker's read";
        EXPECT_EQ(PixelAt(*t, 3, 3), 0xFF010203u);
        crawling.Release();
        WaitForThePool(); // the niced worker's levels, let go (else a leak)
        testsupport::HungReads held({"Begun.png"}, std::chrono::seconds(2),
                                    std::this_thread::get_id());
        device_->Pictures().Request({begun});
        ASSERT_TRUE(held.Held(std::chrono::seconds(10))) << "no worker began it";
        device_->Pictures().MakeNow(*begun); // waits out the held read
        testsupport::HungReads counted({"Queued.png"}, std::chrono::seconds(0),
                                       std::this_thread::get_id());
        {
            testsupport::PoolHeld busy(std::chrono::minutes(1));
            device_->Pictures().Request({queued});
            device_->Pictures().MakeNow(*queued);
        }
        WaitForThePool();
        EXPECT_TRUE(begun->HasTexture() && queued->HasTexture());
        EXPECT_EQ(held.Spared(), std::vector<std::string>()) << "made again on this thread";
        EXPECT_FALSE(counted.Held(std::chrono::seconds(0))) << "made again by a worker";

        // While every worker at the game's priority is busy, a picture asked
        // for now waits for one of them: a niced one never begins it. Begun
        // ahead by a niced one that ends first, it is not read again.
        CSharedPtr<CTexture> waited = deferred("Waited"), late = deferred("Late");
        {
            testsupport::HungReads niced({"Waited.png", "Late.png"}, std::chrono::seconds(20), {},
                                         true);
            std::optional<testsupport::PoolHeld> busy;
            busy.emplace(std::chrono::minutes(1), testsupport::PoolHeld::Threads::kGame);
            CPictureTicket now = device_->Pictures().Request({waited});
            EXPECT_FALSE(niced.Held(std::chrono::milliseconds(500)))
                << "a niced worker began a picture waited for";
            busy.reset();
            EXPECT_TRUE(met(now)) << "the ticket waited for a niced worker's read";
            device_->Pictures().StageAhead({late});
            ASSERT_TRUE(niced.Held(std::chrono::seconds(10))) << "no niced worker began it";
            busy.emplace(std::chrono::minutes(1), testsupport::PoolHeld::Threads::kGame);
            CPictureTicket begunAhead = device_->Pictures().Request({late});
            niced.Release();
            EXPECT_TRUE(met(begunAhead)) << "the niced worker's levels were not taken";
            testsupport::HungReads counted({"Late.png"}, std::chrono::seconds(0));
            busy.reset();
            WaitForThePool();
            EXPECT_FALSE(counted.Held(std::chrono::seconds(0)))
                << "read again once the niced worker had made it";
        }

        // Staged ahead, then asked for now before a niced worker began it: a
        // niced one that comes to it in the lane ahead leaves it to the
        // game's workers.
        {
            CSharedPtr<CTexture> stale = deferred("Stale");
            testsupport::HungReads niced({"Stale.png"}, std::chrono::seconds(20), {}, true);
            std::optional<testsupport::PoolHeld> aheadBusy, busy;
            aheadBusy.emplace(std::chrono::minutes(1), testsupport::PoolHeld::Threads::kNiced);
            busy.emplace(std::chrono::minutes(1), testsupport::PoolHeld::Threads::kGame);
            device_->Pictures().StageAhead({stale});
            CPictureTicket now = device_->Pictures().Request({stale});
            aheadBusy.reset();
            EXPECT_FALSE(niced.Held(std::chrono::milliseconds(500)))
                << "a niced worker began a picture waited for, from the lane ahead";
            busy.reset();
            EXPECT_TRUE(met(now)) << "the ticket waited for a niced worker's read";
        }

        // Begun ahead by a niced worker, then asked for now with others: the
        // game's workers begin those first, and make it again only after.
        {
            const uint32_t game = os::WorkerPool::Shared().Count() - 1;
            std::vector<CSharedPtr<CTexture>> asked{deferred("Crawls")};
            std::vector<std::string> names{"Crawls.png"};
            for (uint32_t i = 0; i < game; ++i) {
                asked.push_back(deferred("Behind" + std::to_string(i)));
                names.push_back("Behind" + std::to_string(i) + ".png");
            }
            testsupport::HungReads reads(names, std::chrono::seconds(20));
            device_->Pictures().StageAhead({asked.front()});
            ASSERT_TRUE(reads.Held(std::chrono::seconds(10))) << "no niced worker began it";
            std::optional<testsupport::PoolHeld> busy;
            busy.emplace(std::chrono::minutes(1), testsupport::PoolHeld::Threads::kGame);
            CPictureTicket ticket = device_->Pictures().Request(asked);
            busy.reset();
            ASSERT_TRUE(reads.Held(std::chrono::seconds(10), 1 + static_cast<int>(game)))
                << "the game's workers began no picture asked for";
            EXPECT_EQ(reads.HeldOf("Crawls.png"), 1)
                << "made again before the pictures asked for behind it";
            reads.Release();
            EXPECT_TRUE(met(ticket)) << "the pictures asked for were not made";
            WaitForThePool(); // the second making's levels, let go
        }

        // A niced worker making a large picture ready for the device (held
        // here, as one crawls beside busy programs) holds neither the frames'
        // thread nor the other workers: a picture asked for meanwhile comes.
        {
            std::promise<void> letGo;
            std::atomic<bool> entered{false}, expired{false};
            CPictureMaker::BeforeEachPrepare(
                [&, gate = letGo.get_future().share()](const std::string& path) {
                    if (!path.ends_with("Preparing.png"))
                        return;
                    entered = true;
                    if (gate.wait_for(std::chrono::seconds(3)) != std::future_status::ready)
                        expired = true;
                });
            device_->Pictures().StageAhead({deferred("Preparing")});
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!entered && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(entered) << "no niced worker made the picture ready";
            CPictureTicket ticket = device_->Pictures().Request({deferred("Meanwhile")});
            EXPECT_TRUE(met(ticket) && !expired)
                << "the picture asked for waited for one made ready on a niced worker";
            letGo.set_value();
            CPictureMaker::BeforeEachPrepare(nullptr);
            WaitForThePool();
        }
    }

    // A device that goes while pictures are on their way (a read that never
    // returns, a pool held busy) does not wait for them: the game's end comes
    // at once, and their worker lets the levels go whenever it makes them.
    if (os::WorkerPool::Shared().Count() > 1) {
        testsupport::PoolHeld held(std::chrono::minutes(1));
        CSharedPtr<CTexture> coming = device_->DeferTexture(
            dir_.Path("Rgba.png"), "Coming", 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, false);
        CPictureTicket ticket = device_->Pictures().Request({coming});
        device_->Pictures().StageRemake(coming, dir_.Path("Rgb.png"));
        ASSERT_TRUE(MakeSoftDevice()) << "no video driver";
        EXPECT_TRUE(held.Held()) << "the device's end waited for the pictures on their way";
        EXPECT_EQ(ticket.Poll(), CPictureTicket::EState::kComing);
    }

    // Polled with a share of this thread's time (none: one picture a poll),
    // a ticket spreads its copies over the frames that poll it.
    {
        std::vector<CSharedPtr<CTexture>> asked;
        for (const std::string name : {"ShareA", "ShareB", "ShareC"})
            asked.push_back(device_->DeferTexture(WritePicture(dir_, name + ".png", 4, 4, {1, 2, 3}),
                                                  name, 1, 0, gpu::Pool::Managed,
                                                  gpu::Fmt::A8R8G8B8, false));
        CPictureTicket ticket = device_->Pictures().Request(asked);
        WaitForThePool();
        device_->Pictures().BeginFrame();
        std::vector<long> made;
        for (int poll = 0; poll < 3; ++poll) {
            ticket.Poll(0.0);
            made.push_back(std::count_if(asked.begin(), asked.end(),
                                         [](const auto& t) { return !t->Deferred(); }));
        }
        EXPECT_EQ(made, (std::vector<long>{1, 2, 3})) << "pictures made after each poll";
    }

    // Released before its first draw, a texture waits for Recreate.
    CSharedPtr<CTexture> kept =
        device_->DeferTexture(dir_.Path("Rgb.png"), "Kept", 1, 0, gpu::Pool::Managed, 0, false);
    kept->ReleaseTexture();
    device_->SetTexture(0, kept);
    EXPECT_FALSE(kept->HasTexture());
    ASSERT_EQ(kept->Recreate(device_->GetDevice()), gpu::kOk);
    EXPECT_EQ(kept->GetWidth(), 6u);

    // A picture spoilt after the check: its first draw logs why, binds
    // nothing and is not tried again on every draw.
    CSharedPtr<CTexture> spoilt =
        device_->DeferTexture(dir_.Path("Grey.png"), "Spoilt", 1, 0, gpu::Pool::Managed, 0, false);
    std::filesystem::remove(dir_.Path("Grey.png"));
    log_.Clear();
    bindForTwoFrames(spoilt);
    EXPECT_FALSE(spoilt->HasTexture() || spoilt->Deferred());
    EXPECT_EQ(log_.Text(), " Unable to load texture Spoilt\n " + dir_.Path("Grey.png") +
                               ": cannot read the file\n");
}

// Spoils the compressed pixels of a PNG file, its chunks and header intact:
// its header is read as ever, its pixels no longer inflate.
void SpoilPixels(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(f), {}};
    const std::string text(bytes.begin(), bytes.end());
    const size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos) << path;
    ASSERT_LT(idat + 8, bytes.size()) << path;
    for (size_t i = idat + 4; i < idat + 8; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    f.seekp(0);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A picture checked at the start whose pixels cannot be made when a screen
// first shows it (damaged in a way only decoding finds, cut short or made
// smaller since): drawn over the frame, made at its bind or from levels
// staged on the worker pool, it leaves the pixels under it as they were,
// where a white box would show, and the log names the file that failed (the
// companion where it is that one) and why, once however many frames draw it.
TEST_F(TextureTest, APictureThatFailsAfterTheStartDrawsNothingAndIsToldOnce) {
    ASSERT_TRUE(MakeSoftDevice()) << "no video driver";
    gpu::FrameProbe* probe = gpu::ProbeOf(device_->GetDevice());
    ASSERT_NE(probe, nullptr);
    CSharedPtr<CVertexBuffer> vb;
    CSharedPtr<CIndexBuffer> ib;
    ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedBuffers(*device_, 64, 64, vb, ib));
    constexpr uint32_t kUnder = 0x204060u;
    // One frame: the back buffer cleared to kUnder, then the texture drawn
    // over all of it, modulated by white.
    auto drawOver = [&](const CSharedPtr<CTexture>& t) {
        device_->Pictures().BeginFrame();
        ASSERT_EQ(device_->BeginScene(), gpu::kOk);
        device_->Clear(0, nullptr, gpu::ClearFlag::Target, 0xFF000000u | kUnder, 1.0f, 0);
        for (uint32_t m : {gpu::Ts::World, gpu::Ts::View, gpu::Ts::Projection})
            device_->SetTransform(m, gpu::Matrix::Identity());
        device_->SetRenderState(gpu::Rs::ZEnable, 0);
        device_->SetRenderState(gpu::Rs::Lighting, 0);
        device_->SetRenderState(gpu::Rs::CullMode, gpu::Cull::None);
        device_->SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::Modulate);
        device_->SetTextureStageState(0, gpu::Tss::ColorArg1, gpu::Ta::Texture);
        device_->SetTextureStageState(0, gpu::Tss::ColorArg2, gpu::Ta::Diffuse);
        device_->SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Disable);
        device_->SetVertexShader(gpu::kFvfGame);
        device_->SetTexture(0, t);
        gpu::Vertex* v = nullptr;
        uint16_t* idx = nullptr;
        ASSERT_EQ(vb->Lock(4, &v, true), gpu::kOk);
        const float xs[4] = {-1.01f, 1.01f, 1.01f, -1.01f}, ys[4] = {1.01f, 1.01f, -1.01f, -1.01f};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            v[i] = gpu::Vertex{xs[i], ys[i], 0.5f, 0xFFFFFFFFu, us[i], vs[i], 0, 0};
        vb->Unlock();
        ASSERT_EQ(ib->Lock(6, &idx, true), gpu::kOk);
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            *idx++ = k;
        ib->Unlock();
        device_->SetStreamSource(vb);
        device_->SetIndices(ib, 0);
        device_->DrawIndexedPrimitive(gpu::Prim::TriangleList, 0, 4, 0, 2);
        ASSERT_EQ(device_->EndScene(), gpu::kOk);
    };
    enum class Spoil { PixelsBeforeTheStart, CutAfterTheStart, SmallerAfterTheStart };
    const struct {
        const char* name;
        Spoil spoil;
        bool colour; // the colour picture spoilt, else its companion
        const char* reason;
    } cases[] = {
        {"Damaged", Spoil::PixelsBeforeTheStart, false, "corrupt picture data"},
        {"DamagedColour", Spoil::PixelsBeforeTheStart, true, "corrupt picture data"},
        {"Cut", Spoil::CutAfterTheStart, false, "the file ends too early"},
        {"Small", Spoil::SmallerAfterTheStart, false, "smaller than its picture"},
    };
    std::vector<uint32_t> pixels;
    for (const bool staged : {false, true})
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (staged ? "Staged" : "");
            SCOPED_TRACE(name);
            const std::string colour = WritePicture(dir_, name + ".png", 8, 4, {255, 128, 192});
            const std::string companion = WritePicture(dir_, name + "_alpha.png", 8, 4, {144});
            const std::string failing = c.colour ? colour : companion;
            if (c.spoil == Spoil::PixelsBeforeTheStart)
                SpoilPixels(failing);
            CSharedPtr<CTexture> t = device_->DeferTexture(colour, name, 1, 0, gpu::Pool::Managed,
                                                           gpu::Fmt::A8R8G8B8, true);
            ASSERT_FALSE(t.IsNull()) << "its headers are whole: the start takes it";
            if (c.spoil == Spoil::CutAfterTheStart)
                std::filesystem::resize_file(failing, std::filesystem::file_size(failing) / 2);
            if (c.spoil == Spoil::SmallerAfterTheStart)
                WritePicture(dir_, name + "_alpha.png", 8, 3, {144});
            if (staged)
                device_->Pictures().StageAhead({t});
            log_.Clear();
            for (int frame = 0; frame < 3; ++frame) {
                if (frame == 1) {
                    WaitForThePool(); // its levels have come, or failed
                    // Gone once the worker read it: the reason told is the
                    // worker's, and no frame reads the file again.
                    std::filesystem::remove(failing);
                }
                drawOver(t);
                probe->ReadBackBuffer(pixels);
                ASSERT_EQ(pixels.size(), size_t{640} * 480);
                EXPECT_EQ(pixels[240 * 640 + 320] & 0xFFFFFFu, kUnder) << "frame " << frame;
            }
            EXPECT_TRUE(t->MakeFailed());
            EXPECT_EQ(log_.Text(),
                      " Unable to load texture " + name + "\n " + failing + ": " + c.reason + "\n");
            // Told once: loaded again (its screen opened again), even whole
            // again, at once or deferred to its first draw, made again, or
            // drawn again, it is not read, and nothing more is told.
            WritePicture(dir_, name + ".png", 8, 4, {255, 128, 192});
            WritePicture(dir_, name + "_alpha.png", 8, 4, {144});
            log_.Clear();
            EXPECT_TRUE(device_->LoadTextureWithAlpha(colour, name, false, 0, gpu::Pool::Managed)
                            .IsNull());
            EXPECT_TRUE(
                device_
                    ->DeferTexture(colour, name, 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, true)
                    .IsNull());
            EXPECT_TRUE(gpu::Failed(device_->Pictures().Remake(*t)));
            drawOver(t);
            WaitForThePool();
            drawOver(t);
            probe->ReadBackBuffer(pixels);
            EXPECT_EQ(pixels[240 * 640 + 320] & 0xFFFFFFu, kUnder) << "drawn again";
            EXPECT_EQ(log_.Text(), "");
        }
    // The texture drawn after them all is drawn: only the failed are left out.
    const std::string fine = WritePicture(dir_, "Fine.png", 8, 4, {255, 255, 255});
    WritePicture(dir_, "Fine_alpha.png", 8, 4, {255});
    CSharedPtr<CTexture> shown =
        device_->DeferTexture(fine, "Fine", 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, true);
    ASSERT_FALSE(shown.IsNull());
    // Drawn before its levels are made, with every worker of the pool busy
    // elsewhere (staged ahead, or not): the frame neither waits for them nor
    // decodes the picture itself, and shows nothing of it until they come.
    if (os::WorkerPool::Shared().Count() > 1) {
        CSharedPtr<CTexture> early =
            device_->DeferTexture(fine, "Early", 1, 0, gpu::Pool::Managed, gpu::Fmt::A8R8G8B8, true);
        // A frame that waited for the pool would wait the whole minute.
        testsupport::PoolHeld held(std::chrono::minutes(1));
        device_->Pictures().StageAhead({early});
        for (const CSharedPtr<CTexture>& t : {early, shown}) {
            SCOPED_TRACE(t->GetName());
            drawOver(t);
            probe->ReadBackBuffer(pixels);
            EXPECT_EQ(pixels[240 * 640 + 320] & 0xFFFFFFu, kUnder) << "drawn before it was made";
        }
        EXPECT_TRUE(held.Held()) << "a frame waited for the picture";
        held.Release();
    } else {
        drawOver(shown); // its levels asked for, made on the pool's own thread
    }
    WaitForThePool();
    drawOver(shown);
    probe->ReadBackBuffer(pixels);
    EXPECT_EQ(pixels[240 * 640 + 320] & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_FALSE(shown->MakeFailed());
}
