#pragma once
// The trophies in the game: their set-up, their checks at a level's results,
// in play and at the end of the quest, their screen and the current player's
// file. The part owns where the trophy screen was opened from and the quest's
// progress towards the trophies of unbroken levels, levels done and bonus
// levels won; the trophies themselves are the game's, made at Init.
#include <cstdint>
#include <string>

class CGameFlow;
class CGamePlayerData;
class CQuestState;
struct CGameResources;

// Where the trophy screen was opened from (TrophiesFrom).
enum ETrophiesFrom : int32_t {
    kTrophiesClosed = 0,
    kTrophiesFromMenu = 1,
    kTrophiesFromLevelEnd = 2,
};

class CGameTrophies {
public:
    // The game's resources: it makes their trophies at Init from the layers,
    // the screens and the sound bank, and reads the board, the high scores and
    // the pointer from them. The flow whose difficulty the quest trophy
    // rewards, and the player data that keeps the current player's folder.
    CGameTrophies(CGameResources& res, CGameFlow& flow, CGamePlayerData& playerData);
    CGameTrophies(const CGameTrophies&) = delete;
    CGameTrophies& operator=(const CGameTrophies&) = delete;

    // "<folder>\Trophies.dat"; empty for an empty folder.
    static std::string TrophiesPath(const std::string& folder);
    // Init: the trophies with their settings, texts, layers and pictures, and
    // the current player's file.
    void CreateTrophies();
    // Another player became current: awards still waiting go to the previous
    // one's file, then the new player's trophies are read.
    void SwitchProfileTrophies(const std::string& previousFolder);
    // Awards earned but not yet (all) shown are committed and the trophies
    // written into the folder's "Trophies.dat" (none: only committed).
    // Nothing happens when no award waits.
    void KeepWaitingAwards(const std::string& folder);
    // The current player's "Trophies.dat" (nothing without a player).
    void SaveTrophies();
    // At a won level's results: the award rules of trophies 1 to 8; 1 when an
    // award was queued.
    int32_t CheckQuestTrophies();
    // During play: the score and frenzy trophies, and the chain trophy when
    // asked; 1 when an award was queued.
    int32_t CheckPlayTrophies(int32_t withChain);
    // Every frame: the award display; the file is saved once the last waiting
    // award has landed.
    void UpdateTrophies(float dt);
    void OpenTrophies(int32_t from);
    // The trophy screen's Close: waiting awards are committed and saved, and
    // the game goes back where it came from.
    void CloseTrophies();
    // At the end of a level: true while the trophy screen shows (it opens
    // when awards wait).
    bool HoldForTrophies();
    // Leaving the quest-completed screen: the quest trophy, and every award
    // still waiting, committed and saved with the player's settings.
    void AwardQuestTrophy();

    // ETrophiesFrom: where the open trophy screen came from.
    int32_t TrophiesFrom() const { return From; }

    // A new quest: no progress towards any trophy yet.
    void StartQuestProgress();
    // A level won: one more level in the unbroken run and one more done.
    void NoteLevelWon();
    // A level lost: the unbroken run starts again.
    void NoteLevelLost();
    // A bonus level won.
    void NoteBonusLevelWon();
    // The quest record, which keeps the progress, gives it back on resume.
    void RestoreProgress(const CQuestState& q);
    // Levels won in a row, levels done and bonus levels won in this quest.
    int32_t UnbrokenLevels() const { return Trophy1Progress; }
    int32_t LevelsDone() const { return Trophy5Progress; }
    int32_t BonusLevelsWon() const { return Trophy7Progress; }

private:
    CGameResources& Res;
    CGameFlow& Flow;
    CGamePlayerData& PlayerData;
    int32_t From = kTrophiesClosed;
    int32_t Trophy1Progress = 0;
    int32_t Trophy5Progress = 0;
    int32_t Trophy7Progress = 0;
};
