/*
 * Builds and animates a treasure-room backdrop: dust layers, two swaying sun-ray sheets, an
 * ornament, the chest and the room picture. LoadParams reads the tuning from the "Treasury" ini
 * section. SetupGeometry fills one vertex and index array: 4 vertices and 6 indices for each dust
 * layer, then 8 vertices and 12 indices for the two sun-ray sheets. Update rewrites the sheets'
 * texture coordinates in that array and advances the stage elements and the chest. RenderBody
 * uploads the array and draws both parts with the mask in texture stage 1. SetupGeometry, Update
 * and RenderBody all assume this same layout.
 */
#include "backgrounds/TreasuryBackground.h"

#include <cmath>
#include <cstdio>

#include "audio/SoundBank.h"
#include "backgrounds/BackdropKit.h"
#include "engine/DrawHelpers.h"
#include "engine/IniHelpers.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"

using namespace backdrop;

namespace {

// Names and files of the pictures listed by Slots; the dust, mask and elements files come from the
// ini instead.
constexpr const char* kTreasurySection = "Treasury";
constexpr const char* kTreasuryPictureName = "BackgroundTreasury";
constexpr const char* kTreasuryPictureFile = "Treasury.jpg";
constexpr const char* kTreasuryDustName = "TreasuryDust";
constexpr const char* kTreasuryMaskName = "TreasuryMask";
constexpr const char* kSheetName = "TreasuryElements";
constexpr const char* kSunRaysName = "TreasuryRays";
constexpr const char* kSunRaysFile = "TreasuryRays.jpg";
// The elements sheet is 512 x 512 texels.
constexpr float kSheetTexels = 512.0f;
// The dust and the sun rays lie just in front of the chest and the picture.
constexpr float kDustDepth = kDepth - 10.0f;
// The ornament along the top edge, drawn over the dust and the sun rays.
constexpr float kOrnament[4] = {-34.5f, 268.5f, 482.0f, 232.0f};
// Holds x, y, width and height in order. The ornament sits one depth unit nearer than the dust and
// sun rays, and its frame covers the sheet from its top-left corner: 482/512 across and 232/512
// down.
constexpr float kOrnamentDepth = kDepth - 11.0f;
constexpr int32_t kOrnamentKey = -11;
// A chest is cut in at least 2 rows and 1 column, and at most so many that
// the burst stays a burst (both passes together).
constexpr int32_t kMaxCrack = 32;

// The stage keeps one slot beyond kMaxCount and draws its gems in the behind pass.
CStageSettings TreasurySettings() {
    CStageSettings s;
    s.MaxCount = CTreasuryBackground::kMaxCount;
    s.ExtraSlots = 1;
    s.GemPass = kPassBehind;
    return s;
}

} // namespace

// Reserving the sprite and shard lists up front keeps them from growing while the chest is
// animated.
CTreasuryBackground::CTreasuryBackground() : CStageBackdrop(TreasurySettings()) {
    ChestRays.reserve(32);
    Shards.reserve(64);
    ShardVelocity.reserve(128);
    ShardAccel.reserve(64);
    GlowWorms.reserve(20);
    GlowWormRecord.reserve(60);
}

// Sprites are taken off the layer before the textures they use are unloaded.
CTreasuryBackground::~CTreasuryBackground() {
    ReleaseState();
    UnloadTextures();
}

// The base keeps the five shared resources; only the halo texture is kept here.
void CTreasuryBackground::AttachShared(CSharedPtr<CSpriteLayer> layer,
                                       CSharedPtr<CParticleSystemsManager> particles,
                                       CSharedPtr<CQuadLayer> quads, CSharedPtr<CTexture> flare,
                                       CSharedPtr<CTexture> spark, CSharedPtr<CTexture> halo) {
    CStageBackdrop::AttachShared(layer, particles, quads, flare, spark);
    HaloTexture = halo;
}

// A null path is read as an empty file name, so every key falls back to its default. Only the
// value 1 turns DustAdd and WhiteDust on.
void CTreasuryBackground::LoadParams(const char* path) {
    const std::string file = path ? path : "";
    const char* s = kTreasurySection;
    GetIniString(DustFile, file, s, "DustTexture", "TreasuryDust.tga");
    GetIniString(MaskFile, file, s, "MaskTexture", "TreasuryMask.tga");
    GetIniString(ElementsFile, file, s, "ElementsTexture", "TreasuryElements.tga");
    DustLayers = ReadCount(file, s, "DustLayersCount", "4", 0, kMaxDustLayers);
    DustSizeFactor = GetIniFloat(file, s, "DustSizeFactor", "4");
    DustAdd = GetIniInt(file, s, "DustAdd", "1") == 1;
    WhiteDust = GetIniInt(file, s, "WhiteDust", "1") == 1;
    const char* forms[4][2] = {{"SunRaysTForm0", "-0.25 0.1"},
                               {"SunRaysTForm1", "1 0.1"},
                               {"SunRaysTForm2", "1.25 1.1"},
                               {"SunRaysTForm3", "0 1.1"}};
    // The four corners of each sun-ray sheet in texture space, in the order Update writes them to
    // the sheet's vertices.
    for (int k = 0; k < 4; ++k)
        GetIniFloat2(SunRaysTForm[k], file, s, forms[k][0], forms[k][1]);
    GetIniFloat2(SunRaysTVec1, file, s, "SunRaysTVec1", "0.25 0");
    GetIniFloat2(SunRaysTVec2, file, s, "SunRaysTVec2", "0 0");
    SunRaysW = GetIniFloat(file, s, "SunRaysW", "0.5");
    DustField.LoadVelocities(file, s, DustLayers);
    ChestRaysColour = GetIniColour(file, s, "ChestRaysColor", "255 255 80 255");
    GetIniFloat2(ChestRaysCentre, file, s, "ChestRaysCenter", "480 434");
    // The ini centres are screen positions; they are turned into centred coordinates once, here.
    ChestRaysCentre[0] = CentredX(ChestRaysCentre[0]);
    ChestRaysCentre[1] = CentredY(ChestRaysCentre[1]);
    ChestRaysR = GetIniFloat(file, s, "ChestRaysR", "120");
    GetIniFloat2(ChestRaysSize, file, s, "ChestRaysSize", "256 16");
    ChestRaysTime = GetIniFloat(file, s, "ChestRaysTime", "2");
    ChestRaysT = ReadPeriod(file, s, "ChestRaysT", "0.2");
    ChestFadeTime = ReadPeriod(file, s, "ChestFadeTime", "0.1");
    GetIniFloat4(ChestForm, file, s, "ChestForm", "329 302 302 264");
    ChestForm[0] = CentredX(ChestForm[0]);
    ChestForm[1] = CentredY(ChestForm[1]);
    GetIniFloat4(ChestTForm, file, s, "ChestTForm", "0 232 302 496");
    // Texel coordinates become 0..1 fractions of the 512-texel sheet, so the default 232 becomes
    // 0.453.
    for (float& t : ChestTForm)
        t /= kSheetTexels;
    // The shards' acceleration is spread over the rows between the first and
    // the last, and the cells divide the chest: too few rows or columns (or
    // too many) would divide by zero or flood the layer.
    std::string crack;
    GetIniString(crack, file, s, "ChestCrack", "8 8");
    int32_t cols = 0, rows = 0;
    // "8 8" gives 8 columns and 8 rows. "40 8", "8 1" or a single number fails the test, and the
    // chest falls back to 8 by 8.
    if (std::sscanf(crack.c_str(), "%d %d", &cols, &rows) == 2 && cols >= 1 && cols <= kMaxCrack &&
        rows >= 2 && rows <= kMaxCrack) {
        ChestCrack[0] = cols;
        ChestCrack[1] = rows;
    } else {
        WarnDefault(file, s, "ChestCrack", crack, "needs 1 to 32 columns and 2 to 32 rows", "8 8");
        ChestCrack[0] = ChestCrack[1] = 8;
    }
    // The ini gives the spin acceleration in multiples of pi, so 0.1 becomes 0.1 pi radians.
    ChestRotAccel = GetIniFloat(file, s, "ChestRotAccel", "0.1") * kPi;
    GetIniFloat2(ChestAccelArea, file, s, "ChestAccelArea", "100 20");
    ChestFlashColour = GetIniColour(file, s, "ChestFlashColor", "255 255 160 255");
    GlowWormsColour = GetIniColour(file, s, "ChestGlowWormsColor", "0 0 0 0");
    GlowWormsSize = GetIniFloat(file, s, "ChestGlowWormsSize", "32");
    GlowWormsSpeed = GetIniFloat(file, s, "ChestGlowWormsSpeed", "300");
    GlowWormsW = GetIniFloat(file, s, "ChestGlowWormsW", "3");
    GlowWormsT = ReadPeriod(file, s, "ChestGlowWormsT", "0.2");
    Elements.LoadParams(file, s);
}

// With 4 dust layers the array holds 16 + 8 = 24 vertices and 6 * 6 = 36 indices. Each sheet
// vertex is white.
void CTreasuryBackground::SetupGeometry() {
    const size_t n = DustField.Count();
    Vertices.assign(4 * n + 8, gpu::Vertex{});
    Indices.assign(6 * (n + 2), 0);
    DustField.Build(Vertices.data(), Indices.data(), 0, DustSizeFactor, kDustDepth, 0xFFFFFFFFu);
    // The two sun-ray sheets are laid out like dust layers; their texture
    // coordinates come from the sway.
    CDustLayers sheets;
    sheets.Velocity.assign(4, 0.0f);
    // The sheets are written after the dust and are numbered from vertex 4n, so their indices
    // point past the dust vertices.
    sheets.Build(&Vertices[4 * n], &Indices[6 * n], static_cast<uint32_t>(4 * n), 1.0f, kDustDepth,
                 0xFFFFFFFFu);
    // Running one zero-length update fills in the sheets' texture coordinates before the first
    // frame is drawn.
    SunPhase = 0.0f;
    Update(0.0f);
}

std::vector<TextureSlot> CTreasuryBackground::Slots() {
    return {{kTreasuryPictureName, kTreasuryPictureFile, Loader::Plain, &Picture},
            {kTreasuryDustName, DustFile, Loader::WithAlphaOneBit, &Dust},
            {kTreasuryMaskName, MaskFile, Loader::AnyFormat, &Mask},
            {kSheetName, ElementsFile, Loader::WithAlpha, &Sheet},
            {kSunRaysName, kSunRaysFile, Loader::Plain, &SunRays}};
}

// The ornament, the chest and the room picture are shown in that order, and then the stage
// elements start. Depth testing is off for the ornament and the picture, so their keys and passes
// decide what covers what.
void CTreasuryBackground::Start() {
    OrnamentSprite = MakeSprite(kOrnament[0], kOrnament[1], kOrnamentDepth, kOrnament[2],
                                kOrnament[3], 0xFFFFFFFFu, Sheet);
    OrnamentSprite->SetFrameRect(0, 0.0f, 0.0f, kOrnament[2] / kSheetTexels,
                                 kOrnament[3] / kSheetTexels);
    OrnamentSprite->DepthTest = OrnamentSprite->DepthWrite = 0;
    OrnamentSprite->Key = kOrnamentKey;
    Show(Layer, OrnamentSprite);
    MakeChest();
    BackgroundSprite =
        MakeSprite(kOffsetX, kOffsetY, kDepth, kScreenWidth, kScreenHeight, 0xFFFFFFFFu, Picture);
    BackgroundSprite->SetBlend(0, CSpriteQuad::BlendNormal);
    BackgroundSprite->SetFrameRect(0, 0.0f, 0.0f, 1.0f, kSceneV);
    BackgroundSprite->DepthTest = BackgroundSprite->DepthWrite = 0;
    BackgroundSprite->PassTag = kPassBehind;
    BackgroundSprite->Key = kPictureKey;
    Show(Layer, BackgroundSprite);
    Elements.Start();
}

// Without a layer no sprite was ever shown, so there is nothing to hide. Shards, glow worms and
// their side lists are cleared together so that they stay the same length.
void CTreasuryBackground::ReleaseState() {
    if (Layer.IsNull())
        return;
    for (CSharedPtr<CSpriteQuad>* s :
         {&BackgroundSprite, &OrnamentSprite, &ChestSprite, &ChestShadowSprite})
        Hide(Layer, *s);
    Elements.Release();
    for (auto* list : {&ChestRays, &Shards, &GlowWorms}) {
        for (auto& s : *list)
            Hide(Layer, s);
        list->clear();
    }
    ShardVelocity.clear();
    ShardAccel.clear();
    GlowWormRecord.clear();
}

// The phase stays in 0..2 pi, so the cosine and sine stay accurate over long runs.
void CTreasuryBackground::Update(float dt) {
    const size_t n = DustField.Count();
    DustField.Scroll(Vertices.data(), Ambient.Tick(dt));
    SunPhase += SunRaysW * dt;
    if (SunPhase >= kTwoPi)
        SunPhase -= kTwoPi;
    if (SunPhase < 0.0f)
        SunPhase += kTwoPi;
    // The second sway vector follows the sine where the first follows the
    // cosine, so the two together can trace an ellipse.
    const float du = SunRaysTVec1[0] * std::cos(SunPhase) + SunRaysTVec2[0] * std::sin(SunPhase);
    const float dv = SunRaysTVec1[1] * std::cos(SunPhase) + SunRaysTVec2[1] * std::sin(SunPhase);
    // The sheets only exist after SetupGeometry has sized the array; until then only the dust and
    // the stage are advanced.
    if (Vertices.size() >= 4 * n + 8) {
        gpu::Vertex* v = &Vertices[4 * n];
        for (int k = 0; k < 4; ++k) {
            // At phase 0 with the default sway (0.25, 0), corner 0 gets u = -0.25 + 0.25 = 0 and
            // its mirror gets u = 1 + 0.25 + 0.25 = 1.5.
            v[k].u0 = SunRaysTForm[k][0] + du;
            v[k].v0 = SunRaysTForm[k][1] + dv;
            // The second sheet mirrors the first and sways the other way.
            v[4 + k].u0 = 1.0f - SunRaysTForm[k][0] + du;
            v[4 + k].v0 = SunRaysTForm[k][1] - dv;
        }
    }
    // A true result from the elements starts their final sequence with the treasure sound.
    if (Elements.Update(dt))
        Elements.StartFinal(ESound::Treasure);
    UpdateChest(dt);
}

int32_t CTreasuryBackground::Render() {
    return DrawBetweenPasses(Layer, [this] { return RenderBody(); });
}

// Returns 0 when there is nothing to draw and the device error when the upload fails. Upload
// reports where the array landed in the shared buffers, and both draws are offset from there.
int32_t CTreasuryBackground::RenderBody() {
    if (Vertices.empty() || Device.IsNull() || VertexBuffer.IsNull() || IndexBuffer.IsNull())
        return 0;
    uint32_t firstVertex = 0, firstIndex = 0;
    const gpu::Result r =
        Upload(*VertexBuffer, *IndexBuffer, Vertices, Indices, &firstVertex, &firstIndex);
    if (gpu::Failed(r))
        return r;
    CRenderDevice& d = *Device;
    const uint32_t n = static_cast<uint32_t>(DustField.Count());
    const uint32_t depthWrite = SetMaskedStates(d);
    // WhiteDust chooses the second colour argument instead of the texture. DustAdd adds the dust
    // onto the scene instead of blending it by its alpha.
    d.SetTextureStageState(0, gpu::Tss::ColorOp,
                           WhiteDust ? gpu::Top::SelectArg2 : gpu::Top::SelectArg1);
    d.SetRenderState(gpu::Rs::DestBlend, DustAdd ? gpu::Blend::One : gpu::Blend::InvSrcAlpha);
    d.SetTexture(1, Mask);
    // 4n vertices and 2n triangles cover the n dust quads.
    if (n > 0 && !Dust.IsNull() && !Mask.IsNull()) {
        d.SetTextureStageState(0, gpu::Tss::AddressU, gpu::Tadr::Wrap);
        d.SetTextureStageState(0, gpu::Tss::AddressV, gpu::Tadr::Wrap);
        d.SetTexture(0, Dust);
        d.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex, 4 * n, firstIndex, 2 * n);
    }
    if (!SunRays.IsNull() && !Mask.IsNull()) {
        // Clamping keeps sway coordinates outside 0..1, such as 1.5, from repeating the ray
        // picture. The rays are always drawn additively from their texture colour.
        d.SetTextureStageState(0, gpu::Tss::AddressU, gpu::Tadr::Clamp);
        d.SetTextureStageState(1, gpu::Tss::AddressU, gpu::Tadr::Clamp);
        d.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::SelectArg1);
        d.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::One);
        d.SetTexture(0, SunRays);
        d.DrawIndexedPrimitive(gpu::Prim::TriangleList, firstVertex + 4 * n, 8, firstIndex + 6 * n,
                               4);
    }
    // Wrap addressing is restored and stage 1 is cleared, so later draws find the states they
    // expect.
    d.SetTextureStageState(0, gpu::Tss::AddressU, gpu::Tadr::Wrap);
    d.SetTextureStageState(1, gpu::Tss::AddressU, gpu::Tadr::Wrap);
    RestoreMaskedStates(d, depthWrite);
    d.SetTexture(1, CSharedPtr<CTexture>());
    return 0;
}
