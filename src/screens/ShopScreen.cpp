// The shop's construction, layout and texts, tier bookkeeping, opening and
// closing, and its frame.
#include "screens/ShopScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "bonuses/Bonus.h"
#include "bonuses/BonusManager.h"
#include "effects/ParticleParametres.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemsManager.h"
#include "effects/SpriteCrackKeeper.h"
#include "engine/Constants.h"
#include "engine/IniHelpers.h"
#include "engine/Random.h"
#include "engine/RenderDevice.h"
#include "engine/SpriteLayer.h"
#include "engine/SpriteQuad.h"
#include "engine/StringTable.h"
#include "engine/TextFormat.h"
#include "engine/TextIds.h"
#include "engine/TextLayer.h"
#include "engine/TextPass.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "playfield/PlayField.h"
#include "screens/ScreensManager.h"
#include "totems/LevelParams.h"
#include "totems/LevelRules.h"
#include "ui/UxForm.h"
#include "ui/UxWindow.h"

namespace {

// rect in LoadLayout multiplies the INI pixel values by this: 256 becomes 0.5.
constexpr float kTexel = 1.0f / 512.0f;
// Page pixels (1024 x 768, y down) to virtual units.
constexpr float kHalfWidth = 512.5f;
// Half the page plus half a pixel: pixel x 0 maps to -512.5, and pixel y 0 to +384.5.
constexpr float kHalfHeight = 384.5f;
// Used for the longest level time when the play field has no level parameters. The time dial in
// SetItemTier divides by it.
constexpr float kMaxLevelTime = 720.0f;
// Fades of a newly offered item (slow) and of a bought one.
constexpr float kSlowFade = 0.5f;
constexpr float kQuickFade = 5.0f;
// Used as the fly time of a bought item's preview, and as the life of halos and pulses whose
// configured life is not positive.
constexpr float kQuickTime = 0.05f;
constexpr float kGroupFade = 5.0f;
// A fade without a speed happens at once.
constexpr float kInstantFade = 1000.0f;
// The rays turn a square 0.703125 wide about the texture's centre.
constexpr float kRaysHalf = 0.3515625f;
// The sand box: the glass lies a tenth behind the front, the dust 1.1 in
// front of the glass.
constexpr float kGlassBehind = 0.1f;
constexpr float kDustBefore = 1.1f;
constexpr int32_t kDustCount = 160;
constexpr float kDustRate = 40.0f;
constexpr float kDustSpeed = 12.0f;
constexpr float kNoteScale = 22.0f;
// Stub bursts: two halos turning either way and the cover cracking apart.
constexpr float kHaloBehind = 3.0f;
constexpr float kHaloStartScale = 0.1f;
constexpr float kHaloGrowth = 1.9f;
constexpr int32_t kHaloOrderShift = -2;
constexpr float kCrackSize = 28.0f;
// Passed in FireStubs as the crack keeper's four cover values, together with the kCrackGrid by
// kCrackGrid grid.
constexpr float kCrackCover[4] = {0.765625f, 0.765625f, 0.875f, 0.875f};
constexpr int32_t kCrackGrid = 4;
constexpr float kCrackFloor = -400.0f;
constexpr float kCrackGravity = 300.0f;
constexpr float kCrackSpeed = 150.0f;
// FireStubs divides this by ten, so the keeper gets a spread of 250.
constexpr float kCrackSpeedSpread = 2500.0f;
constexpr int32_t kCrackCount = 40;
// Pointer pulses over the slots that can still take a star.
constexpr float kPulseSize = 24.0f;
constexpr float kPulseEndSize = 72.0f;
constexpr int32_t kPulseOrderShift = -4;

// A non-positive speed becomes kInstantFade, so callers can use 1 / result and always get a finite
// time.
float SafeSpeed(float speed) {
    return speed > 0.0f ? speed : kInstantFade;
}

// Scales only the top byte, rounding down and capping at 255, and keeps the low 24 bits. A top
// byte of 255 scaled by 0.5 gives 127, since 127.5 is floored.
uint32_t ScaleAlpha(uint32_t argb, float factor) {
    const auto a = static_cast<uint32_t>(std::floor(static_cast<float>(argb >> 24) * factor));
    return (std::min(a, 255u) << 24) | (argb & 0x00FFFFFFu);
}

} // namespace

// Keeps the shared pointers it is given. The reserves only size the star and cover lists ahead of
// use.
CShopScreen::CShopScreen(CSharedPtr<CScreensManager> s, CSharedPtr<CPlayField> field,
                         CSharedPtr<CParticleSystemsManager> a, CSharedPtr<CSpriteLayer> layer,
                         CSharedPtr<CParticleSystemsManager> b, CSharedPtr<CTextLayer> texts,
                         CSharedPtr<CBitmapFont> f)
    : screens(s), playField(field), effectsA(a), sprites(layer), effectsB(b), textLayer(texts),
      font(f) {
    stars.reserve(80);
    covers.reserve(60);
}

// Stars are cleared first. The sprite lists then leave the sprite layer before being emptied, the
// particle effects stop, and the note leaves the text layer.
CShopScreen::~CShopScreen() {
    stars.clear();
    auto remove = [this](std::vector<CSharedPtr<CSpriteQuad>>& list) {
        if (!sprites.IsNull())
            for (const auto& s : list)
                sprites->Remove(s);
        list.clear();
    };
    remove(sandboxSprites);
    remove(covers);
    remove(stubs);
    StopEffects();
    if (!note.IsNull() && !textLayer.IsNull())
        textLayer->Remove(note);
}

// ---------------------------------------------------------------------------
// Layout and textures

void CShopScreen::LoadLayout(const char* file, const char* section, int32_t value) {
    // Reads every layout field from the INI section, using the given defaults. Page pixels (y
    // down) become centred virtual units with y up, and z is kept as read. value is stored in
    // gameValue.
    gameValue = value;
    CShopLayout& l = layout;
    l.NoteFormat = GetString(txt::kSeconds);
    auto f = [&](const char* key, const char* def) { return GetIniFloat(file, section, key, def); };
    auto rect = [&](float out[4], const char* key, const char* def) {
        GetIniFloat4(out, file, section, key, def);
        for (int k = 0; k < 4; ++k)
            out[k] *= kTexel;
    };
    auto colour = [&](const char* key, const char* def) {
        return GetIniColour(file, section, key, def);
    };
    auto alphaOf = [](uint32_t argb) { return static_cast<float>(argb >> 24) / 255.0f; };

    GetIniFloat2(l.BackgroundTSpeed, file, section, "BackgroundTSpeed", "0.25 -0.1545");
    GetIniFloat2(l.BackgroundTSize, file, section, "BackgroundTSize", "1 0.75");
    l.BonusZShift = f("BonusZShift", "-20");
    // The INI value is a fraction of kPi and is negated: the default -0.125 becomes 0.125·kPi,
    // which TurnRaysAndBackground adds per unit of dt.
    l.SandboxRaysW = -f("SandboxRaysW", "-0.125") * kPi;
    l.SandboxFrontZOrderShift = GetIniInt(file, section, "SandboxFrontZOrderShift", "-10");
    float front[3] = {};
    GetIniFloat3(front, file, section, "SandboxFrontPos", "425 304 -20");
    GetIniFloat2(l.SandboxFrontSize, file, section, "SandboxFrontSize", "178 60");
    // The position is the front's centre. The defaults 425 304 with size 178 60 give x = 425 + 89
    // - 512.5 = 1.5 and y = 384.5 - (304 + 30) = 50.5.
    l.SandboxFrontPos = CVector3(front[0] + l.SandboxFrontSize[0] / 2.0f - kHalfWidth,
                                 kHalfHeight - (front[1] + l.SandboxFrontSize[1] / 2.0f), front[2]);
    rect(l.SandboxFrontT, "SandboxFrontT", "162 440 340 500");
    rect(l.SandboxGlassT, "SandboxGlassT", "0 380 178 440");
    l.SandboxGlassColor = colour("SandboxGlassColor", "108 200 247 255");
    l.SandboxDustSize = f("SandboxDustSize", "10");
    l.SandboxDustColor = colour("SandboxDustColor", "247 217 107 127");
    // alphaOf reads the colour's top byte as a 0..1 fraction: 127 gives about 0.498.
    l.SandboxDustAlpha = alphaOf(l.SandboxDustColor);
    float noteAt[3] = {};
    GetIniFloat3(noteAt, file, section, "SandboxNote", "514 334 -21");
    l.SandboxNote = CVector3(noteAt[0] - kHalfWidth, kHalfHeight - noteAt[1], noteAt[2]);
    l.SandboxNoteColor = colour("SandboxNoteColor", "255 255 72 255");
    l.SandboxNoteAlpha = alphaOf(l.SandboxNoteColor);
    // Fills one table per tier count n, from 3 to kMaxTiers, with a row for each place from 1 to
    // n. Keys follow the pattern, such as "Star3Shift1", and table index 0 holds n = 3. The y
    // offset is negated so that it points up.
    auto shifts = [&](float table[CShopLayout::kShiftTables][CUpgradeState::kMaxTiers][2],
                      const char* pattern) {
        for (int32_t n = 3; n <= CUpgradeState::kMaxTiers; ++n)
            for (int32_t place = 1; place <= n; ++place) {
                float* s = table[n - 3][place - 1];
                GetIniFloat2(s, file, section, FormatText(pattern, {n, place}).c_str(), "31 -5");
                s[1] = -s[1];
            }
    };
    shifts(l.StarShift, "Star%dShift%d");
    l.StarsZShift = f("StarsZShift", "-30");
    l.StarsZOrderShift = GetIniInt(file, section, "StarsZOrderShift", "-30");
    float bank[3] = {};
    GetIniFloat3(bank, file, section, "StarsSrcPanel", "381 743 264");
    // The bank's pixel position becomes virtual units in the same way; its z is taken as read.
    l.StarsSrcPanel = CVector3(bank[0] - kHalfWidth, kHalfHeight - bank[1], bank[2]);
    l.StarFlySpeed = f("StarFlySpeed", "2500");
    GetIniFloat2(l.StarStationToFly, file, section, "StarStationToFly", "-2 -1");
    // Only the y of this offset is flipped, to match the page's y-down pixels.
    l.StarStationToFly[1] = -l.StarStationToFly[1];
    l.StarTailSize = f("StarTailSize", "32");
    l.StarTailColor = colour("StarTailColor", "255 255 127 255");
    l.StarTailIntensity = f("StarTailIntensity", "80");
    l.StubHaloColor = colour("StubHaloColor", "255 127 127 255");
    l.StubHaloSize = f("StubHaloSize", "80");
    l.StubHaloLifeTime = f("StubHaloLifeTime", "0.5");
    l.StubT = f("StubT", "0.4");
    shifts(l.StubShift, "Stub%dShift%d");
    l.DisabledAlpha = f("DisabledAlpha", "0.5");
    l.PointersT = f("PointersT", "1");
    l.PointersColor = colour("PointersColor", "255 255 120 255");
    l.PointersLifeTime = f("PointersLifeTime", "1");
}

// The order is relied on elsewhere: 0 front, 1 glass, 2 dust, 3 first star texture (also the
// cracks), 6 halo and 7 pointer.
void CShopScreen::SetControlTextures(CSharedPtr<CTexture> frontColour, CSharedPtr<CTexture> glassBW,
                                     CSharedPtr<CTexture> dust, CSharedPtr<CTexture> starsA,
                                     CSharedPtr<CTexture> starsB, CSharedPtr<CTexture> tail,
                                     CSharedPtr<CTexture> halo, CSharedPtr<CTexture> pointer) {
    textures = {frontColour, glassBW, dust, starsA, starsB, tail, halo, pointer};
}

// The item texts are loaded from the given file into the upgrade state.
void CShopScreen::UseGameFiles(std::string graphics, const std::string& itemTexts) {
    graphicsFolder = std::move(graphics);
    upgrades.LoadTexts(itemTexts.c_str());
}

// ---------------------------------------------------------------------------
// What the player owns

void CShopScreen::SetGoldenStars(int32_t count) {
    upgrades.stars = count;
}

// Resets the upgrade state for a new quest and empties the star bank.
void CShopScreen::StartNewQuest() {
    upgrades.ResetForNewQuest();
    upgrades.stars = 0;
}

// The tiers are copied from the start of the state's tier array, which must be at least as long as
// tiers.
void CShopScreen::RestoreUpgrades(std::span<const int32_t> tiers, int32_t count) {
    std::copy(tiers.begin(), tiers.end(), upgrades.tier.begin());
    upgrades.stars = count;
    // A save's tiers index texts, tables and shapes: keep them in range.
    upgrades.ClampTiers();
}

void CShopScreen::OfferTiersAt(int32_t lvl) {
    upgrades.SetOfferedTiers(lvl);
}

// ---------------------------------------------------------------------------
// Tiers

void CShopScreen::WriteTiers() {
    if (!playField.IsNull())
        upgrades.WriteTiers(playField->GetTotems().Tiers);
}

// Unknown items are ignored. A totem item passes its tier to the totem whose colour is object[i]
// and refreshes the shop's copy of it. A bonus item swaps its preview. Any other kind stores the
// tier and updates its own display.
void CShopScreen::SetItemTier(int32_t item, int32_t newTier, int32_t slow) {
    if (!CUpgradeState::IsItem(item))
        return;
    const size_t i = ItemIndex(item);
    switch (upgrades.kind[i]) {
    case CUpgradeState::kTotem: {
        upgrades.tier[i] = newTier;
        const int32_t colour = upgrades.object[i];
        if (playField.IsNull() || colour < 0 || colour >= kColours)
            return;
        playField->GetTotems().SetTier(colour, newTier, slow ? kSlowFade : kQuickFade);
        totemCopies[ItemIndex(colour)] = playField->GetTotems().ShopTotems[ItemIndex(colour)];
        return;
    }
    case CUpgradeState::kBonus: {
        const int32_t slot = item - CUpgradeState::kFirstBonusItem;
        // A bonus still locked (tier below 0) has its lock windows faded out. Whatever the tier,
        // the old preview flies out before the new tier is stored.
        if (upgrades.tier[i] < 0 && !screens.IsNull())
            screens->RemoveWindowEffect(screens->ShopGroups60[ItemIndex(slot)],
                                        slow ? kSlowFade : kQuickFade);
        DropBonusPreview(slot, kQuickTime);
        upgrades.tier[i] = newTier;
        if (screens.IsNull() || screens->ShopGroups60[ItemIndex(slot)].Windows.empty())
            return;
        const CSharedPtr<CUxWindow>& w = screens->ShopGroups60[ItemIndex(slot)].Windows.front();
        // The new preview flies in at the first lock window's spot, moved in depth by BonusZShift.
        ShowBonusPreview(slot, w->Position.X, w->Position.Y, w->Position.Z + layout.BonusZShift,
                         slow ? kSlowTime : kQuickTime);
        return;
    }
    default:
        break;
    }
    // Kinds other than totem and bonus reach this point.
    upgrades.tier[i] = newTier;
    if (screens.IsNull())
        return;
    if (item == CUpgradeState::kItemLevelTime) {
        // The dial shows the tier's time as a fraction of the longest level time: a tier value of
        // 360 against the default 720 gives 0.5.
        const float longest = playField.IsNull() || playField->GetLevelParams() == nullptr
                                  ? kMaxLevelTime
                                  : playField->GetLevelParams()->MaxLevelTime;
        screens->SetTimeUpgradeDial(CLevelRules::UpgradeTierValue(newTier) / longest);
    } else if (item == CUpgradeState::kItemSeconds) {
        SetNoteText();
    } else if (item == CUpgradeState::kItemCount) {
        // Only the group numbered by the new tier fades in and every other group fades out, so a
        // tier with no group fades them all out.
        for (int32_t j = 0; j < static_cast<int32_t>(screens->ShopGroups100.size()); ++j) {
            if (j == newTier)
                screens->AddWindowEffect(screens->ShopGroups100[ItemIndex(j)], kGroupFade);
            else
                screens->RemoveWindowEffect(screens->ShopGroups100[ItemIndex(j)], kGroupFade);
        }
    }
}

// Sell is enabled from tier 1 up. Buy needs the item on sale (tier not negative, at least one tier
// offered), and its tier plus the stars flying to it must stay below the offer. For example, tier
// 1, one star flying and 3 offered gives 2 < 3, so Buy is enabled.
void CShopScreen::RefreshItemButtons() {
    for (int32_t item = 0; item < kItems; ++item) {
        const size_t i = ItemIndex(item);
        if (const CSharedPtr<CUxWindow> a = Control(kCodeSell, item); !a.IsNull())
            a->SetEnabled(upgrades.tier[i] > 0 ? 1 : 0);
        const CSharedPtr<CUxWindow> b = Control(kCodeBuy, item);
        if (b.IsNull())
            continue;
        const bool onSale = upgrades.tier[i] >= 0 && upgrades.offered[i] >= 1;
        const int32_t pending = upgrades.tier[i] + CountTokens(CShopStar::kToItem, item);
        b->SetEnabled(onSale && pending < upgrades.offered[i] ? 1 : 0);
    }
}

// The bank plus tokens returning from a drop or a sale, and those being dragged.
int32_t CShopScreen::CountActiveItems() const {
    return upgrades.stars + CountTokens(CShopStar::kDropReturn) +
           CountTokens(CShopStar::kSaleReturn) + CountTokens(CShopStar::kDragged);
}

// Applies the same rule as the Buy button in RefreshItemButtons.
bool CShopScreen::HasAffordableItem() const {
    for (int32_t item = 0; item < kItems; ++item) {
        const size_t i = ItemIndex(item);
        // The "+" button's rule: an item not on sale takes no star.
        if (upgrades.tier[i] < 0 || upgrades.offered[i] < 1)
            continue;
        if (upgrades.tier[i] + CountTokens(CShopStar::kToItem, item) < upgrades.offered[i])
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Opening and closing

void CShopScreen::Enter(int32_t open, float speed, int32_t lvl) {
    pointerTimer = 0.0f;
    level = lvl;
    if (!open) {
        ClosePage(speed);
        return;
    }
    // Its pictures asked for by the game with the shop's form, or now.
    if (!std::exchange(pagePrepared, false)) {
        PreparePage();
        pagePrepared = false;
    }
    OpenPage(speed);
}

// Items with less than one tier on offer are drawn at DisabledAlpha; all others are opaque.
float CShopScreen::OfferAlpha(int32_t item) const {
    return upgrades.offered[ItemIndex(item)] < 1 ? layout.DisabledAlpha : 1.0f;
}

// list must be 0, 1 or 2, the time, seconds and count decorations as OpenPage passes them. Windows
// beyond the colour list are left alone. When the item is not offered, each colour's alpha is
// scaled by DisabledAlpha.
void CShopScreen::TintDecorations(int32_t list, bool offered) {
    if (screens.IsNull())
        return;
    CScreensManager& s = *screens;
    const CWindowList* windows[3] = {&s.ShopTintWindowsA, &s.ShopTintWindowsB, &s.ShopTintWindowsC};
    const std::vector<uint32_t>* colours[3] = {&s.ShopTintsA(), &s.ShopTintsB(), &s.ShopTintsC()};
    const CWindowList& w = *windows[list];
    const std::vector<uint32_t>& c = *colours[list];
    for (size_t k = 0; k < w.size() && k < c.size(); ++k)
        if (!w[k].IsNull())
            w[k]->SetColour(offered ? c[k] : ScaleAlpha(c[k], layout.DisabledAlpha));
}

// Acts only when the device knows "ShopFrame". With recreate, a frame without a texture is remade.
// Without it, a texture that is made or deferred is released.
void CShopScreen::ReleasePageTexture(bool recreate) {
    if (screens.IsNull() || screens->RenderDevice().IsNull() ||
        screens->RenderDevice()->FindTexture("ShopFrame") < 0)
        return;
    CSharedPtr<CTexture> frame = screens->RenderDevice()->GetTexture("ShopFrame");
    if (recreate && !frame->HasTexture())
        screens->RenderDevice()->Pictures().Remake(*frame);
    else if (!recreate && (frame->HasTexture() || frame->Deferred()))
        frame->ReleaseTexture(); // made or on its way: not shown again
}

// Stages the frame, then the panel's set-1 textures when a graphics folder is known, then the shop
// form's textures.
void CShopScreen::StagePage() {
    if (screens.IsNull() || screens->RenderDevice().IsNull())
        return;
    screens->RenderDevice()->Pictures().StageRemake(screens->RenderDevice()->GetTexture("ShopFrame"));
    if (!playField.IsNull() && !graphicsFolder.empty())
        playField->GetTotems().StageTextures(1, graphicsFolder);
    if (!screens->Form(CScreensManager::kShop).IsNull())
        screens->StageTexturesOf(*screens->Form(CScreensManager::kShop));
}

// Asks for the page's pictures and attaches Enter(1, speed, lvl) to that request on the change.
// Then the shop screen opens. The flag set by PreparePage makes that Enter skip a second request.
void CShopScreen::OpenWith(CScreenChange& change, float speed, int32_t lvl) {
    change.Wait(PreparePage(), "the shop's page").With([this, speed, lvl] {
        Enter(1, speed, lvl);
    });
    change.Open(EScreen::kShop, speed);
}

// pagePrepared is set first, so Enter knows the pictures were asked for even when this returns
// early. The frame is remade and the panel's set-1 textures are recreated. Every picture the page
// draws then goes into one request. Without a play field, a graphics folder or a device, the
// ticket is empty.
CPictureTicket CShopScreen::PreparePage() {
    pagePrepared = true;
    ReleasePageTexture(true);
    if (playField.IsNull() || graphicsFolder.empty())
        return CPictureTicket();
    CTotemPanel& panel = playField->GetTotems();
    panel.RecreateTextures(1, graphicsFolder);
    if (screens.IsNull() || screens->RenderDevice().IsNull())
        return CPictureTicket();
    // Everything the page draws beside its form: the frame, the figures and
    // the panel's shop pictures, its stars and sand box, and the bonuses its
    // beds may show.
    std::vector<CSharedPtr<CTexture>> pictures(panel.ColourTextures.begin(),
                                               panel.ColourTextures.end());
    pictures.insert(pictures.end(), {panel.TexShopColor, panel.TexShopMul, panel.TexShopBW,
                                     screens->RenderDevice()->GetTexture("ShopFrame")});
    pictures.insert(pictures.end(), textures.begin(), textures.end());
    // Each bonus slot adds the textures of its object's handles, locked or not.
    if (!playField->GetBonuses().IsNull())
        for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot) {
            const int32_t item = CUpgradeState::kFirstBonusItem + slot;
            const std::vector<CSharedPtr<CTexture>> drawn =
                playField->GetBonuses()->HandlesFor(upgrades.object[ItemIndex(item)]).Textures;
            pictures.insert(pictures.end(), drawn.begin(), drawn.end());
        }
    return screens->RenderDevice()->Pictures().Request(pictures);
}

// A positive speed starts a fade-in that RunFade drives. Otherwise the page shows fully at once.
// fade is the speed passed to the totems and the sand box, which is kInstantFade when speed is not
// positive.
void CShopScreen::OpenPage(float speed) {
    if (speed > 0.0f) {
        fadeDirection = 1;
        fadeSpeed = speed;
    } else {
        fadeDirection = 0;
        fadeSpeed = 0.0f;
        fadeLevel = 1.0f;
    }
    const float fade = SafeSpeed(speed);
    if (!playField.IsNull()) {
        CTotemPanel& panel = playField->GetTotems();
        // The way back to play is made ready while the shop shows.
        if (!graphicsFolder.empty())
            panel.StageTextures(0, graphicsFolder);
        // Tiers reach the panel before it refreshes, and the shop copies of the totems are taken
        // after.
        WriteTiers();
        panel.RefreshTiers(fade);
        totemCopies = panel.ShopTotems;
    }
    // Passing the current tier back in sets the time dial without changing any tier.
    SetItemTier(CUpgradeState::kItemLevelTime, upgrades.tier[CUpgradeState::kItemLevelTime], 0);
    TintDecorations(0, upgrades.offered[CUpgradeState::kItemLevelTime] > 0);
    MakeSandbox(fade);
    TintDecorations(1, upgrades.offered[CUpgradeState::kItemSeconds] > 0);
    if (!screens.IsNull()) {
        // Only the count group for the current count tier is shown; the others are hidden at once,
        // with no fades.
        for (int32_t j = 0; j < static_cast<int32_t>(screens->ShopGroups100.size()); ++j)
            CScreensManager::SetWindowsVisible(screens->ShopGroups100[ItemIndex(j)].Windows,
                                               j == upgrades.tier[CUpgradeState::kItemCount] ? 1
                                                                                             : 0);
    }
    TintDecorations(2, upgrades.offered[CUpgradeState::kItemCount] > 0);
    // The loop stops at the first slot that has no lock group.
    for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot) {
        const int32_t item = CUpgradeState::kFirstBonusItem + slot;
        if (screens.IsNull() || ItemIndex(slot) >= screens->ShopGroups60.size())
            break;
        const CWindowList& group = screens->ShopGroups60[ItemIndex(slot)].Windows;
        if (upgrades.tier[ItemIndex(item)] < 0) {
            // The lock comes back from a bought bonus's fade at the page's
            // own alpha: it fades in with the page.
            CScreensManager::SetWindowsVisible(group, 1);
            CScreensManager::SetWindowsAlpha(group, screens->Form(CScreensManager::kShop)->Alpha);
            DropBonusPreview(slot, 0.0f);
        } else {
            CScreensManager::SetWindowsVisible(group, 0);
            // A fly-in is opaque half-way through: flown for twice the
            // page's fade, the bonus comes in step with its bed, never
            // standing whole over a page that has hardly begun.
            if (!group.empty())
                ShowBonusPreview(slot, group.front()->Position.X, group.front()->Position.Y,
                                 group.front()->Position.Z + layout.BonusZShift, 2.0f / fade);
        }
    }
    BuildStars(speed);
    BuildSlotCovers(speed);
    RefreshItemButtons();
    // The picture, sell and buy controls of items with nothing offered take the dimmed colour.
    for (int32_t item = 0; item < kItems; ++item) {
        const uint32_t c = upgrades.offered[ItemIndex(item)] < 1 ? kDimmed : kOpaqueWhite;
        for (int32_t code : {kCodePicture, kCodeSell, kCodeBuy})
            if (const CSharedPtr<CUxWindow> w = Control(code, item); !w.IsNull())
                w->SetColour(c);
    }
    // A hover of {-1, -1, -1} differs from any real one, so ShowHover writes its help text on the
    // next call.
    lastHover = {-1, -1, -1};
    if (!screens.IsNull())
        screens->SetShopHelpText(GetString(txt::kShopHelp));
    // A shown count of -1 differs from any bank at or above zero, so ShowStarCount rewrites the
    // label now.
    shownStars = -1;
    ShowStarCount();
}

// Rebuilt at each opening. The old sprites leave the layer, then the front and the glass behind it
// are made at the front's position and size. The dust restarts and the seconds note is remade.
// Everything dims by DisabledAlpha when the seconds item has nothing offered.
void CShopScreen::MakeSandbox(float speed) {
    auto retire = [this](std::vector<CSharedPtr<CSpriteQuad>>& list) {
        if (!sprites.IsNull())
            for (const auto& s : list)
                sprites->Remove(s);
        list.clear();
    };
    retire(sandboxSprites);
    const bool dim = upgrades.offered[CUpgradeState::kItemSeconds] < 1;
    const float dimming = dim ? layout.DisabledAlpha : 1.0f;
    const float formDepth = FormDepth();
    const CVector3& p = layout.SandboxFrontPos;
    // Each quad uses textures[texture], sets frame 0 to the uv rectangle and stores its draw order
    // in Key. AddFadingIn then fades it in at speed and adds it to the layer.
    auto add = [&](int32_t texture, float z, const float uv[4], int32_t order, uint32_t colour) {
        CSharedPtr<CSpriteQuad> s(new CSpriteQuad(p.X, p.Y, z, layout.SandboxFrontSize[0],
                                                  layout.SandboxFrontSize[1], colour,
                                                  textures[ItemIndex(texture)], 1));
        s->SetFrameRect(0, uv[0], uv[1], uv[2], uv[3]);
        s->Key = order;
        AddFadingIn(s, speed);
        sandboxSprites.push_back(s);
    };
    const int32_t frontOrder = FormOrder() + layout.SandboxFrontZOrderShift;
    add(0, p.Z + formDepth, layout.SandboxFrontT, frontOrder,
        dim ? ScaleAlpha(kOpaqueWhite, dimming) : kOpaqueWhite);
    // The glass lies kGlassBehind further back and one order below the front.
    add(1, p.Z + formDepth - kGlassBehind, layout.SandboxGlassT, frontOrder - 1,
        ScaleAlpha(layout.SandboxGlassColor, dimming));

    MakeDust(dimming);

    // An earlier note leaves the text layer before it is replaced. Without a font or a text layer,
    // no note exists.
    if (!note.IsNull() && !textLayer.IsNull())
        textLayer->Remove(note);
    note = CSharedPtr<CTextSprite>();
    if (font.IsNull() || textLayer.IsNull())
        return;
    note = CSharedPtr<CTextSprite>(new CTextSprite(font));
    note->PassTag = TextPass::kTop;
    note->Position =
        CVector3(layout.SandboxNote.X, layout.SandboxNote.Y, layout.SandboxNote.Z + formDepth);
    note->ScaleX = note->ScaleY = kNoteScale;
    note->Alignment = CTextSprite::AlignCentre;
    note->Colour = ScaleAlpha(layout.SandboxNoteColor, dimming);
    SetNoteText();
    SetNoteAlpha();
    textLayer->Add(note);
}

// The old system's emission is ended rather than stopped before a new system takes its place.
void CShopScreen::MakeDust(float dimming) {
    if (!sandboxDust.IsNull())
        sandboxDust->EndEmission();
    sandboxDust = CSharedPtr<CParticleSystem>();
    if (effectsA.IsNull())
        return;
    // Dust drifts up from the sand along the box; dimmed with the box.
    const CVector3& p = layout.SandboxFrontPos;
    const float s = layout.SandboxDustSize;
    const float a = layout.SandboxDustAlpha;
    // Because the glass lies 0.1 behind the front, the dust plane ends up 1.0 in front of the
    // front face.
    const float z = p.Z + FormDepth() - kGlassBehind + kDustBefore;
    // The emitter covers the box's width less one and a half dust sizes, by a quarter of its
    // height: 178 - 15 = 163 by 15 with the defaults.
    CSmokesSpringParametres block(p.X, p.Y, z, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                  layout.SandboxFrontSize[0] - 1.5f * s,
                                  layout.SandboxFrontSize[1] * 0.25f, 1.0f, 0.25f,
                                  ScaleAlpha(layout.SandboxDustColor, dimming), 0);
    block.Speed = kDustSpeed;
    block.SpeedVariation = kDustSpeed * 0.25f;
    block.Lift = kDustSpeed;
    block.LiftVariation = kDustSpeed * 0.25f;
    block.Size = s;
    block.SizeVariation = s * 0.5f;
    block.Growth = s * 0.1f;
    block.GrowthVariation = s * 0.025f;
    // The fade rates follow the dust's alpha, with fade-in twice as fast as fade-out.
    block.FadeOutRate = a;
    block.FadeOutVariation = a * 0.25f;
    block.FadeInRate = 2.0f * a;
    block.EmissionDuration = kForever;
    block.EmissionRate = kDustRate;
    block.ParticleCount = kDustCount;
    sandboxDust = effectsA->AddSmokes(block, kDustCount, textures[2]);
}

// The note's alpha is its configured alpha times fadeLevel: 0.5 at a half-done fade gives 0.25.
void CShopScreen::SetNoteAlpha() {
    if (note.IsNull())
        return;
    note->AlphaMultiplier = layout.SandboxNoteAlpha * fadeLevel;
    note->ApplyColour();
}

// The seconds tier is mapped to its value by CLevelRules and truncated to an integer for the
// format.
void CShopScreen::SetNoteText() {
    if (note.IsNull())
        return;
    const auto seconds = static_cast<int32_t>(
        CLevelRules::UpgradeStepValue(upgrades.tier[CUpgradeState::kItemSeconds]));
    note->SetText(FormatText(layout.NoteFormat, {seconds}));
    note->Rebuild();
}

// Any earlier preview in the slot always flies out first. A bonus is created only for an unlocked
// slot; it is then placed and flown in over time.
void CShopScreen::ShowBonusPreview(int32_t slot, float x, float y, float z, float time) {
    DropBonusPreview(slot, kQuickTime);
    const int32_t item = CUpgradeState::kFirstBonusItem + slot;
    if (playField.IsNull() || playField->GetBonuses().IsNull() ||
        upgrades.tier[ItemIndex(item)] < 0)
        return;
    CSharedPtr<CBonus> bonus;
    playField->GetBonuses()->CreateBonus(bonus, upgrades.object[ItemIndex(item)],
                                         upgrades.tier[ItemIndex(item)], 0, 1);
    if (bonus.IsNull())
        return;
    bonus->Pos[0] = x;
    bonus->Pos[1] = y;
    bonus->Pos[2] = z;
    bonus->SetLayerFlag(0);
    bonus->FarScale = 1.0f;
    // At the board's size, unless that reaches over its bed's rim.
    float size = playField->GetTokenSize();
    if (!screens.IsNull() && ItemIndex(item) < screens->ShopItemPictures().size()) {
        const CUxWindow& bed = *screens->ShopItemPictures()[ItemIndex(item)];
        // The room is half the bed's shorter side less the rim. If the rim were 6, a 100 by 80 bed
        // gives 34. A bonus reaching 1.2 at token size 40 would need 48, so size drops to 34 /
        // 1.2, about 28.3.
        const float room = 0.5f * std::min(bed.Width, bed.Height) - kBedRim;
        if (bonus->Reach() * size > room && room > 0.0f)
            size = room / bonus->Reach();
    }
    bonus->FlyIn(x, y, z, size, 0, 0, 1, time);
    bonusPreviews[ItemIndex(slot)] = bonus;
}

// Flies the slot's preview out and forgets it; an empty slot is ignored.
void CShopScreen::DropBonusPreview(int32_t slot, float time) {
    CSharedPtr<CBonus>& bonus = bonusPreviews[ItemIndex(slot)];
    if (bonus.IsNull())
        return;
    bonus->FarScale = 1.0f;
    bonus->FlyOut(time);
    bonus = CSharedPtr<CBonus>();
}

// With a positive speed, the quad starts transparent and fades to full; otherwise it keeps its
// alpha. It joins the layer either way.
void CShopScreen::AddFadingIn(const CSharedPtr<CSpriteQuad>& s, float speed) const {
    if (speed > 0.0f) {
        s->SetAlpha(0.0f);
        s->FadeSpeed = speed;
        s->FadeTo(1.0f);
    }
    if (!sprites.IsNull())
        sprites->Add(s);
}

// Fades to nothing, with a life equal to the fade's length: speed 5 gives 0.2. speed must not be
// zero, so callers pass SafeSpeed results.
void CShopScreen::Retire(const CSharedPtr<CSpriteQuad>& s, float speed) {
    s->FadeSpeed = speed;
    s->FadeTo(0.0f);
    s->LifeOn = 1;
    s->RemainingLife = 1.0f / speed;
}

// Pending stars are committed before anything fades. A positive speed starts a fade-out. Otherwise
// fadeLevel drops to 0 and the page is dropped at the end.
void CShopScreen::ClosePage(float speed) {
    CommitPendingStars();
    if (speed > 0.0f) {
        fadeDirection = -1;
        fadeSpeed = speed;
    } else {
        fadeDirection = 0;
        fadeLevel = fadeSpeed = 0.0f;
    }
    const float fade = SafeSpeed(speed);
    totemCopies = {};
    if (!playField.IsNull())
        playField->GetTotems().FadeOutAll(fade);
    for (const CSharedPtr<CSpriteQuad>& s : sandboxSprites)
        Retire(s, fade);
    sandboxSprites.clear();
    // The dust in the air settles with the page and goes with it.
    if (!sandboxDust.IsNull())
        sandboxDust->EndEmission();
    for (int32_t slot = 0; slot < CUpgradeState::kBonusItems; ++slot)
        DropBonusPreview(slot, 1.0f / fade);
    for (const CSharedPtr<CShopStar>& t : stars)
        t->Fade(false, fade);
    for (const CSharedPtr<CSpriteQuad>& c : covers)
        Retire(c, fade);
    // The next opening builds its own covers: the list addresses them by
    // position.
    covers.clear();
    // Queued stubs leave the layer at once, without fading.
    if (!sprites.IsNull())
        for (const auto& s : stubs)
            sprites->Remove(s);
    stubs.clear();
    // Closed at once: nothing of the page may stay behind.
    if (fadeDirection == 0)
        DropPage();
}

void CShopScreen::StopEffects() {
    // The dust in the air and the covers' pieces still falling go with the
    // page, not over the next screen.
    if (!sandboxDust.IsNull())
        sandboxDust->Stop();
    sandboxDust = CSharedPtr<CParticleSystem>();
    for (const CSharedPtr<CParticleSystem>& p : coverPieces)
        if (!p.IsNull())
            p->Stop();
    coverPieces.clear();
}

// Final teardown. The note, the stars, the effects, the panel's shop sprites and the frame texture
// go. The panel's play textures are remade if it still holds the shop ones.
void CShopScreen::DropPage() {
    if (!note.IsNull() && !textLayer.IsNull())
        textLayer->Remove(note);
    note = CSharedPtr<CTextSprite>();
    stars.clear();
    StopEffects();
    if (!playField.IsNull())
        playField->GetTotems().DropShopSprites();
    ReleasePageTexture(false);
    if (!playField.IsNull() && !graphicsFolder.empty() && playField->GetTotems().ShopTextures)
        playField->GetTotems().RecreateTextures(0, graphicsFolder);
}

// ---------------------------------------------------------------------------
// The frame

int32_t CShopScreen::Update(float dt, float x, float y) {
    // Becomes 1 only on the frame a fade-in completes; otherwise it stays 0.
    int32_t result = 0;
    CUxForm* form = screens.IsNull() ? nullptr : screens->Form(CScreensManager::kShop).Get();
    if (form != nullptr && form->Visible && form->Active)
        ShowHover(x, y);

    // Tokens move over a snapshot; the ones that arrive land afterwards, so
    // that landing (which rebuilds the bank) never changes the list under
    // the loop.
    const std::vector<CSharedPtr<CShopStar>> moving = stars;
    std::vector<CSharedPtr<CShopStar>> arrived;
    for (const CSharedPtr<CShopStar>& t : moving) {
        if (t->state == CShopStar::kDragged)
            t->SetPosition(std::floor(x) - 0.5f, std::floor(y) + 0.5f, t->z);
        if (t->Update(dt))
            arrived.push_back(t);
    }
    for (const CSharedPtr<CShopStar>& t : arrived) {
        // Each arrival is looked up again, since an earlier Arrive may have changed the list. A
        // token no longer in it is skipped.
        const auto it = std::find(stars.begin(), stars.end(), t);
        if (it != stars.end())
            Arrive(static_cast<size_t>(it - stars.begin()));
    }

    ShowStarCount();

    // The fade may drop the page. The rays, stubs and pulses after it run only while the form is
    // in the required state.
    RunFade(dt, result);
    if (form != nullptr && form->Visible)
        TurnRaysAndBackground(dt);
    if (!stubs.empty())
        FireStubs(dt);
    if (form != nullptr && form->Visible && form->Enabled && form->Active)
        PulsePointers(dt);
    return result;
}

// On a fade-in, once fadeLevel reaches 1, or when there is no speed, new offers are revealed and
// result becomes 1. This happens on that frame only, because the direction returns to 0. At speed
// 2 with dt 0.25, two frames take fadeLevel from 0 to 1. On a fade-out, reaching 0 drops the page.
void CShopScreen::RunFade(float dt, int32_t& result) {
    if (fadeDirection == 1) {
        if (fadeSpeed > 0.0f)
            fadeLevel += dt * fadeSpeed;
        if (fadeLevel >= 1.0f || !(fadeSpeed > 0.0f)) {
            fadeDirection = 0;
            fadeSpeed = 0.0f;
            fadeLevel = 1.0f;
        }
        SetNoteAlpha();
        if (fadeLevel >= 1.0f) {
            RevealNewOffers(level);
            result = 1;
        }
    } else if (fadeDirection == -1) {
        if (fadeSpeed > 0.0f)
            fadeLevel -= dt * fadeSpeed;
        if (fadeLevel <= 0.0f || !(fadeSpeed > 0.0f)) {
            fadeDirection = 0;
            fadeSpeed = fadeLevel = 0.0f;
            DropPage();
        } else {
            SetNoteAlpha();
        }
    }
}

// Plate or picture gives set 1. A sell button gives set 0, and a buy button gives set 2 while
// tiers remain to buy, or 1 otherwise. The second loop overwrites the first, so buttons win. index
// is the next tier, tier + 1, or 0 when not buying and the offer is negative. The help text
// changes only when the triple differs from the last one.
void CShopScreen::ShowHover(float x, float y) {
    int32_t item = -1, set = -1;
    bool buy = false;
    for (int32_t i = 0; i < kItems && item < 0; ++i)
        if (Hit(Control(kCodePlate, i), x, y) || Hit(Control(kCodePicture, i), x, y)) {
            item = i;
            set = 1;
        }
    // The buttons win over the item's picture and plate.
    for (int32_t i = 0; i < kItems; ++i) {
        if (Hit(Control(kCodeSell, i), x, y)) {
            item = i;
            set = 0;
            break;
        }
        if (Hit(Control(kCodeBuy, i), x, y)) {
            item = i;
            buy = true;
            set = upgrades.tier[ItemIndex(i)] < upgrades.offered[ItemIndex(i)] ? 2 : 1;
            break;
        }
    }
    int32_t index = -1;
    if (item >= 0)
        index =
            !buy && upgrades.offered[ItemIndex(item)] < 0 ? 0 : upgrades.tier[ItemIndex(item)] + 1;
    const std::array<int32_t, 3> hover = {item, index, item < 0 ? -1 : set};
    if (hover == lastHover || screens.IsNull())
        return;
    lastHover = hover;
    screens->SetShopHelpText(item < 0 ? GetString(txt::kShopHelp)
                                      : upgrades.Text(set, item, index));
}

// The label is rewritten only when the bank's count has changed.
void CShopScreen::ShowStarCount() {
    if (upgrades.stars == shownStars || screens.IsNull())
        return;
    shownStars = upgrades.stars;
    screens->SetShopStarsText(FormatText(GetString(txt::kShopStars), {shownStars}));
}

// raysAngle is kept in [0, 2π) with one wrap a frame, which holds while one step stays under a
// full turn.
void CShopScreen::TurnRaysAndBackground(float dt) {
    raysAngle += layout.SandboxRaysW * dt;
    if (raysAngle < 0.0f)
        raysAngle += kTwoPi;
    else if (raysAngle >= kTwoPi)
        raysAngle -= kTwoPi;
    const CSharedPtr<CUxWindow>& rays = screens->ShopControl6;
    if (!rays.IsNull() && !rays->Pictures.empty()) {
        // The corners turn a square of half-side kRaysHalf about the texture's centre. At angle 0,
        // p is 0.3515625 and q is 0, giving corners from 0.1484375 to 0.8515625.
        const float p = std::cos(raysAngle) * kRaysHalf, q = std::sin(raysAngle) * -kRaysHalf;
        const CTexCoord corners[4] = {{0.5f - p + q, 0.5f - p - q},
                                      {0.5f + p + q, 0.5f - p + q},
                                      {0.5f + p - q, 0.5f + p + q},
                                      {0.5f - p - q, 0.5f + p - q}};
        rays->Pictures.front()->SetFrameCorners(0, corners);
    }
    const CSharedPtr<CUxWindow>& back = screens->ShopBackground;
    if (back.IsNull() || back->Pictures.empty() || back->Pictures.front()->Frames.size() < 4)
        return;
    // The slow scroll of the whole background moves in steps: the frames
    // between redraw nothing of it.
    const float step = backgroundClock.Tick(dt);
    if (step == 0.0f)
        return;
    CSpriteQuad& s = *back->Pictures.front();
    // Offsets wrap into [0, 1): -0.25 becomes 0.75. The quad then spans BackgroundTSize from that
    // corner.
    auto wrap = [](float v) { return v - std::floor(v); };
    const float u = wrap(s.Frames[0].U + step * layout.BackgroundTSpeed[0]);
    const float v = wrap(s.Frames[0].V + step * layout.BackgroundTSpeed[1]);
    const float w = layout.BackgroundTSize[0], h = layout.BackgroundTSize[1];
    const CTexCoord corners[4] = {{u, v}, {u + w, v}, {u + w, v + h}, {u, v + h}};
    s.SetFrameCorners(0, corners);
}

// One stub fires for each StubT of gathered time, oldest first. With StubT 0.4 and 0.9 gathered,
// two fire and 0.1 carries over. Each fired stub gets two opposite-spinning halos, a crack burst
// when effectsB exists, and a sound, and then leaves the layer.
void CShopScreen::FireStubs(float dt) {
    stubTimer += dt;
    // A non-positive period fires the whole queue at once.
    int32_t n = static_cast<int32_t>(stubs.size());
    if (layout.StubT > 0.0f) {
        n = static_cast<int32_t>(std::floor(stubTimer / layout.StubT));
        if (n <= 0)
            return;
        stubTimer -= static_cast<float>(n) * layout.StubT;
    } else {
        stubTimer = 0.0f;
    }
    const float life = layout.StubHaloLifeTime > 0.0f ? layout.StubHaloLifeTime : kQuickTime;
    for (; n > 0 && !stubs.empty(); --n) {
        const CSharedPtr<CSpriteQuad> stub = stubs.front();
        stubs.erase(stubs.begin());
        const CVector3 at = stub->Position;
        for (const float turn : {kPi, -kPi}) {
            CSharedPtr<CSpriteQuad> halo(new CSpriteQuad(
                at.X, at.Y, at.Z - kHaloBehind, layout.StubHaloSize * kHaloStartScale,
                layout.StubHaloSize * kHaloStartScale, layout.StubHaloColor, textures[6], 1));
            // Halos draw at the form's order plus the stars' shift and kHaloOrderShift.
            halo->Key = FormOrder() + kHaloOrderShift + layout.StarsZOrderShift;
            halo->SetRotation(RandomFloat() * kTwoPi);
            halo->SpinOn = 1;
            halo->SpinSpeed = turn;
            halo->FadeSpeed = 1.0f / life;
            halo->FadeTo(0.0f);
            // The halo grows from 8 towards 80 at the defaults, at 80 × 1.9 / 0.5 = 304 per unit
            // of time, so it reaches full size after about 0.24 of its 0.5 life while fading out.
            halo->WidthSpeed = halo->HeightSpeed = layout.StubHaloSize * kHaloGrowth / life;
            halo->ScaleTo(layout.StubHaloSize, layout.StubHaloSize);
            halo->LifeOn = 1;
            halo->RemainingLife = life;
            if (!sprites.IsNull())
                sprites->Add(halo);
        }
        if (!effectsB.IsNull()) {
            CSharedPtr<CSpriteCrackKeeper> keeper(new CSpriteCrackKeeper());
            keeper->SetParameters(kCrackSize, kCrackSize, kCrackCover[0], kCrackCover[1],
                                  kCrackCover[2], kCrackCover[3], kCrackGrid, kCrackGrid, 0.25f);
            // Pieces fall no lower than PiecesFloor.
            keeper->Floor = PiecesFloor();
            keeper->Gravity = kCrackGravity;
            keeper->Speed = kCrackSpeed;
            keeper->SpeedSpread = kCrackSpeedSpread / 10.0f;
            keeper->BuildPieces();
            CCollection2Parametres block(at.X, at.Y, at.Z - 1.0f, nullptr,
                                         CSharedPtr<CCollection2Keeper>(keeper), 0);
            block.KeeperEmission = 1;
            coverPieces.push_back(effectsB->AddCollection(block, kCrackCount, textures[3]));
        }
        PlaySound(true);
        if (!sprites.IsNull())
            sprites->Remove(stub);
    }
}

float CShopScreen::PiecesFloor() const {
    // No further than the foot of the lowest card's buttons: below lie the
    // description and the bank, which the pieces would rain over.
    float lowest = std::numeric_limits<float>::max();
    for (int32_t item = 0; item < kItems; ++item)
        for (const int32_t code : {kCodeSell, kCodeBuy})
            if (const CSharedPtr<CUxWindow> w = Control(code, item); !w.IsNull())
                lowest = std::min(lowest, w->Position.Y - 0.5f * w->Height);
    // Without any buttons, the floor is kCrackFloor. Otherwise it is the lowest button foot, but
    // never below kCrackFloor: a foot at -300 gives -300, and one at -450 gives -400.
    return lowest == std::numeric_limits<float>::max() ? kCrackFloor
                                                       : std::max(kCrackFloor, lowest);
}

// A non-positive period turns pulses off. Every PointersT, each item pulses once for each slot
// from its tier (at least 0) up to its offer: tier 1 with 3 offered pulses slots 1 and 2. Only one
// round fires per call, so a long frame leaves the excess time in the timer.
void CShopScreen::PulsePointers(float dt) {
    if (!(layout.PointersT > 0.0f))
        return;
    pointerTimer += dt;
    if (pointerTimer < layout.PointersT)
        return;
    pointerTimer -= layout.PointersT;
    const float life = layout.PointersLifeTime > 0.0f ? layout.PointersLifeTime : kQuickTime;
    for (int32_t item = 0; item < kItems; ++item) {
        const size_t i = ItemIndex(item);
        for (int32_t j = std::max(upgrades.tier[i], 0); j < upgrades.offered[i]; ++j) {
            const CVector3 at = ItemSlot(item, j, false);
            CSharedPtr<CSpriteQuad> pulse(new CSpriteQuad(at.X, at.Y, at.Z - 1.0f, kPulseSize,
                                                          kPulseSize, layout.PointersColor,
                                                          textures[7], 1));
            pulse->Key = FormOrder() + kPulseOrderShift + layout.StarsZOrderShift;
            pulse->FadeSpeed = 1.0f / life;
            pulse->FadeTo(0.0f);
            // The pulse grows from 24 to 72 over exactly its life while it fades out.
            pulse->WidthSpeed = pulse->HeightSpeed = (kPulseEndSize - kPulseSize) / life;
            pulse->ScaleTo(kPulseEndSize, kPulseEndSize);
            pulse->LifeOn = 1;
            pulse->RemainingLife = life;
            if (!sprites.IsNull())
                sprites->Add(pulse);
        }
    }
}
