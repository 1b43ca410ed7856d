/*
 * Holds the handles that every stage backdrop shares and passes the ones the decorations need on
 * to its CStageElements. Texture work goes through the derived class's Slots list, so the same
 * calls load, stage, request or unload whatever a backdrop declares. Without a device, loading
 * returns false, staging does nothing and requesting returns an empty ticket.
 */
#include "backgrounds/StageBackdrop.h"

#include "audio/SoundBank.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/IndexBuffer.h"
#include "engine/QuadLayer.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"

CStageBackdrop::CStageBackdrop(const CStageSettings& settings) : Elements(settings) {}

CStageBackdrop::~CStageBackdrop() = default;

void CStageBackdrop::AttachDevice(CSharedPtr<CRenderDevice> device, CSharedPtr<CVertexBuffer> vb,
                                  CSharedPtr<CIndexBuffer> ib) {
    Device = device;
    VertexBuffer = vb;
    IndexBuffer = ib;
}

void CStageBackdrop::AttachShared(CSharedPtr<CSpriteLayer> layer,
                                  CSharedPtr<CParticleSystemsManager> particles,
                                  CSharedPtr<CQuadLayer> quads, CSharedPtr<CTexture> flare,
                                  CSharedPtr<CTexture> spark) {
    Layer = layer;
    Particles = particles;
    Quads = quads;
    FlareTexture = flare;
    SparkTexture = spark;
    // The elements get the same layer and flare and spark textures, since their sprites go on this
    // backdrop's layer.
    Elements.Attach(layer, flare, spark);
}

void CStageBackdrop::SetSoundBank(CSharedPtr<CSoundBank> bank) {
    SoundBank = bank;
    Elements.SetSoundBank(bank);
}

bool CStageBackdrop::LoadTextures(const std::string& folder) {
    const std::vector<backdrop::TextureSlot> slots = Slots();
    if (Device.IsNull() || slots.empty())
        return false;
    const bool ok = backdrop::LoadEach(*Device, folder, slots);
    // The first slot's texture goes to the elements even when a load failed, so the gems and rays
    // are cut from whatever that slot now holds.
    Elements.SetPicture(*slots.front().handle);
    return ok;
}

void CStageBackdrop::StageTextures(const std::string& folder) {
    if (!Device.IsNull())
        backdrop::StageEach(*Device, folder, Slots());
}

CPictureTicket CStageBackdrop::RequestPictures(const std::string& folder) {
    return Device.IsNull() ? CPictureTicket() : backdrop::RequestEach(*Device, folder, Slots());
}

bool CStageBackdrop::UnloadTextures() {
    backdrop::Unload(Device.Get(), Slots());
    Elements.SetPicture(CSharedPtr<CTexture>());
    return true;
}
