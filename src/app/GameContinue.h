#pragma once
// Continuing a saved quest: the continue dialog, the resume of a loaded
// record, the automatic copy restored after a lost life and the quit sequence.
// The part holds no state of its own: the record is the player data's, the
// level and the screen the flow's.
#include <cstdint>

#include "engine/SharedPtr.h"
#include "screens/ScreenChange.h"

class CGameChallenges;
class CGameFlow;
class CGameLoader;
class CGameMenus;
class CGamePlayAids;
class CGamePlayerData;
class CGameScreens;
class CGameShop;
class CGameTutorial;
class CGameTrophies;
class CGemsBar;
class CPlayField;
class CQuestState;
class CScreensManager;
struct CDataPaths;

class CGameContinue {
public:
    // The game's field, gems bar and screens (made later, at Init), its data
    // paths, and the parts a resumed quest is handed back to.
    CGameContinue(const CSharedPtr<CPlayField>& field, const CSharedPtr<CGemsBar>& gemsBar,
                  const CSharedPtr<CScreensManager>& screens, const CDataPaths& paths,
                  CGameFlow& flow, CGameScreens& hud, CGameLoader& loader, CGameMenus& menus,
                  CGamePlayerData& playerData, CGameChallenges& challenges, CGameShop& gameShop,
                  CGameTrophies& gameTrophies, CGamePlayAids& playAids, CGameTutorial& tutorial);
    CGameContinue(const CGameContinue&) = delete;
    CGameContinue& operator=(const CGameContinue&) = delete;

    // The quest button with a save on disk: the continue dialog (Continue
    // shown when a save loaded; a notice when the main save was damaged).
    // 0 when there is no save at all (a new quest follows). The dialog, and
    // the notice with it, come with `change`, which it asks for when it comes.
    int32_t OfferContinue(CScreenChange& change);
    // The new-quest path, coming with `change`: a veteran is asked for the
    // hard mode first.
    void AskNewQuest(CScreenChange change = {});
    // The loaded record resumed: in the shop before its next level, or in the
    // level intro with the saved board; the continue dialog goes as it comes.
    void ResumeQuest();
    // A record taken in the shop (resumed, or restored after a lost life)
    // opens the shop again over the stage's backdrop as its won level left
    // it, coming with `change`.
    void ResumeInShop(CScreenChange change = {});
    // The record's level, lives, stars, tiers and counters into the game.
    void ApplyQuestRecord(const CQuestState& q);
    // After StartLevel: the record's board, clock, gems, sand, adviser and
    // totem request.
    void RestoreSavedPlay(const CQuestState& q);
    // The level intro of a resumed level ended: saving follows the game again.
    void EndResume();
    // A lost life: the automatic copy (the second one with no life left) into
    // the game, and kept as the main save; 1 when one was restored.
    int32_t RestoreAfterLoss();
    // Sub-state 15: the board drops out, then the menus.
    void StartQuitSequence();
    void UpdateQuitSequence();

private:
    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CGemsBar>& GemsBar;
    const CSharedPtr<CScreensManager>& Screens;
    const CDataPaths& Paths;
    CGameFlow& Flow;
    CGameScreens& Hud;
    CGameLoader& Loader;
    CGameMenus& Menus;
    CGamePlayerData& PlayerData;
    CGameChallenges& Challenges;
    CGameShop& GameShop;
    CGameTrophies& GameTrophies;
    CGamePlayAids& PlayAids;
    CGameTutorial& Tutorial;
};
