/*
 * Helpers for the backdrops: they read and check numbers from a backdrop's parameter file, load a
 * backdrop's pictures into named texture slots, build and place its sprites, upload its geometry
 * and set the render states for masked drawing. Pictures can be staged ahead with StageEach or
 * RequestEach; LoadEach later shares those registrations and makes the still-deferred ones on the
 * worker pool. A picture that fails is noted on the device's picture store, logged once, and
 * skipped by every later load of that path. A bad parameter value is logged with the file and line
 * of its key, and the default is used. SetMaskedStates returns the depth-write setting that
 * RestoreMaskedStates must be given back.
 */
#include "backgrounds/BackdropKit.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/IndexBuffer.h"
#include "engine/IniHelpers.h"
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"
#include "platform/os/TextFile.h"

namespace backdrop {

namespace {

// Strips spaces, tabs and carriage returns from both ends; for example " Sky \r" gives "Sky", and
// an all-blank text gives an empty string.
std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// A length check first, then a per-letter comparison that ignores case; each char is cast to
// unsigned char because std::tolower needs a value in that range.
bool SameName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The 1-based line that holds the key in its section, 0 when there is none.
int KeyLine(const std::string& file, const char* section, const char* key) {
    std::string text;
    if (!os::ReadTextFile(file, &text))
        return 0;
    bool inSection = false;
    int line = 0;
    size_t at = 0;
    // The loop runs while at <= size so that a last line without a newline is still read; for
    // "a\nb" it reads "a", then "b" (end clamped to 3), then stops at 4.
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string row = Trimmed(std::string_view(text).substr(at, end - at));
        ++line;
        // Each header line decides the section; a header with no ']' turns the section off until
        // the next valid header.
        if (!row.empty() && row.front() == '[') {
            const size_t close = row.find(']');
            inSection =
                close != std::string::npos && SameName(Trimmed(row.substr(1, close - 1)), section);
        } else if (inSection) {
            // Only the text before the first '=' is the key, and the first match in any matching
            // section wins.
            const size_t eq = row.find('=');
            if (eq != std::string::npos && SameName(Trimmed(row.substr(0, eq)), key))
                return line;
        }
        at = end + 1;
    }
    return 0;
}

} // namespace

// Writes two log lines: a heading, then "file:line: section/key" followed by the quoted value, the
// reason and the default that is used instead.
void WarnDefault(const std::string& file, const char* section, const char* key,
                 const std::string& value, const char* reason, const char* def) {
    LogObject("Warning! Unusable value in the backdrop parameters\n");
    LogObject(file + ":" + std::to_string(KeyLine(file, section, key)) + ": " + section + "/" +
              key + " " + QuoteToken(value) + " " + reason + ", using " + QuoteToken(def) + "\n");
}

// The formats offered to LoadTextureAnyFormat for AnyFormat slots.
std::vector<uint32_t> MaskFormats() {
    return {gpu::Fmt::A1R5G5B5, gpu::Fmt::A4L4, gpu::Fmt::A8R3G3B2,
            gpu::Fmt::A4R4G4B4, gpu::Fmt::A8L8, gpu::Fmt::A8R8G8B8};
}

namespace {

// Picks the device loader for the slot's kind; both alpha kinds use LoadTextureWithAlpha, with the
// one-bit flag set only for WithAlphaOneBit.
CSharedPtr<CTexture> LoadSlot(CRenderDevice& device, const std::string& name,
                              const std::string& path, Loader loader) {
    switch (loader) {
    case Loader::Plain:
        return device.LoadTexture(path, name, 1, 0, gpu::Pool::Managed, gpu::Fmt::Unknown);
    case Loader::AnyFormat:
        return device.LoadTextureAnyFormat(path, name, MaskFormats(), 1, 0, gpu::Pool::Managed);
    case Loader::WithAlphaOneBit:
    case Loader::WithAlpha:
        return device.LoadTextureWithAlpha(path, name, loader == Loader::WithAlphaOneBit, 0,
                                           gpu::Pool::Managed);
    }
    return CSharedPtr<CTexture>();
}

// Passed with the path to the failure notes, so the two alpha kinds are recorded apart from the
// plain loaders.
bool WithCompanion(Loader loader) {
    return loader == Loader::WithAlpha || loader == Loader::WithAlphaOneBit;
}

// A picture of a backdrop that could not be loaded is told once in the
// session, by whichever load met it first (staged ahead, at the switch, or
// made), and is not read again: its backdrop may be staged and shown many
// times.
void TellUnloadable(CRenderDevice& device, const std::string& path, Loader loader) {
    LogObject("Unable to load background texture " + path + "\n");
    device.Pictures().NoteFailed(path, WithCompanion(loader));
}

} // namespace

// A name already registered is shared whatever its path. A path noted as failed returns null
// without logging again. A load that gives neither a texture nor a deferred one is logged, noted
// and turned into null.
CSharedPtr<CTexture> ShareOrLoad(CRenderDevice& device, const std::string& name,
                                 const std::string& path, Loader loader) {
    if (device.FindTexture(name) >= 0)
        return device.GetTextureByString(name);
    if (device.Pictures().FailedBefore(path, WithCompanion(loader)))
        return CSharedPtr<CTexture>(); // told when it failed
    CSharedPtr<CTexture> t = LoadSlot(device, name, path, loader);
    if (t.IsNull() || !(t->HasTexture() || t->Deferred())) {
        TellUnloadable(device, path, loader);
        return CSharedPtr<CTexture>();
    }
    return t;
}

bool LoadEach(CRenderDevice& device, const std::string& folder,
              const std::vector<TextureSlot>& slots) {
    // Checked one by one, then made side by side on the worker pool (their
    // levels, and what the draw clipper needs of them), so that neither the
    // switch nor the backdrop's first frame works through them on this thread.
    std::vector<CSharedPtr<CTexture>> made;
    // While this is set, every load whose making is deferred is collected in `made`; it is reset
    // right after the loop so that later loads are not collected.
    device.DeferLoadsInto(&made);
    for (const TextureSlot& s : slots)
        *s.handle = ShareOrLoad(device, s.name, folder + s.file, s.loader);
    device.DeferLoadsInto(nullptr);
    // Those StageEach registered ahead are shared, still to be made. Those
    // whose levels are still on their way come late (a hung read): they are
    // not waited for here, and draw nothing until they are made.
    for (const TextureSlot& s : slots)
        if (!s.handle->IsNull() && (*s.handle)->Deferred())
            made.push_back(*s.handle);
    // Pictures still staging are left out, so MakeNow does not make them; they draw once the
    // staging finishes.
    std::erase_if(made, [&device](const CSharedPtr<CTexture>& t) {
        return device.Pictures().IsStaging(*t, t->GetPath());
    });
    device.Pictures().MakeNow(made);
    bool ok = true;
    // After MakeNow, a handle that still has no texture and is not staging has failed: it is
    // logged and cleared. The result is false when any slot ends up null, including slots that
    // failed earlier.
    for (const TextureSlot& s : slots) {
        if (!s.handle->IsNull() && !(*s.handle)->HasTexture() &&
            !device.Pictures().IsStaging(**s.handle, (*s.handle)->GetPath())) {
            TellUnloadable(device, folder + s.file, s.loader);
            *s.handle = CSharedPtr<CTexture>();
        }
        ok = ok && !s.handle->IsNull();
    }
    return ok;
}

// Registers each missing picture as a deferred load and hands them to StageAhead; names already
// registered and paths that failed before are skipped.
void StageEach(CRenderDevice& device, const std::string& folder,
               const std::vector<TextureSlot>& slots) {
    // Their pictures are checked as a load checks them, from their headers.
    std::vector<CSharedPtr<CTexture>> staged;
    device.DeferLoadsInto(&staged);
    for (const TextureSlot& s : slots) {
        const std::string path = folder + s.file;
        if (device.FindTexture(s.name) >= 0 ||
            device.Pictures().FailedBefore(path, WithCompanion(s.loader)))
            continue;
        // A file found at fault now is told now; another failure (a check
        // given up at the game's end, a refusal) is left to LoadEach.
        if (LoadSlot(device, s.name, path, s.loader).IsNull() &&
            device.Pictures().FailedBefore(path, WithCompanion(s.loader)))
            TellUnloadable(device, path, s.loader);
    }
    device.DeferLoadsInto(nullptr);
    device.Pictures().StageAhead(staged);
}

// Stages the slots, then asks for a ticket that covers those still deferred, whether they were
// registered now or earlier.
CPictureTicket RequestEach(CRenderDevice& device, const std::string& folder,
                           const std::vector<TextureSlot>& slots) {
    StageEach(device, folder, slots);
    std::vector<CSharedPtr<CTexture>> wanted;
    for (const TextureSlot& s : slots)
        if (const CSharedPtr<CTexture> t = device.GetTexture(s.name); !t.IsNull() && t->Deferred())
            wanted.push_back(t);
    return device.Pictures().Request(wanted);
}

// With no device nothing is done, not even clearing the handles; otherwise each handle is cleared,
// even when its name was not registered.
void Unload(CRenderDevice* device, const std::vector<TextureSlot>& slots) {
    if (!device)
        return;
    for (const TextureSlot& s : slots) {
        const int index = device->FindTexture(s.name);
        if (index >= 0)
            device->UnregisterTexture(index);
        *s.handle = CSharedPtr<CTexture>();
    }
}

// Accepts a value only when strtol read at least one digit, did not overflow and fell in [low,
// high]. Trailing text is ignored, so "12x" reads as 12. With range 1..10, "0" is warned about and
// the default is parsed and returned without checks.
int32_t ReadCount(const std::string& file, const char* section, const char* key, const char* def,
                  int32_t low, int32_t high) {
    std::string text;
    GetIniString(text, file, section, key, def);
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (end != s && errno == 0 && v >= low && v <= high)
        return static_cast<int32_t>(v);
    const std::string range =
        "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    WarnDefault(file, section, key, text, range.c_str(), def);
    return static_cast<int32_t>(std::strtol(def, nullptr, 10));
}

// Must be finite and above 0: "0", "-1", "inf" and "nan" all fall back to the default.
float ReadPeriod(const std::string& file, const char* section, const char* key, const char* def) {
    std::string text;
    GetIniString(text, file, section, key, def);
    const char* s = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    if (end != s && std::isfinite(v) && v > 0.0f)
        return v;
    WarnDefault(file, section, key, text, "is not a time above 0", def);
    return std::strtof(def, nullptr);
}

// The value is seconds per full turn, returned as radians per second; "4" gives kTwoPi / 4, about
// 1.571. Zero is refused because it is the divisor, and a negative value turns the other way.
float ReadSpin(const std::string& file, const char* section, const char* key, const char* def) {
    std::string text;
    GetIniString(text, file, section, key, def);
    const char* s = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    if (end != s && std::isfinite(v) && v != 0.0f)
        return kTwoPi / v;
    WarnDefault(file, section, key, text, "is not a time per turn other than 0", def);
    return kTwoPi / std::strtof(def, nullptr);
}

// The sprite is built in every case; it is hidden only when there is no texture or the texture is
// neither made nor deferred.
CSharedPtr<CSpriteQuad> MakeSprite(float x, float y, float z, float w, float h, uint32_t colour,
                                   CSharedPtr<CTexture> texture) {
    // A picture still on its way (late) draws nothing until it is made, and
    // then shows: hidden for good, a late backdrop stayed bare all level.
    const bool drawable = !texture.IsNull() && (texture->HasTexture() || texture->Deferred());
    CSharedPtr<CSpriteQuad> s(new CSpriteQuad(x, y, z, w, h, colour, texture, 1));
    s->Shown = drawable ? 1 : 0;
    return s;
}

CSharedPtr<CSpriteQuad> MakeFlareRays(float x, float y, const float size[2], uint32_t colour,
                                      float spin, CSharedPtr<CTexture> texture) {
    // Drawn with the screen blend and without writing depth; TurnFlareRays advances it by the
    // SpinSpeed stored here.
    CSharedPtr<CSpriteQuad> s = MakeSprite(x, y, kDepth, size[0], size[1], colour, texture);
    s->SetBlend(1, CSpriteQuad::BlendScreen);
    s->DepthWrite = 0;
    s->SpinSpeed = spin;
    s->Key = kFlareRaysKey;
    return s;
}

// Null rays are ignored. fmod keeps the sign, so a negative angle gets 2π added to stay in [0,
// 2π); for example an angle of 6.0 at speed 1.0 over 0.5 s gives 6.5 − 2π, about 0.217.
void TurnFlareRays(const CSharedPtr<CSpriteQuad>& rays, float seconds) {
    if (rays.IsNull())
        return;
    float angle = std::fmod(rays->Angle + rays->SpinSpeed * seconds, kTwoPi);
    if (angle < 0.0f)
        angle += kTwoPi;
    rays->SetRotation(angle);
}

// A full-screen quad at the scene offset with a white tint, covering the texture from v 0 to
// kSceneV. Depth test and depth writes are off, so it neither hides nor is hidden by depth.
CSharedPtr<CSpriteQuad> MakePicture(CSharedPtr<CTexture> texture, int32_t blended, int32_t mode) {
    CSharedPtr<CSpriteQuad> s =
        MakeSprite(kOffsetX, kOffsetY, kDepth, kScreenWidth, kScreenHeight, 0xFFFFFFFFu, texture);
    s->SetBlend(blended, mode);
    s->SetFrameRect(0, 0.0f, 0.0f, 1.0f, kSceneV);
    s->DepthTest = 0;
    s->DepthWrite = 0;
    s->Key = kPictureKey;
    return s;
}

void Show(const CSharedPtr<CSpriteLayer>& layer, const CSharedPtr<CSpriteQuad>& sprite) {
    if (!layer.IsNull() && !sprite.IsNull())
        layer->Add(sprite);
}

// The caller's handle is cleared even when the layer is null.
void Hide(const CSharedPtr<CSpriteLayer>& layer, CSharedPtr<CSpriteQuad>& sprite) {
    if (!layer.IsNull() && !sprite.IsNull())
        layer->Remove(sprite);
    sprite = CSharedPtr<CSpriteQuad>();
}

// A hidden sprite is removed at once, since a fade would not be seen; a shown one fades to
// transparent and gets `life` seconds of remaining life.
void Retire(const CSharedPtr<CSpriteLayer>& layer, const CSharedPtr<CSpriteQuad>& sprite,
            float life) {
    if (sprite.IsNull())
        return;
    if (!sprite->Shown) {
        if (!layer.IsNull())
            layer->Remove(sprite);
        return;
    }
    sprite->FadeTo(0.0f);
    sprite->RemainingLife = life;
    sprite->LifeOn = 1;
}

// Prepares the layer and draws its behind pass, runs the body, then draws the front pass, and
// returns the body's result. With a null layer only the body runs.
int32_t DrawBetweenPasses(const CSharedPtr<CSpriteLayer>& layer,
                          const std::function<int32_t()>& body) {
    if (!layer.IsNull()) {
        layer->Prepare();
        layer->Draw(kPassBehind);
    }
    const int32_t r = body();
    if (!layer.IsNull())
        layer->Draw(kPassFront);
    return r;
}

// Appends the geometry to both buffers. If the index lock fails, the vertex buffer is unlocked
// again. Indices are shifted by the vertices' start, so with a base of 40 index 2 becomes 42. The
// start outputs are written only on success.
gpu::Result Upload(CVertexBuffer& vb, CIndexBuffer& ib, const std::vector<gpu::Vertex>& vertices,
                   const std::vector<uint16_t>& indices, uint32_t* firstVertex,
                   uint32_t* firstIndex) {
    gpu::Vertex* v = nullptr;
    gpu::Result r = vb.Lock(static_cast<uint32_t>(vertices.size()), &v);
    if (gpu::Failed(r))
        return r;
    uint16_t* i = nullptr;
    r = ib.Lock(static_cast<uint32_t>(indices.size()), &i);
    if (gpu::Failed(r)) {
        vb.Unlock();
        return r;
    }
    const uint32_t base = vb.GetLastStart();
    std::memcpy(v, vertices.data(), vertices.size() * sizeof(gpu::Vertex));
    for (size_t k = 0; k < indices.size(); ++k)
        i[k] = static_cast<uint16_t>(indices[k] + base);
    vb.Unlock();
    ib.Unlock();
    *firstVertex = base;
    *firstIndex = ib.GetLastStart();
    return gpu::kOk;
}

// Stage 0 passes the texture's colour and alpha through, and stage 1 multiplies them by its own
// texture. An alpha test with reference 1 and source-alpha blending follow. Depth writes are
// switched off, and the earlier depth-write setting is returned (1 when it cannot be read).
uint32_t SetMaskedStates(CRenderDevice& d) {
    d.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::SelectArg1);
    d.SetTextureStageState(0, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    d.SetTextureStageState(0, gpu::Tss::ColorArg2, gpu::Ta::Diffuse);
    d.SetTextureStageState(0, gpu::Tss::AlphaOp, gpu::Top::SelectArg1);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg1, gpu::Ta::Texture);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg2, gpu::Ta::Diffuse);
    d.SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Modulate);
    d.SetTextureStageState(1, gpu::Tss::ColorArg1, gpu::Ta::Texture);
    d.SetTextureStageState(1, gpu::Tss::ColorArg2, gpu::Ta::Current);
    d.SetTextureStageState(1, gpu::Tss::AlphaOp, gpu::Top::Modulate);
    d.SetTextureStageState(1, gpu::Tss::AlphaArg1, gpu::Ta::Texture);
    d.SetTextureStageState(1, gpu::Tss::AlphaArg2, gpu::Ta::Current);
    d.SetRenderState(gpu::Rs::CullMode, gpu::Cull::None);
    d.SetRenderState(gpu::Rs::AlphaRef, 1);
    uint32_t depthWrite = 1;
    if (gpu::Failed(d.GetRenderState(gpu::Rs::ZWriteEnable, &depthWrite)))
        depthWrite = 1;
    d.SetRenderState(gpu::Rs::ZWriteEnable, 0);
    d.SetRenderState(gpu::Rs::AlphaTestEnable, 1);
    d.SetRenderState(gpu::Rs::AlphaBlendEnable, 1);
    d.SetRenderState(gpu::Rs::SrcBlend, gpu::Blend::SrcAlpha);
    d.SetRenderState(gpu::Rs::DestBlend, gpu::Blend::InvSrcAlpha);
    return depthWrite;
}

// Restores depth writes from the value SetMaskedStates returned, sets stage 0 back to modulating
// with the diffuse colour and disables stage 1.
void RestoreMaskedStates(CRenderDevice& d, uint32_t depthWrite) {
    d.SetRenderState(gpu::Rs::ZWriteEnable, depthWrite);
    d.SetTextureStageState(0, gpu::Tss::ColorOp, gpu::Top::Modulate);
    d.SetTextureStageState(0, gpu::Tss::ColorArg2, gpu::Ta::Diffuse);
    d.SetTextureStageState(0, gpu::Tss::AlphaOp, gpu::Top::Modulate);
    d.SetTextureStageState(0, gpu::Tss::AlphaArg2, gpu::Ta::Diffuse);
    d.SetTextureStageState(1, gpu::Tss::ColorOp, gpu::Top::Disable);
    d.SetTextureStageState(1, gpu::Tss::AlphaOp, gpu::Top::Disable);
}

} // namespace backdrop
