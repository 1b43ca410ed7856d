// The shop between quest levels: creating it at Init, opening it after a
// level, its frame and clicks, leaving it for the map, and the upgrades the
// quest record hands every level start.
#include <algorithm>
#include <utility>

#include "app/GameShop.h"

#include "app/GameFlow.h"
#include "app/GameMenus.h"
#include "app/GamePlayerData.h"
#include "app/GameResources.h"
#include "app/GameTutorial.h"
#include "engine/RenderDevice.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playerdata/QuestState.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "ui/UxForm.h"

CGameShop::CGameShop(CGameResources& resources, CGamePlayerData& playerData, CGameFlow& flow,
                     CGameMenus& menus, CGameTutorial& tutorial)
    : Resources(resources), PlayerData(playerData), Flow(flow), Menus(menus), Tutorial(tutorial) {}

namespace {

// The shop page fades with its form.
constexpr float kShopFade = CScreensManager::FadeOf(EScreen::kShop);
constexpr int32_t kMaxStars = CQuestState::kMaxStars;

} // namespace

int32_t CGameShop::CreateShop() {
    if (Resources.Screens.IsNull() || Resources.Field.IsNull())
        return 0;
    Resources.Shop = CSharedPtr<CShopScreen>(new CShopScreen(
        Resources.Screens, Resources.Field, Resources.Particles[4], Resources.SpriteLayers[2],
        Resources.Particles[5], Resources.TextLayer, Resources.Fonts.front()));
    Resources.Shop->LoadLayout((Resources.Paths.ConfigPath + "Skin.cfg").c_str(), "Shop", 0);
    const CTotemPanel& panel = Resources.Field->GetTotems();
    Resources.Shop->SetControlTextures(
        panel.TexShopColor, panel.TexShopBW, GameTexture(Resources.Device, "Cloud"),
        Resources.Device->GetTexture("ShopCtrls1"), Resources.Device->GetTexture("ShopCtrls2"),
        GameTexture(Resources.Device, "StarParticle"), GameTexture(Resources.Device, "Halo1"),
        Resources.Device->GetTexture("ShopPointer"));
    Resources.Shop->UseGameFiles(Resources.Paths.GfxPath, Resources.Paths.TxtPath + "Shop.txt");
    return 1;
}

int32_t CGameShop::GoldenStars() const {
    return Resources.Shop.IsNull() ? 0 : Resources.Shop->Upgrades().stars;
}

void CGameShop::SetGoldenStars(int32_t stars) {
    if (Resources.Shop.IsNull())
        return;
    Resources.Shop->SetGoldenStars(std::clamp(stars, 0, kMaxStars));
    // A level starts from the record: a star won in a level that is then
    // lost must not be lost with it.
    PlayerData.SetQuestStars(Resources.Shop->Upgrades().stars);
}

void CGameShop::StartQuestUpgrades() {
    if (Resources.Shop.IsNull())
        return;
    Resources.Shop->StartNewQuest();
    PlayerData.SetQuestUpgrades(Resources.Shop->Upgrades(), 0);
}

void CGameShop::ApplyQuestUpgrades() {
    if (Resources.Shop.IsNull())
        return;
    if (PlayerData.Quest())
        Resources.Shop->RestoreUpgrades(PlayerData.Quest()->Upgrades, PlayerData.Quest()->Stars);
    // A shop before this level shows the offers of this level first and
    // reveals those of the next one when it has opened.
    Resources.Shop->OfferTiersAt(Flow.Level());
    Flow.ApplyUpgrades(Resources.Shop->Upgrades());
    Resources.Shop->WriteTiers();
}

void CGameShop::CaptureUpgrades() {
    if (Resources.Shop.IsNull())
        return;
    const CUpgradeState& u = Resources.Shop->Upgrades();
    PlayerData.SetQuestUpgrades(u, std::clamp(u.stars, 0, kMaxStars));
}

void CGameShop::CommitShopStars() {
    if (!Resources.Shop.IsNull())
        Resources.Shop->CommitPendingStars();
}

void CGameShop::OpenShop(int32_t level, CScreenChange change) {
    Flow.EnterShopAfter(level);
    // An exit while the shop opens saves nothing new.
    PlayerData.DropQuestRecord();
    Menus.LeaveLevelScreen(change, true);
    Flow.ShowShop();
    if (Resources.Shop.IsNull() || Resources.Screens.IsNull()) {
        if (!Resources.Screens.IsNull())
            Resources.Screens->Change(std::move(change));
        PlayerData.AutoSaveAfterLevel();
        LeaveShop();
        return;
    }
    Resources.Screens->Form(EScreen::kShop)->SetEnabled(1);
    Resources.Shop->OpenWith(change, kShopFade, Flow.Level() + 1);
    Resources.Screens->Change(std::move(change));
    // Leaving the shop shows the next level on the map.
    Menus.StageQuestMap(Flow.Level() + 1);
}

void CGameShop::StagePage() {
    if (!Resources.Shop.IsNull())
        Resources.Shop->StagePage();
}

void CGameShop::LeaveShop() {
    Tutorial.DropTip();
    // The record keeps the won level, taken in the shop with what was bought:
    // a resumed save opens the shop again before the next level.
    CommitShopStars();
    PlayerData.CaptureShopForSave();
    PlayerData.WriteMainSave();
    if (!Resources.Shop.IsNull())
        Resources.Shop->Enter(0, kShopFade, Flow.Level() + 1);
    Flow.AdvanceLevel();
    // The map shows the flag still on the level won; it walks on from there.
    Menus.ShowQuestMap(1, CScreenChange().Close(EScreen::kShop));
}

void CGameShop::CloseShop(CScreenChange& change) {
    if (Resources.Shop.IsNull() || !Resources.Shop->IsOpen())
        return;
    Tutorial.DropTip();
    Resources.Shop->Enter(0, kShopFade, Flow.Level() + 1);
    change.Close(EScreen::kShop);
}

void CGameShop::UpdateShop(float dt) {
    if (Resources.Shop.IsNull() || PlayerData.NonQuest() != 0)
        return;
    if (Resources.Shop->Update(dt, Resources.Cursor.X, Resources.Cursor.Y) != 1 || !InShop())
        return;
    // The automatic copies of a won level, once its shop has opened.
    if (Flow.LevelCompleted())
        PlayerData.AutoSaveAfterLevel();
    // The tip points at what is on sale once the new offers are out.
    Tutorial.OfferShopTip();
}

bool CGameShop::InShop() const {
    return Flow.Mode() == kModeLevel && Flow.SubState() == kSubShop;
}

int32_t CGameShop::OnShopClick(int32_t id) {
    if (Resources.Shop.IsNull() || Resources.Screens.IsNull() || !InShop())
        return 0;
    CScreensManager& s = *Resources.Screens;
    auto ask = [&](int32_t text, int32_t buttons, int32_t purpose) {
        s.ShowMessageBox("", GetString(text).c_str(), buttons, purpose);
        s.Form(EScreen::kShop)->SetEnabled(0);
        s.Open(EScreen::kMessageBox);
    };
    if (id == ctl::kShopDone) {
        if (Resources.Shop->FadeLevel() < 1.0f)
            return 1;
        if (Resources.Shop->CountActiveItems() > 0 && Resources.Shop->HasAffordableItem())
            ask(txt::kShopStarsLeft, CScreensManager::kSetYesNo,
                CScreensManager::kPurposeLeaveShop);
        else
            LeaveShop();
        return 1;
    }
    if (id >= ctl::kShopBuy0 && id < ctl::kShopBuy0 + CShopScreen::kItems) {
        if (Resources.Shop->CountActiveItems() < 1)
            ask(txt::kShopNoStars, CScreensManager::kSetOk, CScreensManager::kPurposeNoStars);
        else
            Resources.Shop->OnItemClick(id - ctl::kShopBuy0, 1);
        return 1;
    }
    if (id >= ctl::kShopSell0 && id < ctl::kShopSell0 + CShopScreen::kItems) {
        Resources.Shop->OnItemClick(id - ctl::kShopSell0, 0);
        return 1;
    }
    if (id == ctl::kMsgBoxYes && s.MessageBoxPurpose() == CScreensManager::kPurposeLeaveShop) {
        LeaveShop();
        return 1;
    }
    return 0;
}
