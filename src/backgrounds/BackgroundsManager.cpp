/*
 * Keeps the six backdrops as members and reaches each one by id through Visit, whose generic
 * lambdas compile once per backdrop type. The setup calls fan out to all six, while SetBackground,
 * SetStage, Update and RenderCurrent act only on the backdrop at CurrentId. A switch asks for the
 * new pictures, unloads and releases the old backdrop, then loads and starts the new one.
 * StageResult and FailureTold hold the last stage count and which load failures were already
 * logged.
 */
#include "backgrounds/BackgroundsManager.h"

#include <utility>

#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"

namespace {

// Indexed by id: slot 0 is kNone's empty name, so kNames[6] is "MainMenu"; every read is behind
// Name's range check or inside Visit, which runs only for 1..6.
const char* const kNames[] = {"", "Museum", "Jungle", "Valley", "Door", "Treasury", "MainMenu"};

} // namespace

CBackgroundsManager::CBackgroundsManager() = default;

// The backdrops go in reverse order by declaration; each releases its own
// sprites and pictures.
CBackgroundsManager::~CBackgroundsManager() = default;

// Each case hands f a member of a different type, so calls such as b.Render() resolve per backdrop
// and if constexpr checks in the lambda can drop calls a type lacks.
template <class F> bool CBackgroundsManager::Visit(int32_t id, F&& f) {
    switch (id) {
    case kMuseum:
        f(MuseumBackdrop);
        return true;
    case kJungle:
        f(JungleBackdrop);
        return true;
    case kValley:
        f(ValleyBackdrop);
        return true;
    case kDoor:
        f(DoorBackdrop);
        return true;
    case kTreasury:
        f(TreasuryBackdrop);
        return true;
    case kMainMenu:
        f(MainMenuBackdrop);
        return true;
    default:
        return false;
    }
}

void CBackgroundsManager::AttachDevice(CSharedPtr<CRenderDevice> device,
                                       CSharedPtr<CVertexBuffer> vb, CSharedPtr<CIndexBuffer> ib) {
    Device = device;
    VertexBuffer = vb;
    IndexBuffer = ib;
    MuseumBackdrop.AttachDevice(device, vb, ib);
    JungleBackdrop.AttachDevice(device, vb, ib);
    ValleyBackdrop.AttachDevice(device, vb, ib);
    DoorBackdrop.AttachDevice(device, vb, ib);
    TreasuryBackdrop.AttachDevice(device, vb, ib);
    MainMenuBackdrop.AttachDevice(device, vb, ib);
}

void CBackgroundsManager::AttachShared(CSharedPtr<CSpriteLayer> layer,
                                       CSharedPtr<CParticleSystemsManager> particles,
                                       CSharedPtr<CQuadLayer> quads, CSharedPtr<CTexture> flare,
                                       CSharedPtr<CTexture> flash, CSharedPtr<CTexture> smallSand,
                                       CSharedPtr<CTexture> cloud, CSharedPtr<CTexture> spark,
                                       CSharedPtr<CTexture> halo,
                                       CSharedPtr<CSpriteLayer> frontLayer) {
    Layer = layer;
    Particles = particles;
    Quads = quads;
    FlareTexture = flare;
    FlashTexture = flash;
    MuseumBackdrop.AttachShared(layer, particles, quads, flare, spark);
    JungleBackdrop.AttachShared(layer, particles, quads, flare, flash, spark);
    ValleyBackdrop.AttachShared(layer, particles, quads, flare, spark);
    DoorBackdrop.AttachShared(layer, particles, quads, flare, smallSand, cloud, spark);
    TreasuryBackdrop.AttachShared(layer, particles, quads, flare, spark, halo);
    MainMenuBackdrop.AttachShared(layer, particles, quads, frontLayer);
}

void CBackgroundsManager::LoadParams(const char* path) {
    MuseumBackdrop.LoadParams(path);
    JungleBackdrop.LoadParams(path);
    ValleyBackdrop.LoadParams(path);
    DoorBackdrop.LoadParams(path);
    TreasuryBackdrop.LoadParams(path);
    MainMenuBackdrop.LoadParams(path);
}

void CBackgroundsManager::Init(std::string gfxFolder) {
    GfxFolder = std::move(gfxFolder);
    MuseumBackdrop.SetupGeometry();
    JungleBackdrop.SetupGeometry();
    // Only the Jungle takes a mask file, read from the folder just stored in GfxFolder.
    JungleBackdrop.LoadFlashMask(GfxFolder + CJungleBackground::kMaskFile);
    ValleyBackdrop.SetupGeometry();
    DoorBackdrop.SetupGeometry();
    TreasuryBackdrop.SetupGeometry();
    MainMenuBackdrop.SetupGeometry();
}

void CBackgroundsManager::SetSoundBank(CSharedPtr<CSoundBank> bank) {
    MuseumBackdrop.SetSoundBank(bank);
    JungleBackdrop.SetSoundBank(bank);
    ValleyBackdrop.SetSoundBank(bank);
    DoorBackdrop.SetSoundBank(bank);
    TreasuryBackdrop.SetSoundBank(bank);
    MainMenuBackdrop.SetSoundBank(bank);
}

const char* CBackgroundsManager::Name(int32_t id) {
    // Same range as Visit: 0 or 7 give the empty name rather than a read outside kNames.
    return id >= kMuseum && id <= kMainMenu ? kNames[id] : "";
}

void CBackgroundsManager::SetBackground(int32_t id) {
    // The backdrop already on show is not reloaded and keeps its running state.
    if (id == CurrentId)
        return;
    // Those of its pictures not made yet (late) are asked for again, so that
    // they come on the worker pool, never made on this thread.
    RequestPictures(id);
    // Kept before CurrentId changes; on the first switch it is kNone, so nothing is unloaded.
    const int32_t old = CurrentId;
    Visit(old, [&](auto& b) {
        if (!b.UnloadTextures())
            LogObject(std::string("Error unloading background textures for ") + kNames[old] +
                      "!\n");
        b.ReleaseState();
    });
    CurrentId = id;
    StageResult = 0;
    Visit(id, [&](auto& b) {
        // Start runs even when loading failed; the log line comes once per id: for the Door (4)
        // the bit is 1u << 4, 0x10, set on its first failure.
        if (!b.LoadTextures(GfxFolder) && !(FailureTold & (1u << id))) {
            FailureTold |= 1u << id;
            LogObject(std::string("Error loading background textures for ") + kNames[id] + "!\n");
        }
        b.Start();
    });
}

CPictureTicket CBackgroundsManager::RequestPictures(int32_t id) {
    CPictureTicket pictures;
    // Empty for the current id, and for kNone or unknown ids, where Visit runs nothing.
    if (id != CurrentId)
        Visit(id, [&](auto& b) { pictures = b.RequestPictures(GfxFolder); });
    return pictures;
}

void CBackgroundsManager::StageBackground(int32_t id) {
    if (id == CurrentId)
        return;
    Visit(id, [&](auto& b) {
        // Checked at compile time per backdrop type: one without StageTextures does nothing.
        if constexpr (requires { b.StageTextures(GfxFolder); })
            b.StageTextures(GfxFolder);
    });
}

void CBackgroundsManager::SetStage(int32_t count, int32_t flag) {
    // Stays the given count when no backdrop is on show, since Visit then runs nothing.
    StageResult = count;
    Visit(CurrentId, [&](auto& b) {
        if constexpr (requires { b.GetStageCount(); }) {
            b.SetStage(count, flag);
            StageResult = b.GetStageCount();
        } else {
            StageResult = 0; // the main menu shows no progress
        }
    });
}

void CBackgroundsManager::Update(float dt) {
    // The shared sprite layer advances once a frame, before the current backdrop's own update.
    if (!Layer.IsNull())
        Layer->Update(dt, 0);
    Visit(CurrentId, [&](auto& b) { b.Update(dt); });
}

int32_t CBackgroundsManager::RenderCurrent() {
    // Disabled, nothing is drawn and the result is 0, the same as a frame without error.
    if (!Enabled)
        return 0;
    int32_t r = 0;
    Visit(CurrentId, [&](auto& b) { r = b.Render(); });
    return r;
}
