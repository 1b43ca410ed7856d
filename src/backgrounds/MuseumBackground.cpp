/*
 * Drives the museum backdrop: a still picture, a turning sprite of flare rays, dust quads scrolled
 * over the shared buffers and drawn through a mask, and the shared stage decorations of
 * CStageElements with one extra slot kept for a map. SetStage forwards the count to the elements,
 * and when that fills every gem slot, AddMap adds the map as an extra ray plus an unlit final
 * flare. Update ticks the ambient clock for the dust and rays. When the elements report the last
 * slot done, it starts the final flare, after which UpdateMap lights the map and unrolls it down
 * from its top edge.
 */
#include "backgrounds/MuseumBackground.h"

#include <algorithm>
#include <cstdio>

#include "audio/SoundBank.h"
#include "backgrounds/BackdropKit.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/DrawHelpers.h"
#include "engine/IndexBuffer.h"
#include "engine/IniHelpers.h"
#include "engine/QuadLayer.h"
#include "engine/Random.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"

using namespace backdrop;

namespace {

constexpr const char* kMuseumSection = "Museum";
constexpr const char* kMuseumPictureName = "BackgroundMuseum";
constexpr const char* kMuseumPictureFile = "Museum.jpg";
constexpr const char* kMuseumDustName = "MuseumDust";
constexpr const char* kDustMaskName = "MuseumDustMask";
constexpr const char* kMuseumFlareRaysName = "MuseumFlareRays";
constexpr int32_t kMapKey = -1;
// The map is the ray and flare after the last slot.
constexpr int32_t kMapSlot = CMuseumBackground::kMaxCount;

// ExtraSlots of 1 gives the elements one slot past kMaxCount, so States, Timers, Rays and Flares
// all reach index kMaxCount, which the map and its flare use.
CStageSettings MuseumSettings() {
    CStageSettings s;
    s.MaxCount = CMuseumBackground::kMaxCount;
    s.ExtraSlots = 1;
    return s;
}

} // namespace

CMuseumBackground::CMuseumBackground() : CStageBackdrop(MuseumSettings()) {}

CMuseumBackground::~CMuseumBackground() {
    ReleaseState();
    UnloadTextures();
}

void CMuseumBackground::LoadParams(const char* path) {
    const std::string file = path ? path : "";
    GetIniString(DustFile, file, kMuseumSection, "DustTexture", "MuseumDust.tga");
    GetIniString(DustMaskFile, file, kMuseumSection, "DustMaskTexture", "MuseumDustMask.tga");
    GetIniString(FlareRaysFile, file, kMuseumSection, "FlareRaysTexture", "MuseumFlareRays.tga");
    DustLayers = ReadCount(file, kMuseumSection, "DustLayersCount", "4", 0, kMaxDustLayers);
    DustSizeFactor = GetIniFloat(file, kMuseumSection, "DustSizeFactor", "4");
    DustField.LoadVelocities(file, kMuseumSection, DustLayers);
    float centre[2] = {0.0f, 0.0f};
    GetIniFloat2(centre, file, kMuseumSection, "FlareCenter", "291 213");
    FlareRaysX = CentredX(centre[0]);
    FlareRaysY = CentredY(centre[1]);
    GetIniFloat2(FlareRaysSize, file, kMuseumSection, "FlareRaysSize", "714 714");
    // The spin is radians per second from a full-turn period: the default of 12 gives 2π/12, about
    // 0.52.
    FlareRaysSpin = kTwoPi / ReadPeriod(file, kMuseumSection, "FlareRaysRotT", "12");
    FlareRaysColour = GetIniColour(file, kMuseumSection, "FlareRaysColor", "255 255 255 200");
    Elements.LoadParams(file, kMuseumSection);
    MapTime = ReadPeriod(file, kMuseumSection, "MapTime", "0.4");
    MapExpandTime = ReadPeriod(file, kMuseumSection, "MapExpandTime", "0.5");
    // UpdateMap keeps the map's slot busy until this longer of the fade and unroll times has
    // passed, so neither is cut short; with the defaults it is 0.5.
    MapEndTime = std::max(MapTime, MapExpandTime);
    MapBegin = std::clamp(GetIniFloat(file, kMuseumSection, "MapBegin", "0.4"), 0.0f, 1.0f);
}

void CMuseumBackground::SetupGeometry() {
    const size_t layers = DustField.Count();
    DustVertices.assign(4 * layers, gpu::Vertex{});
    DustIndices.assign(6 * layers, 0);
    DustField.Build(DustVertices.data(), DustIndices.data(), 0, DustSizeFactor, kDepth - 1.0f, 0u);
    // A zero-length Update sends the freshly built dust vertices through the same scroll step as
    // every frame before anything is drawn.
    Update(0.0f);
}

// The picture must stay first: LoadTextures hands the first slot's texture to the elements, which
// cut the gems and rays from it.
std::vector<TextureSlot> CMuseumBackground::Slots() {
    return {{kMuseumPictureName, kMuseumPictureFile, Loader::Plain, &Picture},
            {kMuseumDustName, DustFile, Loader::WithAlphaOneBit, &Dust},
            {kDustMaskName, DustMaskFile, Loader::AnyFormat, &DustMask},
            {kMuseumFlareRaysName, FlareRaysFile, Loader::WithAlpha, &FlareRays}};
}

void CMuseumBackground::Start() {
    FlareRaysSprite = MakeFlareRays(FlareRaysX, FlareRaysY, FlareRaysSize, FlareRaysColour,
                                    FlareRaysSpin, FlareRays);
    Show(Layer, FlareRaysSprite);
    PictureSprite = MakePicture(Picture, 0, CSpriteQuad::BlendNormal);
    Show(Layer, PictureSprite);
    Elements.Start();
}

void CMuseumBackground::ReleaseState() {
    if (Layer.IsNull())
        return;
    Hide(Layer, PictureSprite);
    Hide(Layer, FlareRaysSprite);
    Elements.Release();
}

void CMuseumBackground::SetStage(int32_t count, int32_t flag) {
    const CStageElements::Change change = Elements.SetStage(count, flag);
    // The map comes only on the call that adds gems and fills the count; AddMap itself ignores
    // repeat calls.
    if (change.Added && change.ReachedMax)
        AddMap();
    Elements.CelebrateIfWon(change);
}

void CMuseumBackground::AddMap() {
    const size_t k = static_cast<size_t>(kMapSlot);
    // Sizes of exactly k mean every gem slot is filled and neither the map ray nor the final flare
    // exists yet.
    if (Elements.RaySprites.size() != k || Elements.FlareSprites.size() != k)
        return;
    CSharedPtr<CSpriteQuad> map = Elements.MakeRay(k);
    map->Key = kMapKey;
    // The map fades in over MapTime instead of the rays' time; SetStage puts the ray speed back if
    // the count later drops.
    map->FadeSpeed = 1.0f / MapTime;
    Elements.RaySprites.push_back(map);
    SetMapShown(MapBegin);
    Show(Layer, map);
    // The map's flare waits, unlit, until the map starts.
    Elements.AddFinalFlare();
}

void CMuseumBackground::SetMapShown(float fraction) {
    const size_t k = static_cast<size_t>(kMapSlot);
    if (Elements.RaySprites.size() <= k)
        return;
    CSpriteQuad& map = *Elements.RaySprites[k];
    const CStageElements::Rect& r = Elements.Rays[k];
    // The texture is cut to the same fraction as the quad so nothing stretches: with V0 0.2, V1
    // 0.6 and fraction 0.5, v is 0.4 and the lower corners sit at 0.5 − 0.5 = 0.
    const float v = r.V0 + (r.V1 - r.V0) * fraction;
    const CTexCoord frame[4] = {{r.U0, r.V0}, {r.U1, r.V0}, {r.U1, v}, {r.U0, v}};
    map.SetFrameCorners(0, frame);
    // The map hangs from its top edge.
    const CTexCoord corners[4] = {
        {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f - fraction}, {-0.5f, 0.5f - fraction}};
    map.SetCorners(corners);
}

void CMuseumBackground::UpdateMap(float dt) {
    // AddFinalFlare leaves this slot idle, so the map stays still until StartFinal sets it to
    // flare-growing.
    int32_t& state = Elements.SlotStateAt(kMapSlot);
    float& timer = Elements.SlotTimerAt(kMapSlot);
    const size_t k = static_cast<size_t>(kMapSlot);
    if (state == CStageElements::kIdle || Elements.RaySprites.size() <= k)
        return;
    timer += dt;
    const float start = Elements.NewFlareTime;
    if (state == CStageElements::kFlareGrowing) {
        if (timer >= start) {
            state = CStageElements::kGemLit;
            Elements.RaySprites[k]->FadeTo(1.0f);
        }
        return;
    }
    // p runs from 0 to 1 over MapExpandTime once the flare time has passed: with MapBegin 0.4, p
    // 0.5 shows 0.4 + 0.6 × 0.5 = 0.7 of the map.
    const float p = std::min(1.0f, (timer - start) / MapExpandTime);
    SetMapShown(MapBegin + (1.0f - MapBegin) * p);
    if (timer >= start + MapEndTime)
        state = CStageElements::kIdle;
}

void CMuseumBackground::Update(float dt) {
    const float ambient = Ambient.Tick(dt);
    DustField.Scroll(DustVertices.data(), ambient);
    TurnFlareRays(FlareRaysSprite, ambient);
    // True once the last gem slot goes idle, which starts the final flare with the museum sound;
    // UpdateMap then carries the slot on.
    if (Elements.Update(dt))
        Elements.StartFinal(ESound::Museum);
    UpdateMap(dt);
}

int32_t CMuseumBackground::Render() {
    if (!Layer.IsNull()) {
        Layer->Prepare();
        Layer->Draw(kPassFront);
    }
    return RenderBody();
}

int32_t CMuseumBackground::RenderBody() {
    // Without its pictures (or with no layers) the dust is simply not drawn.
    if (DustVertices.empty() || Device.IsNull() || VertexBuffer.IsNull() || IndexBuffer.IsNull() ||
        Dust.IsNull() || DustMask.IsNull())
        return 0;
    uint32_t firstVertex = 0, firstIndex = 0;
    const gpu::Result r =
        Upload(*VertexBuffer, *IndexBuffer, DustVertices, DustIndices, &firstVertex, &firstIndex);
    // A failed upload is passed back as the render result, while a drawn or skipped frame returns
    // 0.
    if (gpu::Failed(r))
        return r;
    CRenderDevice& d = *Device;
    const uint32_t depthWrite = SetMaskedStates(d);
    // Wrap addressing lets the scrolled texture coordinates leave 0..1 and still tile.
    d.SetTextureStageState(0, gpu::Tss::AddressU, gpu::Tadr::Wrap);
    d.SetTextureStageState(0, gpu::Tss::AddressV, gpu::Tadr::Wrap);
    d.SetTexture(0, Dust);
    d.SetTexture(1, DustMask);
    const uint32_t layers = static_cast<uint32_t>(DustField.Count());
    // Two triangles per dust quad: 4 layers draw 16 vertices as 8 triangles.
    d.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex, 4 * layers, firstIndex,
                           2 * layers);
    RestoreMaskedStates(d, depthWrite);
    d.SetTexture(1, CSharedPtr<CTexture>());
    return 0;
}
