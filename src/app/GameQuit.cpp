// Quitting a quest at any moment (the window closed, a stop signal, "save and
// quit" from the in-level menu) leaves the save a player would expect: the
// quest saves itself at set moments (the shop's copies, the periodic capture
// in play), and between them a quit must neither undo a lost life nor lose a
// won level. The in-level menu is offered on every level screen where such a
// quit can be settled.
#include <algorithm>

#include "app/GameQuit.h"

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GamePlayerData.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "playerdata/QuestSlots.h"
#include "playerdata/QuestState.h"

CGameQuit::CGameQuit(CGame& game) : Game(game) {}

bool CGameQuit::GameMenuOffered() const {
    const CGameFlow& flow = Game.GameFlow();
    // The trophy screen at a level's end lies over the menu; it closes first.
    if (Game.GameTrophies().TrophiesFrom() != kTrophiesClosed)
        return false;
    if (flow.Mode() == kModeLevelIntro || flow.Mode() == kModeShopTransition)
        return true;
    return flow.Mode() == kModeLevel &&
           (flow.SubState() == kSubPlay || flow.SubState() == kSubBonus ||
            flow.SubState() == kSubResult || flow.SubState() == kSubLostLevel);
}

bool CGameQuit::EndWonQuestForQuit() {
    CGameFlow& flow = Game.GameFlow();
    // The closing page's own way out, or the last level won and its results
    // or awards still on screen: nothing is left to play, so the quest ends
    // as leaving the closing page ends it, rather than keep a save that
    // would play the last level again.
    const bool lastLevelWon = Game.GamePlayerData().NonQuest() == 0 && flow.LevelCompleted() &&
                              flow.Level() >= CGameFlow::kQuestLevels &&
                              Game.GameChallenges().BonusKind() == kBonusNone &&
                              flow.Mode() == kModeLevel && flow.SubState() == kSubResult;
    if (lastLevelWon)
        Game.StartGameEnd();
    if (flow.Mode() != kModeQuestEnd)
        return false;
    flow.CloseGameEnd();
    return true;
}

bool CGameQuit::SettleForQuit() {
    // A level's awards are the player's once earned, whether the trophy
    // screen has shown them or not: the quest goes on past its results (in
    // the shop), where nothing would show them again.
    Game.GameTrophies().KeepWaitingAwards(Game.GamePlayerData().ProfileFolder());
    if (EndWonQuestForQuit())
        return false;
    Game.GameShop().CommitShopStars();
    SettleQuestForQuit();
    return true;
}

void CGameQuit::SettleQuestForQuit() {
    if (Game.GamePlayerData().NonQuest() != 0 || Game.GamePlayerData().Profile() == nullptr)
        return;
    const CGameFlow& flow = Game.GameFlow();
    const bool afterWin = flow.Mode() == kModeShopTransition ||
                          (flow.Mode() == kModeLevel &&
                           (flow.SubState() == kSubResult || flow.SubState() == kSubBonus ||
                            flow.SubState() == kSubShop));
    if (flow.LevelCompleted() && afterWin) {
        // The last capture in play would have the won level played again:
        // the copies are written now as the shop would have written them.
        Game.GamePlayerData().AutoSaveAfterLevel();
    } else if (flow.Mode() == kModeLevel && flow.SubState() == kSubLostLevel) {
        CountLostLife();
        // The last life went: the quest is over and its score goes to the
        // table now, as the game-over screen would have sent it.
        if (flow.IntroStep() == kLossQuestOver && !Game.Field.IsNull())
            Game.SubmitHighScore(Game.Field->GetCounters().Sets[1].Get(0));
    } else if (flow.Mode() == kModeLevelIntro && !flow.Resumed() &&
               (Game.GamePlayerData().Quest() == nullptr ||
                Game.GamePlayerData().Quest()->State != CQuestState::kWorthSaving)) {
        // The first level of a new quest has nothing saved yet.
        Game.GamePlayerData().SaveLevelFromStart();
    }
}

void CGameQuit::CountLostLife() {
    CGameFlow& flow = Game.GameFlow();
    if (flow.Mode() != kModeLevel || flow.SubState() != kSubLostLevel ||
        flow.IntroStep() != kLossCounting)
        return;
    flow.LoseLife();
    if (Game.GameContinue().RestoreAfterLoss()) {
        flow.SetLossStep(kLossRestored);
        return;
    }
    if (flow.Lives() > 0) {
        flow.SetLossStep(kLossRestart);
        Game.GamePlayerData().SaveLevelFromStart();
        return;
    }
    // Game over ends the quest: nothing is left to continue.
    flow.SetLossStep(kLossQuestOver);
    Game.GamePlayerData().DeleteQuestSaves(Game.GamePlayerData().NonQuest(), 1);
    Game.GamePlayerData().DropQuestRecord();
}
