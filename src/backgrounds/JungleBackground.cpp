/*
 * Runs the jungle stage backdrop: it reads the fog, flare-ray and firefly-flash settings from the
 * "Jungle" section of an ini file, builds one scrolling fog quad, and draws it between the sprite
 * layer's behind and front passes. LoadParams must come before SetupGeometry, because
 * SetupGeometry builds the quad from FogRect and FogExtent and then calls Update(0) to write the
 * current scroll offset into it. Slots names the four textures to load. Start shows the picture
 * and flare-ray sprites. Each frame, Update scrolls the fog, turns the rays, moves and spawns
 * flashes and advances the stage elements, and Render draws.
 */
#include "backgrounds/JungleBackground.h"

#include "audio/SoundBank.h"
#include "backgrounds/BackdropKit.h"
#include "engine/IniHelpers.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"

using namespace backdrop;

namespace {

constexpr const char* kJungleSection = "Jungle";
// These names are the texture slot names used by Slots; only the picture's file is fixed, and the
// other three files come from the ini.
constexpr const char* kJunglePictureName = "BackgroundJungle";
constexpr const char* kJunglePictureFile = "Jungle.jpg";
constexpr const char* kFogName = "JungleFog";
constexpr const char* kFogMaskName = "JungleMask";
constexpr const char* kJungleFlareRaysName = "JungleFlareRays";

// Settings handed to the base constructor; MaxCount and the pass used for gems come from this
// class.
CStageSettings JungleSettings() {
    CStageSettings s;
    s.MaxCount = CJungleBackground::kMaxCount;
    s.ExtraSlots = 1;
    s.GemPass = kPassBehind; // the gems lie under the fog
    s.FlareKey = -2;
    s.SpinTimesPi = false;
    return s;
}

} // namespace

CJungleBackground::CJungleBackground() : CStageBackdrop(JungleSettings()) {}

// Sprites are taken off the layer before the textures they use are unloaded.
CJungleBackground::~CJungleBackground() {
    ReleaseState();
    UnloadTextures();
}

// The flash texture stays here, because the base AttachShared receives flare and spark but not
// flash.
void CJungleBackground::AttachShared(CSharedPtr<CSpriteLayer> layer,
                                     CSharedPtr<CParticleSystemsManager> particles,
                                     CSharedPtr<CQuadLayer> quads, CSharedPtr<CTexture> flare,
                                     CSharedPtr<CTexture> flash, CSharedPtr<CTexture> spark) {
    CStageBackdrop::AttachShared(layer, particles, quads, flare, spark);
    FlashTexture = flash;
}

// A null path becomes an empty file name, so every key keeps the default given beside it.
void CJungleBackground::LoadParams(const char* path) {
    const std::string file = path ? path : "";
    GetIniString(FogFile, file, kJungleSection, "FogTexture", "JungleFog.jpg");
    GetIniString(MaskFile, file, kJungleSection, "MaskTexture", "JungleMask.tga");
    GetIniString(FlareRaysFile, file, kJungleSection, "FlareRaysTexture", "JungleFlareRays.tga");
    float r[4] = {0, 0, 0, 0};
    // Read as x y w h; only x and y pass through CentredX/CentredY, while width and height stay in
    // pixels.
    GetIniFloat4(r, file, kJungleSection, "Fog", "192 242 740 332");
    FogRect[0] = CentredX(r[0]);
    FogRect[1] = CentredY(r[1]);
    FogRect[2] = r[2];
    FogRect[3] = r[3];
    // The quad spans this much of the fog texture in u0/v0, for example 2.890625 widths across and
    // 1 down; Wrap addressing in RenderBody repeats the texture.
    GetIniFloat2(FogExtent, file, kJungleSection, "FogTSize", "2.890625 1");
    GetIniFloat2(FogVelocity, file, kJungleSection, "FogTVector", "0.01 0");
    float centre[2] = {0, 0};
    GetIniFloat2(centre, file, kJungleSection, "FlareCenter", "302 81");
    FlareRaysX = CentredX(centre[0]);
    FlareRaysY = CentredY(centre[1]);
    GetIniFloat2(FlareRaysSize, file, kJungleSection, "FlareRaysSize", "714 714");
    FlareRaysSpin = ReadSpin(file, kJungleSection, "FlareRaysRotT", "-61");

    float area[4] = {0, 0, 0, 0}, basis[4] = {0, 0, 0, 0};
    GetIniFloat4(area, file, kJungleSection, "FlashArea", "288 412 412 164");
    FlashLeft = CentredX(area[0]);
    FlashTop = CentredY(area[1]);
    FlashWidth = area[2];
    FlashHeight = area[3];
    GetIniFloat4(basis, file, kJungleSection, "FlashBasis", "412 -72 0 -92");
    // Screen y turned upwards.
    FlashBasis[0] = basis[0];
    FlashBasis[1] = -basis[1];
    FlashBasis[2] = basis[2];
    FlashBasis[3] = -basis[3];
    FlashT = ReadPeriod(file, kJungleSection, "FlashT", "0.1");
    FlashLife = ReadPeriod(file, kJungleSection, "FlashLifeTime", "0.5");
    FlashColour = GetIniColour(file, kJungleSection, "FlashColor", "255 240 200 255");
    // The colour's top byte is alpha; it is scaled from 0..255 to 0..1, so 255 gives 1.0.
    FlashAlpha = static_cast<float>(FlashColour >> 24) / 255.0f;
    FlashSize = GetIniFloat(file, kJungleSection, "FlashSize", "4");
    FlashCentreX = CentredX(GetIniFloat(file, kJungleSection, "FlashCenter", "420"));
    FlashMinSpeed = GetIniFloat(file, kJungleSection, "FlashMinSpeed", "10");
    FlashMaxSpeed = GetIniFloat(file, kJungleSection, "FlashMaxSpeed", "40");
    Elements.LoadParams(file, kJungleSection);
}

// The bottom is top minus height because y runs upwards. The first uv pair spans FogExtent and
// scrolls, while the second pair always runs 0..1 so the mask covers the quad exactly once.
// Update(0) then overwrites u0/v0 with the current FogOffset.
void CJungleBackground::SetupGeometry() {
    const float left = FogRect[0] + kOffsetX, top = FogRect[1] + kOffsetY;
    const float right = left + FogRect[2], bottom = top - FogRect[3];
    const float z = kDepth - 1.0f;
    const float su = FogExtent[0], sv = FogExtent[1];
    FogVertices = {{left, top, z, 0u, 0.0f, 0.0f, 0.0f, 0.0f},
                   {right, top, z, 0u, su, 0.0f, 1.0f, 0.0f},
                   {right, bottom, z, 0u, su, sv, 1.0f, 1.0f},
                   {left, bottom, z, 0u, 0.0f, sv, 0.0f, 1.0f}};
    // Two triangles, 0-1-2 and 0-2-3, cover the quad.
    FogIndices = {0, 1, 2, 0, 2, 3};
    Update(0.0f);
}

// Each entry pairs a slot name and file with a loader kind and the member that receives the
// texture.
std::vector<TextureSlot> CJungleBackground::Slots() {
    return {{kJunglePictureName, kJunglePictureFile, Loader::Plain, &Picture},
            {kFogName, FogFile, Loader::Plain, &Fog},
            {kFogMaskName, MaskFile, Loader::AnyFormat, &FogMask},
            {kJungleFlareRaysName, FlareRaysFile, Loader::WithAlpha, &FlareRays}};
}

// The flash timer restarts, and the flare-ray sprite is made and shown before the picture sprite.
void CJungleBackground::Start() {
    FlashTimer = 0.0f;
    FlareRaysSprite =
        MakeFlareRays(FlareRaysX, FlareRaysY, FlareRaysSize, 0xFFFFFFFFu, FlareRaysSpin, FlareRays);
    Show(Layer, FlareRaysSprite);
    PictureSprite = MakePicture(Picture, 0, CSpriteQuad::BlendNormal);
    Show(Layer, PictureSprite);
    // Fireflies already handed to the quad layer die out there.
    Flashes.clear();
    FlashVelocity.clear();
    Elements.Start();
}

// The flash lists are cleared even without a layer; the sprites and elements are released only
// when a layer exists.
void CJungleBackground::ReleaseState() {
    Flashes.clear();
    FlashVelocity.clear();
    if (Layer.IsNull())
        return;
    Hide(Layer, PictureSprite);
    Hide(Layer, FlareRaysSprite);
    Elements.Release();
}

// The final flare is added only when this stage change both added an element and reached the
// maximum.
void CJungleBackground::SetStage(int32_t count, int32_t flag) {
    const CStageElements::Change change = Elements.SetStage(count, flag);
    if (change.Added && change.ReachedMax)
        Elements.AddFinalFlare();
    Elements.CelebrateIfWon(change);
}

// Ambient.Tick gives the stepped time that the fog and rays use; flashes and elements use the raw
// dt.
void CJungleBackground::Update(float dt) {
    const float ambient = Ambient.Tick(dt);
    TurnFlareRays(FlareRaysSprite, ambient);
    for (int c = 0; c < 2; ++c) {
        // Each offset wraps back into [0,1): 0.995 + 0.01 gives 1.005, which becomes 0.005, and
        // -0.003 becomes 0.997. One correction is enough only while a step stays under a whole
        // unit.
        FogOffset[c] += FogVelocity[c] * ambient;
        if (FogOffset[c] >= 1.0f)
            FogOffset[c] -= 1.0f;
        if (FogOffset[c] < 0.0f)
            FogOffset[c] += 1.0f;
    }
    // FogVertices is empty until SetupGeometry runs, so this guard lets Update(0) run safely
    // before then.
    if (FogVertices.size() == 4) {
        const float u = FogOffset[0], v = FogOffset[1];
        const float su = FogExtent[0], sv = FogExtent[1];
        // The corners keep the quad's texture extent and shift it by the offset, matching the
        // layout built in SetupGeometry.
        const float corners[4][2] = {{u, v}, {u + su, v}, {u + su, v + sv}, {u, v + sv}};
        for (size_t i = 0; i < 4; ++i) {
            FogVertices[i].u0 = corners[i][0];
            FogVertices[i].v0 = corners[i][1];
        }
    }
    // Existing flashes move before new ones are spawned, so a new flash does not move in the frame
    // it appears.
    MoveFlashes(dt);
    SpawnFlashes(dt);
    // When Elements.Update returns true, the final sequence starts with the flare sound.
    if (Elements.Update(dt))
        Elements.StartFinal(ESound::Flare);
}

// The fog is drawn after the behind pass and before the front pass; the result of RenderBody is
// returned either way.
int32_t CJungleBackground::Render() {
    const bool layer = !Layer.IsNull();
    if (layer) {
        Layer->Prepare();
        Layer->Draw(kPassBehind);
    }
    const int32_t r = RenderBody();
    if (layer)
        Layer->Draw(kPassFront);
    return r;
}

int32_t CJungleBackground::RenderBody() {
    // Without its pictures the fog is simply not drawn.
    if (FogVertices.empty() || Device.IsNull() || VertexBuffer.IsNull() || IndexBuffer.IsNull() ||
        Fog.IsNull() || FogMask.IsNull())
        return 0;
    // Upload reports where the fog data landed in the shared buffers, and the draw call below uses
    // those offsets.
    uint32_t firstVertex = 0, firstIndex = 0;
    const gpu::Result r =
        Upload(*VertexBuffer, *IndexBuffer, FogVertices, FogIndices, &firstVertex, &firstIndex);
    if (gpu::Failed(r))
        return r;
    CRenderDevice& d = *Device;
    // SetMaskedStates returns the previous depth-write state, which RestoreMaskedStates puts back
    // after the draw.
    const uint32_t depthWrite = SetMaskedStates(d);
    d.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::One); // the fog lightens the picture
    // Wrap addressing lets u0 run past 1, both from FogExtent and from the scroll offset.
    d.SetTextureStageState(0, gpu::Tss::AddressU, gpu::Tadr::Wrap);
    d.SetTextureStageState(0, gpu::Tss::AddressV, gpu::Tadr::Wrap);
    d.SetTexture(0, Fog);
    d.SetTexture(1, FogMask);
    // The primitive count is the index count divided by three, which is 2 for this quad.
    d.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex,
                           static_cast<uint32_t>(FogVertices.size()), firstIndex,
                           static_cast<uint32_t>(FogIndices.size() / 3));
    RestoreMaskedStates(d, depthWrite);
    // Stage 1 is unbound so the mask does not carry over into later draws.
    d.SetTexture(1, CSharedPtr<CTexture>());
    return 0;
}
