/*
 * Builds a valley backdrop in which a cloud sheet lies flat and scrolls under its own perspective
 * projection. Over the clouds lie the valley picture, drawn with screen blending, a multiplied
 * mask strip and a set of turning flare rays. LoadParams reads and checks the "Valley" ini
 * section. SetupGeometry turns the cloud sheet's depth range into that projection, and Start
 * creates the four sprites. Update scrolls the cloud texture and times the ninth flare. Render
 * switches projections around the layer's Prepare call.
 */
#include "backgrounds/ValleyBackground.h"

#include <cmath>
#include <cstdlib>

#include "audio/SoundBank.h"
#include "backgrounds/BackdropKit.h"
#include "engine/IniHelpers.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"
#include "platform/gpu/MathHelpers.h"

using namespace backdrop;

namespace {

constexpr const char* kValleySection = "Valley";
constexpr const char* kValleyPictureName = "BackgroundValley";
constexpr const char* kValleyPictureFile = "Valley.jpg";
constexpr const char* kCloudName = "ValleyCloud";
constexpr const char* kValleyMaskName = "ValleyMask";
constexpr const char* kValleyFlareRaysName = "ValleyFlareRays";
// Sort keys for the mask and cloud sprites.
constexpr int32_t kMaskKey = 101;
constexpr int32_t kCloudKey = 102;
// The mask strip's texels.
constexpr float kMaskTexelsU = 256.0f, kMaskTexelsV = 64.0f;
// The view reaches a little in front of the sheet's near edge and beyond its
// far edge; it has the screen's 4:3 shape.
constexpr float kNearFactor = 0.9f, kFarFactor = 1.1f;
// The frustum's height is 0.75 of its width.
constexpr float kAspect = 0.75f;
// The ninth flare follows the eight slots.
constexpr int32_t kFinalSlot = CValleyBackground::kMaxCount;

// The one extra slot beyond kMaxCount holds the final flare.
CStageSettings ValleySettings() {
    CStageSettings s;
    s.MaxCount = CValleyBackground::kMaxCount;
    s.ExtraSlots = 1;
    s.FlareKey = -2;
    s.SpinTimesPi = false;
    return s;
}

} // namespace

CValleyBackground::CValleyBackground() : CStageBackdrop(ValleySettings()) {}

CValleyBackground::~CValleyBackground() {
    ReleaseState();
    UnloadTextures();
}

void CValleyBackground::LoadParams(const char* path) {
    const std::string file = path ? path : "";
    GetIniString(CloudFile, file, kValleySection, "CloudTexture", "ValleyCloud.jpg");
    GetIniString(MaskFile, file, kValleySection, "MaskTexture", "ValleyMask.tga");
    GetIniString(FlareRaysFile, file, kValleySection, "FlareRaysTexture", "ValleyFlareRays.tga");
    float centre[2] = {0, 0};
    GetIniFloat2(centre, file, kValleySection, "FlareCenter", "302 81");
    FlareRaysX = CentredX(centre[0]);
    FlareRaysY = CentredY(centre[1]);
    GetIniFloat2(FlareRaysSize, file, kValleySection, "FlareRaysSize", "714 714");
    // The flare centre is read as a screen position and kept in centred coordinates.
    FlareRaysSpin = ReadSpin(file, kValleySection, "FlareRaysRotT", "-61");

    // The view needs an angle it can open and a sheet in front of the eye.
    float fov = ReadPeriod(file, kValleySection, "FOV", "45");
    // Only angles of 180 or more are turned away here; the value is then used in degrees.
    if (fov >= 180.0f) {
        WarnDefault(file, kValleySection, "FOV", std::to_string(fov), "is not an angle below 180",
                    "45");
        fov = 45.0f;
    }
    FieldOfView = fov * kDegrees;
    float pos[2] = {386.0f, 1236.0f}, size[2] = {2100.0f, 1250.0f};
    GetIniFloat2(pos, file, kValleySection, "CloudPos", "386 1236");
    GetIniFloat2(size, file, kValleySection, "CloudSize", "2100 1250");
    // The sheet's near edge must be in front of the eye and its depth must not be negative, or the
    // projection in SetupGeometry could not be built. The checks are written so that NaN fails
    // them.
    if (!(pos[1] > 0.0f && std::isfinite(pos[1]) && size[1] >= 0.0f && std::isfinite(size[1]))) {
        WarnDefault(file, kValleySection, "CloudPos",
                    std::to_string(pos[1]) + " " + std::to_string(size[1]),
                    "does not put the clouds in front of the eye", "386 1236");
        pos[0] = 386.0f;
        pos[1] = 1236.0f;
        size[1] = 1250.0f;
    }
    const float factor = GetIniFloat(file, kValleySection, "CloudTFactor", "0.0001");
    CloudPos[0] = 0.0f;
    // The ini's x becomes the sheet's height and the ini's y its near edge. The sprite is placed
    // at its middle: with the defaults, z = 1236 + 625 = 1861.
    CloudPos[1] = pos[0];
    CloudPos[2] = pos[1] + 0.5f * size[1];
    CloudSize[0] = size[0];
    CloudSize[1] = size[1];
    // The sheet shows only a small window of the cloud texture: 2100 * 0.0001 = 0.21 of the
    // texture across.
    CloudSpan[0] = size[0] * factor;
    CloudSpan[1] = size[1] * factor;

    float mask[4] = {0, 0, 1024, 248}, maskT[4] = {0, 0, 256, 62};
    GetIniFloat4(mask, file, kValleySection, "Mask", "0 0 1024 248");
    GetIniFloat4(maskT, file, kValleySection, "MaskT", "0 0 256 62");
    // The sprite is placed by its centre, so the ini's left and top corner is moved by half the
    // size, rightwards and downwards. MaskRect turns texels of the 256 x 64 strip into fractions,
    // so 62 becomes 0.969.
    MaskPos[0] = CentredX(mask[0]) + 0.5f * mask[2];
    MaskPos[1] = CentredY(mask[1]) - 0.5f * mask[3];
    MaskPos[2] = 0.0f;
    MaskSize[0] = mask[2];
    MaskSize[1] = mask[3];
    MaskRect[0] = maskT[0] / kMaskTexelsU;
    MaskRect[1] = maskT[1] / kMaskTexelsV;
    MaskRect[2] = maskT[2] / kMaskTexelsU;
    MaskRect[3] = maskT[3] / kMaskTexelsV;
    // One number moves the clouds across only.
    CloudSpeed[0] = 0.1f;
    CloudSpeed[1] = 0.0f;
    GetIniFloat2(CloudSpeed, file, kValleySection, "CloudTSpeed", "0.1");
    Elements.LoadParams(file, kValleySection);
}

void CValleyBackground::SetupGeometry() {
    const float depth = CloudSize[1];
    const float zn = (CloudPos[2] - 0.5f * depth) * kNearFactor;
    const float zf = (CloudPos[2] + 0.5f * depth) * kFarFactor;
    const float w = std::tan(0.5f * FieldOfView) * zn;
    CloudProjection = gpu::MatrixPerspectiveOffCenterLH(-w, w, -kAspect * w, kAspect * w, zn, zf);
    Update(0.0f);
}

std::vector<TextureSlot> CValleyBackground::Slots() {
    return {{kValleyPictureName, kValleyPictureFile, Loader::Plain, &Picture},
            {kCloudName, CloudFile, Loader::Plain, &Cloud},
            {kValleyMaskName, MaskFile, Loader::Plain, &Mask},
            {kValleyFlareRaysName, FlareRaysFile, Loader::WithAlpha, &FlareRays}};
}

// The flare rays, the picture, the mask and the clouds are added in that order before the stage
// elements start.
void CValleyBackground::Start() {
    FlareRaysSprite =
        MakeFlareRays(FlareRaysX, FlareRaysY, FlareRaysSize, 0xFFFFFFFFu, FlareRaysSpin, FlareRays);
    Show(Layer, FlareRaysSprite);
    // Laid over the clouds: where the picture is dark they show through.
    PictureSprite = MakePicture(Picture, 1, CSpriteQuad::BlendScreen);
    Show(Layer, PictureSprite);

    MaskSprite = MakeSprite(MaskPos[0] + kOffsetX, MaskPos[1] + kOffsetY, MaskPos[2] + kDepth,
                            MaskSize[0], MaskSize[1], 0xFFFFFFFFu, Mask);
    MaskSprite->SetBlend(1, CSpriteQuad::BlendMultiply);
    MaskSprite->SetFrameRect(0, MaskRect[0], MaskRect[1], MaskRect[2], MaskRect[3]);
    MaskSprite->DepthTest = 0;
    MaskSprite->DepthWrite = 0;
    MaskSprite->Key = kMaskKey;
    Show(Layer, MaskSprite);

    // The sheet lies flat at the clouds' height and runs away from the eye.
    CloudSprite = MakeSprite(CloudPos[0], CloudPos[1], CloudPos[2], CloudSize[0], CloudSize[1],
                             0xFFFFFFFFu, Cloud);
    CloudSprite->SetBlend(0, CSpriteQuad::BlendNormal);
    // The sprite's axes are x and z, so its height runs away from the eye instead of up the
    // screen.
    CloudSprite->SetAxes(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, false);
    CloudSprite->DepthTest = 0;
    CloudSprite->DepthWrite = 0;
    CloudSprite->Key = kCloudKey;
    SetCloudFrame();
    Show(Layer, CloudSprite);
    Elements.Start();
}

void CValleyBackground::ReleaseState() {
    if (Layer.IsNull())
        return;
    Hide(Layer, PictureSprite);
    Hide(Layer, FlareRaysSprite);
    Hide(Layer, CloudSprite);
    Hide(Layer, MaskSprite);
    Elements.Release();
}

// The final flare is only added on the change that brings the count up to its maximum.
void CValleyBackground::SetStage(int32_t count, int32_t flag) {
    const CStageElements::Change change = Elements.SetStage(count, flag);
    if (change.Added && change.ReachedMax)
        Elements.AddFinalFlare();
    Elements.CelebrateIfWon(change);
}

// The four corners take a CloudSpan-sized window of the texture, starting at the current scroll
// offset.
void CValleyBackground::SetCloudFrame() {
    if (CloudSprite.IsNull())
        return;
    const float u = CloudOffset[0], v = CloudOffset[1];
    const CTexCoord frame[4] = {
        {u, v}, {u + CloudSpan[0], v}, {u + CloudSpan[0], v + CloudSpan[1]}, {u, v + CloudSpan[1]}};
    CloudSprite->SetFrameCorners(0, frame);
}

void CValleyBackground::Update(float dt) {
    const float ambient = Ambient.Tick(dt);
    TurnFlareRays(FlareRaysSprite, ambient);
    if (!CloudSprite.IsNull()) {
        for (int c = 0; c < 2; ++c) {
            // Each step wraps the offset back into 0..1, so 0.95 + 0.1 becomes 0.05. The texture
            // repeats across that seam.
            CloudOffset[c] += CloudSpeed[c] * ambient;
            if (CloudOffset[c] < 0.0f)
                CloudOffset[c] += 1.0f;
            if (CloudOffset[c] >= 1.0f)
                CloudOffset[c] -= 1.0f;
        }
        SetCloudFrame();
    }
    if (Elements.Update(dt))
        Elements.StartFinal(ESound::Flare);
    // The ninth flare goes back to idle once it has been growing for NewFlareTime seconds.
    int32_t& state = Elements.SlotStateAt(kFinalSlot);
    if (state == CStageElements::kFlareGrowing) {
        float& timer = Elements.SlotTimerAt(kFinalSlot);
        timer += dt;
        if (timer >= Elements.NewFlareTime)
            state = CStageElements::kIdle;
    }
}

int32_t CValleyBackground::Render() {
    if (Layer.IsNull())
        return 0;
    // The clouds (the layer's one opaque sprite) are laid down under their own
    // perspective; every layer drawn after them gets the screen's projection
    // back. A projection that cannot be read is not replaced.
    gpu::Matrix screen;
    // The screen projection is put back only if it was read and the cloud projection was set.
    // Otherwise the projection is left as it was.
    const bool own = !Device.IsNull() &&
                     !gpu::Failed(Device->GetTransform(gpu::Ts::Projection, &screen)) &&
                     !gpu::Failed(Device->SetTransform(gpu::Ts::Projection, CloudProjection));
    Layer->Prepare();
    if (own)
        Device->SetTransform(gpu::Ts::Projection, screen);
    Layer->Draw(kPassFront);
    return 0;
}
