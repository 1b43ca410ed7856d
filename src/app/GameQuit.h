#pragma once
// Quitting a quest at any moment: what a quit settles before the save. The
// part holds no state of its own: it reads the flow's screen and level and
// settles them through the flow, the saves and the trophies.
#include "engine/SharedPtr.h"

class CGameChallenges;
class CGameContinue;
class CGameFlow;
class CGamePlayerData;
class CGameShop;
class CGameTrophies;
class CPlayField;

class CGameQuit {
public:
    // The flow it settles, the saves, the trophies, the shop's stars, the
    // bonus level in play, the copies a lost life goes back to, and the
    // game's board (made later, at Init) whose score a lost quest sends.
    CGameQuit(CGameFlow& flow, CGamePlayerData& playerData, CGameTrophies& gameTrophies,
              CGameShop& gameShop, CGameChallenges& challenges, CGameContinue& cont,
              const CSharedPtr<CPlayField>& field);
    CGameQuit(const CGameQuit&) = delete;
    CGameQuit& operator=(const CGameQuit&) = delete;

    // A quit once the last level is won (its results, its awards, the chest
    // finale or the closing page) ends the quest as the closing page's
    // Continue does; true when it did.
    bool EndWonQuestForQuit();
    // What every way out of the game settles before the main save: the
    // waiting awards are kept, the won quest ended (false: nothing is left
    // to save), the shop's stars and the level's outcome settled.
    bool SettleForQuit();
    // Before a quit's save: a won level not yet in its automatic copies is
    // written as its shop will keep it, a lost level's life is counted, and a
    // level intro with nothing worth saving saves the level from its start.
    void SettleQuestForQuit();
    // Sub-state 16, once the board has emptied: a life goes, then the game
    // goes back to an automatic copy, or starts the level again, or (no life
    // and no copy) the quest is over and its saves go. Whatever follows is on
    // disk at once. Nothing when the life was already counted.
    void CountLostLife();
    // The in-level menu can be opened on this screen.
    bool GameMenuOffered() const;

private:
    CGameFlow& Flow;
    CGamePlayerData& PlayerData;
    CGameTrophies& GameTrophies;
    CGameShop& GameShop;
    CGameChallenges& Challenges;
    CGameContinue& Continue;
    const CSharedPtr<CPlayField>& Field;
};
