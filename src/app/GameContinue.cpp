// Continuing a saved quest: the continue dialog, the resume of a loaded record
// (in the shop, or in play with the saved board), the shop between levels with
// its automatic save, the automatic copy restored after a lost life, and the
// quit sequence of "save and quit".
#include <algorithm>
#include <cmath>

#include "app/GameContinue.h"
#include "app/GameLoader.h"

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameMenus.h"
#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "backgrounds/BackgroundsManager.h"
#include "engine/Random.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "playerdata/ProfileSettings.h"
#include "playerdata/QuestSlots.h"
#include "playerdata/QuestState.h"
#include "playfield/GemsBar.h"
#include "screens/ControlIds.h"
#include "screens/ScreensManager.h"
#include "totems/LevelRules.h"
#include "ui/UxForm.h"

CGameContinue::CGameContinue(CGame& game) : Game(game) {}

namespace {

constexpr float kMenuFade = 2.0f;
constexpr float kBoxFade = 4.0f;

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

int32_t CGameContinue::OfferContinue() {
    if (Game.GamePlayerData().Profile() == nullptr || Game.Screens.IsNull())
        return 0;
    const bool hadMain =
        CQuestSlots(Game.GamePlayerData().ProfileFolder()).Exists(CQuestSlots::kMain);
    const int32_t slot = Game.GamePlayerData().LoadQuestToContinue();
    if (slot == CQuestSlots::kNone && !hadMain)
        return 0;
    CScreensManager& s = *Game.Screens;
    const bool loaded = slot != CQuestSlots::kNone;
    if (loaded) {
        // A save taken in the shop goes on with the level after it.
        const CQuestState& q = *Game.GamePlayerData().Quest();
        const int32_t next = q.SavedSubState == CQuestState::kTakenInShop ? 1 : 0;
        s.SetStartQuestText(std::min(q.Level + next, CGame::kQuestLevels), q.Difficulty);
    } else {
        s.ClearStartQuestText();
    }
    for (const CSharedPtr<CUxWindow>& c : s.Form(CScreensManager::kStartQuest)->Children)
        if (!c.IsNull() && c->Id == ctl::kStartQuestContinue)
            c->SetVisible(loaded ? 1 : 0);
    s.FadeIn(s.Form(CScreensManager::kStartQuest), kMenuFade);
    if (slot == CQuestSlots::kMain)
        return 1;
    // The main save could not be read: the player is told what is offered.
    s.ShowMessageBox(GetString(txt::kSaveDamagedTitle).c_str(),
                     GetString(loaded ? txt::kSaveFromCopy : txt::kSaveLost).c_str(),
                     CScreensManager::kSetOk, CScreensManager::kPurposeLevelNotice);
    s.Form(CScreensManager::kStartQuest)->SetEnabled(0);
    s.FadeIn(s.Form(CScreensManager::kMsgBox), kBoxFade);
    return 1;
}

void CGameContinue::AskNewQuest() {
    if (Game.Screens.IsNull())
        return;
    if (Game.GamePlayerData().Profile() && Game.GamePlayerData().Profile()->Veteran) {
        Game.Screens->ShowMessageBox(GetString(txt::kVeteranQuestion).c_str(), "",
                                     CScreensManager::kSetYesNo,
                                     CScreensManager::kPurposeDifficulty);
        Game.Screens->FadeIn(Game.Screens->Form(CScreensManager::kMsgBox), kBoxFade);
        return;
    }
    Game.Screens->FadeOut(Game.Screens->Form(CScreensManager::kStartQuest), kMenuFade);
    Game.GameMenus().BeginNewQuest(0);
}

void CGameContinue::ApplyQuestRecord(const CQuestState& q) {
    Game.GamePlayerData().ResumeQuest(q);
    Game.GameFlow().TakeQuestRecord(q);
    Game.GameChallenges().ResumeQuest();
    // The stars and tiers go to the shop, which a shop save opens first.
    Game.GameShop().ApplyQuestUpgrades();
    Game.GameTrophies().RestoreProgress(q);
    // A record of the shop holds the sand its won level handed on.
    if (q.SavedSubState == CQuestState::kTakenInShop)
        Game.GamePlayAids().RestoreKeptSandbox(q);
    if (Game.Field.IsNull())
        return;
    CPlayField& f = *Game.Field;
    f.RestoreQuestRecord(q);
}

void CGameContinue::ResumeQuest() {
    if (Game.GamePlayerData().Quest() == nullptr ||
        Game.GamePlayerData().Quest()->State != CQuestState::kWorthSaving) {
        Game.GameMenus().ShowMainMenu();
        return;
    }
    Game.GameLoader().StagePlayTextures();
    const CQuestState& q = *Game.GamePlayerData().Quest();
    ApplyQuestRecord(q);
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Game.GameFlow().Level(), stage, inStage);
    Game.ShowStageBackdrop(stage);
    if (q.SavedSubState == CQuestState::kTakenInShop) {
        ResumeInShop();
        return;
    }
    // A save from the results holds no board: the level starts afresh.
    const bool inPlay = q.SavedSubState == CQuestState::kTakenInPlay && q.HasBoard();
    Game.GameFlow().StartLevel(Game.GameFlow().Level());
    if (inPlay)
        RestoreSavedPlay(q);
}

void CGameContinue::ResumeInShop() {
    int32_t stage = 1, inStage = 1;
    CLevelRules::SplitLevel(Game.GameFlow().Level(), stage, inStage);
    Game.ShowStageBackdrop(stage);
    if (!Game.Backgrounds.IsNull())
        Game.Backgrounds->SetStage(inStage, 1);
    Game.GameShop().OpenShop(Game.GameFlow().Level());
}

void CGameContinue::RestoreSavedPlay(const CQuestState& q) {
    if (Game.Field.IsNull())
        return;
    CPlayField& f = *Game.Field;
    // StartLevel began the level totals again; the save has them. A restart of
    // the level (no copy to go back to) starts from the quest totals without
    // what the level had added; maxima cannot be taken back and stay.
    f.RestoreCounters(q.Counters);
    // The level-start totals, the clock and its warning as saved; until the
    // intro ends, an exit keeps the save as it is on disk.
    Game.GameFlow().ResumeSavedLevel(q);

    // The board comes from the save on the first fill; its gems are already
    // on it, the rest are still to come, and the bar shows those collected.
    const int32_t remaining = std::clamp(q.GemsRemaining, 0, Game.GameFlow().LevelGems());
    f.RestoreSavedBoard(*Game.GamePlayerData().Quest(), remaining,
                        std::max(remaining - GemsOnSavedBoard(q), 0));
    if (!Game.GemsBar.IsNull())
        for (int32_t i = remaining; i < Game.GameFlow().LevelGems(); ++i)
            Game.GemsBar->AddGem(RandomDraw() % CGemsBar::kColours);

    Game.GamePlayAids().RestoreSavedSandbox(q);
}

void CGameContinue::EndResume() {
    if (!Game.GameFlow().Resumed())
        return;
    Game.GameFlow().EndResumed();
    Game.GamePlayerData().DropQuestRecord();
}

int32_t CGameContinue::RestoreAfterLoss() {
    if (Game.GamePlayerData().NonQuest() != 0 ||
        !Game.GamePlayerData().LoadQuestAutoSave(Game.GameFlow().Lives() < 1 ? 1 : 0))
        return 0;
    ApplyQuestRecord(*Game.GamePlayerData().Quest());
    // The copy stands as the main save too, so quitting now cannot undo the
    // lost life.
    Game.GamePlayerData().WriteQuestRecord(*Game.GamePlayerData().Quest());
    return 1;
}

void CGameContinue::StartQuitSequence() {
    if (!Game.Field.IsNull()) {
        Game.Field->DropAllCaps();
        Game.Field->StopPlay();
    }
    Game.GameScreens().HideCard();
    Game.GameFlow().StartLeaving(Game.Paths.LevelEndDelay);
}

void CGameContinue::UpdateQuitSequence() {
    if (Game.GameFlow().EndDelay() > 0.0f)
        return;
    Game.GameMenus().LeaveLevelScreen();
    Game.GameMenus().ShowMainMenu();
    Game.GameMenus().OfferHighScore();
}
