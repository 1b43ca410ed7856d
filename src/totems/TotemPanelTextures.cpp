// The panel's pictures: its own, the game's shared ones, and the switch of the
// colour figures between their quest and shop pictures.
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/Texture.h"
#include "totems/TotemKinds.h"
#include "totems/TotemPanel.h"

namespace {

// Formats tried in order for the pictures that are loaded in the first the
// adapter supports.
const std::vector<uint32_t> kCandidates = {gpu::Fmt::A1R5G5B5, gpu::Fmt::A4L4, gpu::Fmt::A8R3G3B2,
                                           gpu::Fmt::A4R4G4B4, gpu::Fmt::A8L8, gpu::Fmt::A8R8G8B8};
// Mip counts passed to the loader: the names say 0 asks for the full chain and 1 for a single
// level.
constexpr uint32_t kFullChain = 0;
constexpr uint32_t kOneLevel = 1;

// Picks the loader call: Plain uses LoadTexture with an unknown format, Alpha uses
// LoadTextureWithAlpha, and Candidates uses LoadTextureAnyFormat with kCandidates.
enum class Load { Plain, Alpha, Candidates };

// Field points at the member that receives the texture, so a single loop over a table fills every
// picture.
struct PanelPicture {
    const char* File;
    Load How;
    uint32_t Mips;
    CSharedPtr<CTexture>* Field;
};

// The colour textures in the order the switch walks them.
constexpr int32_t kSwitchOrder[] = {2, 4, 6, 0, 1, 3, 5};

// Removes only the last extension, so "RedTotem.png" becomes "RedTotem". A name without a dot is
// returned whole.
std::string NameOf(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// An empty texture is skipped. A missing device or a failed remake only logs an error that names
// the texture.
void Recreate(CRenderDevice* device, const CSharedPtr<CTexture>& t, const std::string& path,
              const char* name) {
    if (t.IsNull())
        return;
    if (device == nullptr || gpu::Failed(device->Pictures().Remake(*t, path)))
        LogObject(std::string("Error! ") + name + " Texture Recreate\n");
}

void Release(const CSharedPtr<CTexture>& t) {
    if (!t.IsNull())
        t->ReleaseTexture();
}

} // namespace

// Without a device nothing loads. Pictures load in table order, and the first failure returns
// false. Members loaded before it are kept, and those after it are left as they were.
bool CTotemPanel::LoadTextures(const std::string& folder) {
    if (Device.IsNull())
        return false;
    const PanelPicture pictures[] = {
        {"SmallTotem1.png", Load::Plain, kOneLevel, &TexSmallTotem},
        {"TotemShadows.jpg", Load::Alpha, kOneLevel, &TexShadows},
        {"TotemLights.png", Load::Plain, kFullChain, &TexLights},
        {"TimeDigits.png", Load::Plain, kFullChain, &TimeDigits},
        {"RedTotem.png", Load::Plain, kFullChain, &ColourTextures[2]},
        {"OrangeTotem.png", Load::Plain, kFullChain, &ColourTextures[4]},
        {"VioletTotem.png", Load::Plain, kFullChain, &ColourTextures[6]},
        {"VioletGlowRays.tga", Load::Plain, kFullChain, &TexGlowRays},
        {"GreenTotem.png", Load::Plain, kFullChain, &ColourTextures[0]},
        {"Unigem.tga", Load::Plain, kFullChain, &TexUnigem},
        {"YellowTotem.png", Load::Plain, kFullChain, &ColourTextures[1]},
        {"BlueTotem.png", Load::Plain, kFullChain, &ColourTextures[3]},
        {"SteelCapsT.png", Load::Plain, kFullChain, &TexSteelCaps},
        {"WhiteTotem.png", Load::Plain, kFullChain, &ColourTextures[5]},
        {"PaintStream.png", Load::Plain, kFullChain, &TexPaintStream},
        {"PaintDrop.png", Load::Candidates, kFullChain, &TexPaintDrop},
        {"TotemBase.tga", Load::Plain, kOneLevel, &TexBase},
        {"TotemDark2.tga", Load::Plain, kOneLevel, &TexDark},
        {"TotemContour.png", Load::Candidates, kOneLevel, &TexContour},
    };
    // Safe to dereference here because the null device case returned above.
    CRenderDevice& device = *Device;
    for (const PanelPicture& p : pictures) {
        const std::string path = folder + p.File;
        const std::string name = NameOf(p.File);
        switch (p.How) {
        case Load::Plain:
            *p.Field =
                device.LoadTexture(path, name, p.Mips, 0, gpu::Pool::Managed, gpu::Fmt::Unknown);
            break;
        case Load::Alpha:
            *p.Field = device.LoadTextureWithAlpha(path, name, false, 0, gpu::Pool::Managed);
            break;
        case Load::Candidates:
            *p.Field =
                device.LoadTextureAnyFormat(path, name, kCandidates, p.Mips, 0, gpu::Pool::Managed);
            break;
        }
        // A texture may wait to be made: a failed load leaves none at all.
        if (p.Field->IsNull()) {
            // The log names the full file, and the load stops at this picture.
            LogObject(std::string("Unable to load ") + p.File + " Texture!\n");
            return false;
        }
    }
    return true;
}

// Only stores the pointers. The three shop pictures stored here are the ones SetTier draws with
// and the ones RecreateTextures releases on leaving the shop.
void CTotemPanel::SetSharedTextures(CSharedPtr<CTexture> halo, CSharedPtr<CTexture> spellFuzzy,
                                    CSharedPtr<CTexture> fireCloud,
                                    CSharedPtr<CTexture> starParticle, CSharedPtr<CTexture> twirl,
                                    CSharedPtr<CTexture> panelGlass, CSharedPtr<CTexture> gemFlares,
                                    CSharedPtr<CTexture> lightning, CSharedPtr<CTexture> spark,
                                    CSharedPtr<CTexture> cloud, CSharedPtr<CTexture> chain,
                                    CSharedPtr<CTexture> chainAlt, CSharedPtr<CTexture> shopColor,
                                    CSharedPtr<CTexture> shopMul, CSharedPtr<CTexture> shopBW) {
    TexHalo = halo;
    TexSpellFuzzy = spellFuzzy;
    TexFireCloud = fireCloud;
    TexStarParticle = starParticle;
    TexTwirl = twirl;
    TexPanelGlass = panelGlass;
    TexGemFlares = gemFlares;
    TexLightning = lightning;
    TexSpark = spark;
    TexCloud = cloud;
    TexChain = chain;
    TexChainAlt = chainAlt;
    TexShopColor = shopColor;
    TexShopMul = shopMul;
    TexShopBW = shopBW;
}

// Lists each colour texture in kSwitchOrder with its file: for a picture named P, the shop file is
// PShop.png and the quest file is P.png, both under folder. In shop mode the three shop textures
// follow with empty paths.
std::vector<CTotemPanel::Switched> CTotemPanel::SwitchedTextures(int32_t shop,
                                                                  const std::string& folder) {
    std::vector<Switched> out;
    for (int32_t colour : kSwitchOrder) {
        const std::string picture = TotemKind(colour).Picture;
        const std::string file = picture + (shop ? "Shop.png" : ".png");
        out.push_back({ColourTextures[static_cast<size_t>(colour)], folder + file, picture});
    }
    // The shop's own pictures come with the screens; until then there are none.
    if (shop) {
        out.push_back({TexShopColor, "", "ShopColor"});
        out.push_back({TexShopMul, "", "ShopMul"});
        out.push_back({TexShopBW, "", "ShopBW"});
    }
    return out;
}

// Leaving the shop releases the three shop pictures before the switch. Each listed texture is then
// remade from its path, and the current mode is recorded in ShopTextures.
void CTotemPanel::RecreateTextures(int32_t shop, const std::string& folder) {
    CRenderDevice* device = Device.Get();
    // The level's panel keeps its covers and contours: it stands, and then
    // fades with its screen, while the shop's pictures are being made.
    if (!shop) {
        Release(TexShopColor);
        Release(TexShopMul);
        Release(TexShopBW);
    }
    for (const Switched& s : SwitchedTextures(shop, folder))
        Recreate(device, s.Texture, s.Path, s.Name.c_str());
    ShopTextures = shop ? 1 : 0;
}

// Queues remakes of the same list that RecreateTextures would remake, without carrying them out.
// Without a device it does nothing.
void CTotemPanel::StageTextures(int32_t shop, const std::string& folder) {
    if (Device.IsNull())
        return;
    for (const Switched& s : SwitchedTextures(shop, folder))
        Device->Pictures().StageRemake(s.Texture, s.Path);
}
