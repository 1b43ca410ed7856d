#pragma once
// The shop between quest levels and the upgrades a level starts with: the
// shop is made at Init, opened after a won level (or a restored copy), left
// for the map of the next level, and it holds the Golden Stars and the tiers
// bought that the quest record follows. The shop screen itself stays in the
// game's resources with the other screens made once at Init; this part makes
// it there and owns no state of its own.
#include <cstdint>

#include "screens/ScreenChange.h"

class CGameFlow;
class CGameMenus;
class CGamePlayerData;
class CGameTutorial;
struct CGameResources;

class CGameShop {
public:
    // The game's resources, where it makes the shop screen at Init from the
    // screens, the board, the layers, fonts and textures, and where it reads
    // the shop screen, the screens and the pointer after; the player's data
    // that keeps the quest record, the flow, the menus whose map follows the
    // shop, and the tutorial whose tip points at the shop.
    CGameShop(CGameResources& resources, CGamePlayerData& playerData, CGameFlow& flow,
              CGameMenus& menus, CGameTutorial& tutorial);
    CGameShop(const CGameShop&) = delete;
    CGameShop& operator=(const CGameShop&) = delete;

    // Init step 19: the shop with its layout, textures and texts. 0 without
    // the screens or the field.
    int32_t CreateShop();
    // The Golden Stars held (the shop keeps them; the record follows).
    int32_t GoldenStars() const;
    void SetGoldenStars(int32_t stars);
    // A new quest: nothing bought, no star; the record follows.
    void StartQuestUpgrades();
    // Level start: the record's tiers and stars into the shop, the offers of
    // the level, the level's parameters and the totem panel's tiers.
    void ApplyQuestUpgrades();
    // The shop's tiers and stars into the record.
    void CaptureUpgrades();
    // Every star in flight lands (before any capture of the record).
    void CommitShopStars();
    // The shop after `level` (won, or restored from a copy), before the next:
    // the automatic copies are written once it has opened after a won level;
    // leaving it writes the main save and goes to the map of the next level.
    // The shop comes with `change` (what else closes as it opens).
    void OpenShop(int32_t level, CScreenChange change = {});
    // Starts making the shop page's pictures on the worker pool, ahead of it.
    void StagePage();
    void LeaveShop();
    // The shop closes with `change` without going on (back to the menus).
    void CloseShop(CScreenChange& change);
    void UpdateShop(float dt);
    bool InShop() const;
    // A control of the shop page; 1 when it was the shop's.
    int32_t OnShopClick(int32_t id);

private:
    CGameResources& Resources;
    CGamePlayerData& PlayerData;
    CGameFlow& Flow;
    CGameMenus& Menus;
    CGameTutorial& Tutorial;
};
