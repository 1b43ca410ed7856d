// The shop between quest levels: creating it at Init, opening it after a
// level, its frame and clicks, leaving it for the map, and the upgrades the
// quest record hands every level start.
#include <algorithm>

#include "app/GameShop.h"

#include "app/Game.h"
#include "app/GameMenus.h"
#include "app/GamePlayerData.h"
#include "app/GameTutorial.h"
#include "engine/RenderDevice.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playerdata/QuestState.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "ui/UxForm.h"

CGameShop::CGameShop(CGame& game) : Game(game) {}

namespace {

constexpr float kShopFade = 2.0f;
constexpr float kBoxFade = 4.0f;
constexpr int32_t kMaxStars = CQuestState::kMaxStars;

} // namespace

int32_t CGameShop::CreateShop() {
    if (Game.Screens.IsNull() || Game.Field.IsNull())
        return 0;
    Game.Shop = CSharedPtr<CShopScreen>(new CShopScreen(Game.Screens, Game.Field, Game.Particles[4],
                                                        Game.SpriteLayers[2], Game.Particles[5],
                                                        Game.TextLayer, Game.Fonts.front()));
    Game.Shop->LoadLayout((Game.Paths.ConfigPath + "Skin.cfg").c_str(), "Shop", 0);
    const CTotemPanel& panel = Game.Field->GetTotems();
    Game.Shop->SetControlTextures(panel.TexShopColor, panel.TexShopBW, GameTexture(Game.Device, "Cloud"),
                                  Game.Device->GetTexture("ShopCtrls1"),
                                  Game.Device->GetTexture("ShopCtrls2"),
                                  GameTexture(Game.Device, "StarParticle"), GameTexture(Game.Device, "Halo1"),
                                  Game.Device->GetTexture("ShopPointer"));
    Game.Shop->UseGameFiles(Game.Paths.GfxPath, Game.Paths.TxtPath + "Shop.txt");
    return 1;
}

int32_t CGameShop::GoldenStars() const {
    return Game.Shop.IsNull() ? 0 : Game.Shop->Upgrades().stars;
}

void CGameShop::SetGoldenStars(int32_t stars) {
    if (Game.Shop.IsNull())
        return;
    Game.Shop->SetGoldenStars(std::clamp(stars, 0, kMaxStars));
    // A level starts from the record: a star won in a level that is then
    // lost must not be lost with it.
    Game.GamePlayerData().SetQuestStars(Game.Shop->Upgrades().stars);
}

void CGameShop::StartQuestUpgrades() {
    if (Game.Shop.IsNull())
        return;
    Game.Shop->StartNewQuest();
    Game.GamePlayerData().SetQuestUpgrades(Game.Shop->Upgrades(), 0);
}

void CGameShop::ApplyQuestUpgrades() {
    if (Game.Shop.IsNull())
        return;
    if (Game.GamePlayerData().Quest())
        Game.Shop->RestoreUpgrades(Game.GamePlayerData().Quest()->Upgrades,
                                   Game.GamePlayerData().Quest()->Stars);
    // A shop before this level shows the offers of this level first and
    // reveals those of the next one when it has opened.
    Game.Shop->OfferTiersAt(Game.GameFlow().Level());
    Game.GameFlow().ApplyUpgrades(Game.Shop->Upgrades());
    Game.Shop->WriteTiers();
}

void CGameShop::CaptureUpgrades() {
    if (Game.Shop.IsNull())
        return;
    const CUpgradeState& u = Game.Shop->Upgrades();
    Game.GamePlayerData().SetQuestUpgrades(u, std::clamp(u.stars, 0, kMaxStars));
}

void CGameShop::CommitShopStars() {
    if (!Game.Shop.IsNull())
        Game.Shop->CommitPendingStars();
}

void CGameShop::OpenShop(int32_t level) {
    Game.GameFlow().EnterShopAfter(level);
    // An exit while the shop opens saves nothing new.
    Game.GamePlayerData().DropQuestRecord();
    Game.GameMenus().LeaveLevelScreen();
    Game.GameFlow().ShowShop();
    if (Game.Shop.IsNull() || Game.Screens.IsNull()) {
        Game.GamePlayerData().AutoSaveAfterLevel();
        LeaveShop();
        return;
    }
    Game.Screens->Form(CScreensManager::kShop)->SetEnabled(1);
    Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kShop), kShopFade);
    Game.Shop->Enter(1, kShopFade, Game.GameFlow().Level() + 1);
    // Leaving the shop shows the next level on the map.
    Game.GameMenus().StageQuestMap(Game.GameFlow().Level() + 1);
}

void CGameShop::LeaveShop() {
    Game.GameTutorial().DropTip();
    // The record keeps the won level, taken in the shop with what was bought:
    // a resumed save opens the shop again before the next level.
    CommitShopStars();
    Game.GamePlayerData().CaptureShopForSave();
    Game.GamePlayerData().WriteMainSave();
    if (!Game.Shop.IsNull())
        Game.Shop->Enter(0, kShopFade, Game.GameFlow().Level() + 1);
    if (!Game.Screens.IsNull())
        Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kShop), kShopFade);
    Game.GameFlow().AdvanceLevel();
    // The map shows the flag still on the level won; it walks on from there.
    Game.GameMenus().ShowQuestMap(1);
}

void CGameShop::CloseShop() {
    if (Game.Shop.IsNull() || !Game.Shop->IsOpen())
        return;
    Game.GameTutorial().DropTip();
    Game.Shop->Enter(0, kShopFade, Game.GameFlow().Level() + 1);
    if (!Game.Screens.IsNull())
        Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kShop), kShopFade);
}

void CGameShop::UpdateShop(float dt) {
    if (Game.Shop.IsNull() || Game.GamePlayerData().NonQuest() != 0)
        return;
    if (Game.Shop->Update(dt, Game.Cursor.X, Game.Cursor.Y) != 1 || !InShop())
        return;
    // The automatic copies of a won level, once its shop has opened.
    if (Game.GameFlow().LevelCompleted())
        Game.GamePlayerData().AutoSaveAfterLevel();
    // The tip points at what is on sale once the new offers are out.
    Game.GameTutorial().OfferShopTip();
}

bool CGameShop::InShop() const {
    return Game.GameFlow().Mode() == kModeLevel && Game.GameFlow().SubState() == kSubShop;
}

int32_t CGameShop::OnShopClick(int32_t id) {
    if (Game.Shop.IsNull() || Game.Screens.IsNull() || !InShop())
        return 0;
    CScreensManager& s = *Game.Screens;
    auto ask = [&](int32_t text, int32_t buttons, int32_t purpose) {
        s.ShowMessageBox("", GetString(text).c_str(), buttons, purpose);
        s.Form(CScreensManager::kShop)->SetEnabled(0);
        s.FadeIn(s.Form(CScreensManager::kMsgBox), kBoxFade);
    };
    if (id == ctl::kShopDone) {
        if (Game.Shop->FadeLevel() < 1.0f)
            return 1;
        if (Game.Shop->CountActiveItems() > 0 && Game.Shop->HasAffordableItem())
            ask(txt::kShopStarsLeft, CScreensManager::kSetYesNo,
                CScreensManager::kPurposeLeaveShop);
        else
            LeaveShop();
        return 1;
    }
    if (id >= ctl::kShopBuy0 && id < ctl::kShopBuy0 + CShopScreen::kItems) {
        if (Game.Shop->CountActiveItems() < 1)
            ask(txt::kShopNoStars, CScreensManager::kSetOk, CScreensManager::kPurposeNoStars);
        else
            Game.Shop->OnItemClick(id - ctl::kShopBuy0, 1);
        return 1;
    }
    if (id >= ctl::kShopSell0 && id < ctl::kShopSell0 + CShopScreen::kItems) {
        Game.Shop->OnItemClick(id - ctl::kShopSell0, 0);
        return 1;
    }
    if (id == ctl::kMsgBoxYes && s.MessageBoxPurpose() == CScreensManager::kPurposeLeaveShop) {
        LeaveShop();
        return 1;
    }
    return 0;
}
