// Quitting a quest at any moment (the window closed, a stop signal, "save and
// quit" from the in-level menu) leaves the save a player would expect: the
// quest saves itself at set moments (the shop's copies, the periodic capture
// in play), and between them a quit must neither undo a lost life nor lose a
// won level. The in-level menu is offered on every level screen where such a
// quit can be settled.
#include <algorithm>

#include "app/GameQuit.h"

#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GameFlow.h"
#include "app/GamePlayerData.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "playerdata/QuestSlots.h"
#include "playerdata/QuestState.h"
#include "playfield/PlayField.h"

CGameQuit::CGameQuit(CGameFlow& flow, CGamePlayerData& playerData, CGameTrophies& gameTrophies,
                     CGameShop& gameShop, CGameChallenges& challenges, CGameContinue& cont,
                     const CSharedPtr<CPlayField>& field)
    : Flow(flow), PlayerData(playerData), GameTrophies(gameTrophies), GameShop(gameShop),
      Challenges(challenges), Continue(cont), Field(field) {}

bool CGameQuit::GameMenuOffered() const {
    const CGameFlow& flow = Flow;
    // The trophy screen at a level's end lies over the menu; it closes first.
    if (GameTrophies.TrophiesFrom() != kTrophiesClosed)
        return false;
    if (flow.Mode() == kModeLevelIntro || flow.Mode() == kModeShopTransition)
        return true;
    return flow.Mode() == kModeLevel &&
           (flow.SubState() == kSubPlay || flow.SubState() == kSubBonus ||
            flow.SubState() == kSubResult || flow.SubState() == kSubLostLevel);
}

bool CGameQuit::EndWonQuestForQuit() {
    CGameFlow& flow = Flow;
    // The closing page's own way out, or the last level won and its results
    // or awards still on screen: nothing is left to play, so the quest ends
    // as leaving the closing page ends it, rather than keep a save that
    // would play the last level again.
    const bool lastLevelWon = PlayerData.NonQuest() == 0 && flow.LevelCompleted() &&
                              flow.Level() >= CGameFlow::kQuestLevels &&
                              Challenges.BonusKind() == kBonusNone && flow.Mode() == kModeLevel &&
                              flow.SubState() == kSubResult;
    if (lastLevelWon)
        Flow.StartGameEnd();
    if (flow.Mode() != kModeQuestEnd)
        return false;
    flow.CloseGameEnd();
    return true;
}

bool CGameQuit::SettleForQuit() {
    // A level's awards are the player's once earned, whether the trophy
    // screen has shown them or not: the quest goes on past its results (in
    // the shop), where nothing would show them again.
    GameTrophies.KeepWaitingAwards(PlayerData.ProfileFolder());
    if (EndWonQuestForQuit())
        return false;
    GameShop.CommitShopStars();
    SettleQuestForQuit();
    return true;
}

void CGameQuit::SettleQuestForQuit() {
    if (PlayerData.NonQuest() != 0 || PlayerData.Profile() == nullptr)
        return;
    const CGameFlow& flow = Flow;
    const bool afterWin = flow.Mode() == kModeShopTransition ||
                          (flow.Mode() == kModeLevel &&
                           (flow.SubState() == kSubResult || flow.SubState() == kSubBonus ||
                            flow.SubState() == kSubShop));
    if (flow.LevelCompleted() && afterWin) {
        // The last capture in play would have the won level played again:
        // the copies are written now as the shop would have written them.
        PlayerData.AutoSaveAfterLevel();
    } else if (flow.Mode() == kModeLevel && flow.SubState() == kSubLostLevel) {
        CountLostLife();
        // The last life went: the quest is over and its score goes to the
        // table now, as the game-over screen would have sent it.
        if (flow.IntroStep() == kLossQuestOver && !Field.IsNull())
            PlayerData.SubmitHighScore(Field->GetCounters().Sets[1].Get(0));
    } else if (flow.Mode() == kModeLevelIntro && !flow.Resumed() &&
               (PlayerData.Quest() == nullptr ||
                PlayerData.Quest()->State != CQuestState::kWorthSaving)) {
        // The first level of a new quest has nothing saved yet.
        PlayerData.SaveLevelFromStart();
    }
}

void CGameQuit::CountLostLife() {
    CGameFlow& flow = Flow;
    if (flow.Mode() != kModeLevel || flow.SubState() != kSubLostLevel ||
        flow.IntroStep() != kLossCounting)
        return;
    flow.LoseLife();
    if (Continue.RestoreAfterLoss()) {
        flow.SetLossStep(kLossRestored);
        return;
    }
    if (flow.Lives() > 0) {
        flow.SetLossStep(kLossRestart);
        PlayerData.SaveLevelFromStart();
        return;
    }
    // Game over ends the quest: nothing is left to continue.
    flow.SetLossStep(kLossQuestOver);
    PlayerData.DeleteQuestSaves(PlayerData.NonQuest(), 1);
    PlayerData.DropQuestRecord();
}
