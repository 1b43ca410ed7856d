// Continuing a saved quest: the continue dialog, the resume of a loaded record
// (in the shop, or in play with the saved board), the shop between levels with
// its automatic save, the automatic copy restored after a lost life, and the
// quit sequence of "save and quit".
#include <algorithm>
#include <cmath>

#include "app/GameContinue.h"
#include "app/GameLoader.h"

#include "app/GameChallenges.h"
#include "app/GameFlow.h"
#include "app/GameMenus.h"
#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "engine/DataPaths.h"
#include "engine/Random.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestSlots.h"
#include "playerdata/QuestState.h"
#include "playfield/GemsBar.h"
#include "playfield/PlayField.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "totems/LevelRules.h"
#include "ui/UxForm.h"

CGameContinue::CGameContinue(const CSharedPtr<CPlayField>& field,
                             const CSharedPtr<CGemsBar>& gemsBar,
                             const CSharedPtr<CScreensManager>& screens, const CDataPaths& paths,
                             CGameFlow& flow, CGameScreens& hud, CGameLoader& loader,
                             CGameMenus& menus, CGamePlayerData& playerData,
                             CGameChallenges& challenges, CGameShop& gameShop,
                             CGameTrophies& gameTrophies, CGamePlayAids& playAids,
                             CGameTutorial& tutorial)
    : Field(field), GemsBar(gemsBar), Screens(screens), Paths(paths), Flow(flow), Hud(hud),
      Loader(loader), Menus(menus), PlayerData(playerData), Challenges(challenges),
      GameShop(gameShop), GameTrophies(gameTrophies), PlayAids(playAids), Tutorial(tutorial) {}

namespace {

int32_t GemsOnSavedBoard(const CQuestState& q) {
    int32_t n = 0;
    for (int32_t r = 0; r < CQuestState::kBoardSize; ++r)
        for (int32_t c = 0; c < CQuestState::kBoardSize; ++c) {
            const int32_t v = q.Cell(CQuestState::kColourGrid, c, r);
            n += v < 0 && v >= -CQuestState::kColours ? 1 : 0;
        }
    return n;
}

} // namespace

int32_t CGameContinue::OfferContinue(CScreenChange& change) {
    if (PlayerData.Profile() == nullptr || Screens.IsNull())
        return 0;
    const bool hadMain =
        CQuestSlots(PlayerData.ProfileFolder()).Exists(CQuestSlots::kMain);
    const int32_t slot = PlayerData.LoadQuestToContinue();
    if (slot == CQuestSlots::kNone && !hadMain)
        return 0;
    CScreensManager& s = *Screens;
    const bool loaded = slot != CQuestSlots::kNone;
    if (loaded) {
        // A save taken in the shop goes on with the level after it.
        const CQuestState& q = *PlayerData.Quest();
        const int32_t next = q.SavedSubState == CQuestState::kTakenInShop ? 1 : 0;
        s.SetStartQuestText(std::min(q.Level + next, CGameFlow::kQuestLevels), q.Difficulty);
    } else {
        s.ClearStartQuestText();
    }
    for (const CSharedPtr<CUxWindow>& c : s.Form(EScreen::kStartQuest)->Children)
        if (!c.IsNull() && c->Id == ctl::kStartQuestContinue)
            c->SetVisible(loaded ? 1 : 0);
    change.Open(EScreen::kStartQuest);
    // The main save could not be read: the player is told what is offered,
    // the notice coming with its dialog.
    if (slot != CQuestSlots::kMain) {
        s.ShowMessageBox(GetString(txt::kSaveDamagedTitle).c_str(),
                         GetString(loaded ? txt::kSaveFromCopy : txt::kSaveLost).c_str(),
                         CScreensManager::kSetOk, CScreensManager::kPurposeLevelNotice);
        s.Form(EScreen::kStartQuest)->SetEnabled(0);
        change.Open(EScreen::kMessageBox);
    }
    s.Change(std::move(change));
    // Where Continue leads is made ready while the player reads the form
    // (once its fade is through): the stage's backdrop, and the shop's or
    // the level's pictures.
    if (loaded) {
        const CQuestState& q = *PlayerData.Quest();
        int32_t stage = 1, inStage = 1;
        CLevelRules::SplitLevel(std::clamp(q.Level, 1, CGameFlow::kQuestLevels), stage, inStage);
        Flow.StageBackdrop(CGameFlow::StageBackdropId(stage));
        if (q.SavedSubState == CQuestState::kTakenInShop)
            GameShop.StagePage();
        else
            Loader.StagePlayTextures();
    }
    return 1;
}

void CGameContinue::AskNewQuest(CScreenChange change) {
    if (Screens.IsNull())
        return;
    if (PlayerData.Profile() && PlayerData.Profile()->Veteran) {
        Screens->ShowMessageBox(GetString(txt::kVeteranQuestion).c_str(), "",
                                     CScreensManager::kSetYesNo,
                                     CScreensManager::kPurposeDifficulty);
        Screens->Change(std::move(change.Open(EScreen::kMessageBox)));
        return;
    }
    Menus.BeginNewQuest(0, std::move(change.Close(EScreen::kStartQuest)));
}

void CGameContinue::ApplyQuestRecord(const CQuestState& q) {
    PlayerData.ResumeQuest(q);
    Flow.TakeQuestRecord(q);
    Challenges.ResumeQuest();
    // The stars and tiers go to the shop, which a shop save opens first.
    GameShop.ApplyQuestUpgrades();
    GameTrophies.RestoreProgress(q);
    // A record of the shop holds the sand its won level handed on.
    if (q.SavedSubState == CQuestState::kTakenInShop)
        PlayAids.RestoreKeptSandbox(q);
    if (Field.IsNull())
        return;
    CPlayField& f = *Field;
    f.RestoreQuestRecord(q);
}

void CGameContinue::ResumeQuest() {
    // The dialog stands until the screen Continue leads to can show.
    CScreenChange change;
    change.Close(EScreen::kStartQuest);
    if (PlayerData.Quest() == nullptr ||
        PlayerData.Quest()->State != CQuestState::kWorthSaving) {
        Menus.ShowMainMenu(std::move(change));
        return;
    }
    Loader.StagePlayTextures();
    const CQuestState& q = *PlayerData.Quest();
    ApplyQuestRecord(q);
    if (q.SavedSubState == CQuestState::kTakenInShop) {
        ResumeInShop(std::move(change));
        return;
    }
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Flow.Level(), stage, inStage);
    Flow.ShowStageBackdrop(change, stage);
    // A save from the results holds no board: the level starts afresh.
    const bool inPlay = q.SavedSubState == CQuestState::kTakenInPlay && q.HasBoard();
    Flow.StartLevel(std::move(change), [this, inPlay] {
        if (inPlay && PlayerData.Quest() != nullptr)
            RestoreSavedPlay(*PlayerData.Quest());
    });
}

void CGameContinue::ResumeInShop(CScreenChange change) {
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Flow.Level(), stage, inStage);
    Flow.ShowStageBackdrop(change, stage, inStage);
    GameShop.OpenShop(Flow.Level(), std::move(change));
}

void CGameContinue::RestoreSavedPlay(const CQuestState& q) {
    if (Field.IsNull())
        return;
    CPlayField& f = *Field;
    // StartLevel began the level totals again; the save has them. A restart of
    // the level (no copy to go back to) starts from the quest totals without
    // what the level had added; maxima cannot be taken back and stay.
    f.RestoreCounters(q.Counters);
    // The level-start totals, the clock and its warning as saved; until the
    // intro ends, an exit keeps the save as it is on disk.
    Flow.ResumeSavedLevel(q);

    // The board comes from the save on the first fill; its gems are already
    // on it, the rest are still to come, and the bar shows those collected.
    const int32_t remaining = std::clamp(q.GemsRemaining, 0, Flow.LevelGems());
    f.RestoreSavedBoard(*PlayerData.Quest(), remaining,
                        std::max(remaining - GemsOnSavedBoard(q), 0));
    if (!GemsBar.IsNull())
        for (int32_t i = remaining; i < Flow.LevelGems(); ++i)
            GemsBar->AddGem(RandomDraw() % CGemsBar::kColours);

    PlayAids.RestoreSavedSandbox(q);
}

void CGameContinue::EndResume() {
    if (!Flow.Resumed())
        return;
    Flow.EndResumed();
    PlayerData.DropQuestRecord();
}

int32_t CGameContinue::RestoreAfterLoss() {
    if (PlayerData.NonQuest() != 0 ||
        !PlayerData.LoadQuestAutoSave(Flow.Lives() < 1 ? 1 : 0))
        return 0;
    ApplyQuestRecord(*PlayerData.Quest());
    // The copy stands as the main save too, so quitting now cannot undo the
    // lost life.
    PlayerData.WriteQuestRecord(*PlayerData.Quest());
    return 1;
}

void CGameContinue::StartQuitSequence() {
    if (!Field.IsNull()) {
        Field->DropAllCaps();
        Field->StopPlay();
    }
    Hud.HideCard();
    // A tip goes with the tokens it points at.
    Tutorial.DropTip();
    Flow.StartLeaving(Paths.LevelEndDelay);
}

void CGameContinue::UpdateQuitSequence() {
    if (Flow.EndDelay() > 0.0f)
        return;
    CScreenChange change;
    Menus.LeaveLevelScreen(change);
    Menus.ShowMainMenu(std::move(change), true);
}
