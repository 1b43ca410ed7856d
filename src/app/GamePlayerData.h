#pragma once
// The game's side of the player data: the profiles on disk and the current
// player, the high-score table and the two record tables, the quest record
// with its save files and the options' video mode. The part owns the current
// player and the profile list, the two record tables (the high-score table
// stays the game's: the screens show it), the quest record with its id and
// non-quest flag, the clock between captures of the record in play, the copy
// restored last, and what the last level and the last quest made of the
// tables (new records, the high-score row, the seconds left).
#include <cstdint>
#include <string>

#include "engine/SharedPtr.h"
#include "platform/os/Guid.h"
#include "screens/NotSaved.h"

namespace os {
class ProfileWrites;
}

class CGameChallenges;
class CGameContinue;
class CGameFlow;
class CGamePlayAids;
class CGameQuit;
class CGameShop;
class CGameTrophies;
class CGameVideo;
class CLevelBestTable;
class CPlayField;
class CProfileList;
class CProfileSettings;
class CQuestState;
class CRenderer;
class CScoreTable;
class CScreensManager;
class CShopScreen;
class CUpgradeState;
struct CDataPaths;
struct CFieldMotion;
struct CProfileOptions;

class CGamePlayerData {
public:
    // The game's renderer, field, screens and shop screen (the last three made
    // later, at Init), its data and options paths; the options' profile, the
    // high-score table and the board's motion (its profile folder) it writes;
    // and the parts a quest record is taken from and a quit goes through.
    CGamePlayerData(const CSharedPtr<CRenderer>& renderer, const CSharedPtr<CPlayField>& field,
                    const CSharedPtr<CScreensManager>& screens,
                    const CSharedPtr<CShopScreen>& shop, const CDataPaths& paths,
                    const std::string& optionsPath, CProfileOptions& profileOptions,
                    CScoreTable& scores, CFieldMotion& motion, CGameFlow& flow, CGameVideo& video,
                    CGameChallenges& challenges, CGameContinue& cont, CGameQuit& quit,
                    CGameShop& gameShop, CGameTrophies& gameTrophies, CGamePlayAids& playAids);
    CGamePlayerData(const CGamePlayerData&) = delete;
    CGamePlayerData& operator=(const CGamePlayerData&) = delete;

    // Init: the high-score table and the two record tables with their
    // fallbacks.
    void LoadPlayerTables();
    // Init: the profile named in the options, else the first one; with none on
    // disk there is no current player until the first one is named.
    void ChooseStartupProfile();
    // Makes profile `index` of the list current (empty handle for -1).
    void MakeProfileCurrent(int32_t index);
    // The player chosen on the menus is the one the next start opens on.
    void RememberProfile(const std::string& name);
    // The profiles on disk read again; the index of the last one named
    // `name`, or -1.
    int32_t FindProfile(const std::string& name);
    // "Players\<name>" of the current profile; empty when there is none.
    std::string ProfileFolder() const;
    // Saves the current profile's "\Settings.ini".
    void SaveProfileSettings();
    // The board is told the current player, whose tip switches it reads.
    void LendProfileToBoard();
    // A new quest shows every tip again (saved).
    void ShowTipsAgain();
    // The player chose whether the quest's tips show (saved).
    void SetQuestTutorial(int32_t on);
    // Tip `tip` (1 up; 0 for none) was closed: it is not shown again (saved).
    void RememberClosedTip(int32_t tip);
    // The player has seen the quest through; saved with the quest's trophy.
    void MarkVeteran();
    // The quest score into the high-score table (saved when it entered): 1
    // when it entered. HighScoreRow is the row when the score is a new high
    // score (it entered, or beat the quest's own row), else -1.
    int32_t SubmitHighScore(int32_t score);
    // The row of the last submission, which is then forgotten (-1: none).
    int32_t TakeHighScoreRow();
    // At a won level: the level's time and score against the records.
    void RecordLevelResults();
    // The level's play time in whole seconds, rounded down: what the records
    // keep and the results show.
    int32_t PlayedSeconds() const;
    // A new quest: a new id, and a record that holds nothing of it yet.
    void StartQuest();
    // A quest record is resumed: its quest, under its id.
    void ResumeQuest(const CQuestState& q);
    // The record holds nothing that may be saved as the quest.
    void DropQuestRecord();
    // The shop's Golden Stars into the record; the shop's tiers and `stars`
    // into the record (neither when there is no record yet).
    void SetQuestStars(int32_t stars);
    void SetQuestUpgrades(const CUpgradeState& upgrades, int32_t stars);
    // A level starts: the play time between captures counts from nothing.
    void RestartQuestCapture();
    // Fills the quest record from the game, the field and (when asked, in a
    // quest) the shop's values; the record's state word is left alone.
    void CaptureQuestState(int32_t takeShop);
    // The quest files of the current profile; `skip` (the non-quest flag)
    // leaves them alone.
    void DeleteQuestSaves(int32_t skip, int32_t alsoSecond);
    void RotateQuestAutoSaves(int32_t skip);
    // 1 when the second copy now stands as the first one too.
    int32_t RestoreQuestAutoSave(int32_t skip);
    // Life loss: the first (0) or second (1) copy into the record with the
    // lives and progress adjustments; 1 when a shop copy was loaded.
    int32_t LoadQuestAutoSave(int32_t second);
    // The main save of the current level from its start (no board, the totals
    // the level began with, the lives held now).
    void SaveLevelFromStart();
    // The main save, then the first copy, after a won level in the shop.
    void AutoSaveAfterLevel();
    // Continue: the main save, else the first copy, else the second; the
    // CQuestSlots slot that loaded into the record, or -1.
    int32_t LoadQuestToContinue();
    // "Save and quit" from the level menu: a running challenge stops, then as
    // SaveQuestIfActive(1). SaveQuestIfActive: the main save (flag 0: in the
    // shop, of the shop as it stands), the quest score into the high-score
    // table, then the quit sequence.
    void SaveQuest();
    void SaveQuestIfActive(int32_t flag);
    // Called when the window closes, before the loop ends: the awards waiting
    // to be shown, and the quest's main save.
    void SaveOnExit();
    // In the shop of a quest: the record follows the shop, worth saving.
    void CaptureShopForSave();
    // Writes "\Quest.sav" when the level screen holds a record worth saving
    // that was not just resumed; 1 when written.
    int32_t WriteMainSave();
    // Every few seconds of play on an idle board the record follows the game.
    void UpdateQuestCapture(float dt);
    // The video mode, as "Options.ini" keeps it in section "Settings", set in
    // a write of that file.
    void SetVideoOptionsIn(os::ProfileWrites& writes) const;
    // The record into the current player's main quest save; the player is
    // told when it cannot be written. 1 when written.
    int32_t WriteQuestRecord(const CQuestState& record);
    // `saved` passed on; when false, the player is told that `what` could not
    // be written to `gamePath`.
    bool NoteSaved(bool saved, ENotSaved what, const std::string& gamePath);

    // The current player, read only (null: none).
    const CProfileSettings* Profile() const { return Current.Get(); }
    // The two record tables, read only (null before they are loaded).
    const CLevelBestTable* BestScores() const { return BestScoreTable.Get(); }
    const CLevelBestTable* BestTimes() const { return BestTimeTable.Get(); }
    // The row the last submission took, until it is offered (-1: none).
    int32_t HighScoreRow() const { return ScoreRow; }
    // The last won level beat the time record, the score record.
    int32_t NewTimeRecord() const { return TimeRecord; }
    int32_t NewScoreRecord() const { return ScoreRecord; }
    // Whole seconds left on the clock at the last won level.
    int32_t LevelSecondsLeft() const { return SecondsLeft; }
    int32_t NonQuest() const { return NonQuestFlag; }
    const os::Guid& QuestId() const { return Id; }
    // The quest record, read only: made on first need, kept for the run.
    const CQuestState* Quest() const { return Record.Get(); }
    // Play time since the last capture of the record.
    float CaptureClock() const { return SinceCapture; }

private:
    const CSharedPtr<CRenderer>& Renderer;
    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CScreensManager>& Screens;
    const CSharedPtr<CShopScreen>& Shop;
    const CDataPaths& Paths;
    const std::string& OptionsPath;
    CProfileOptions& ProfileOptions;
    CScoreTable& Scores;
    CFieldMotion& Motion;
    CGameFlow& Flow;
    CGameVideo& Video;
    CGameChallenges& Challenges;
    CGameContinue& Continue;
    CGameQuit& Quit;
    CGameShop& GameShop;
    CGameTrophies& GameTrophies;
    CGamePlayAids& PlayAids;
    CSharedPtr<CProfileSettings> Current;
    CSharedPtr<CProfileList> ProfilesOnDisk;
    CSharedPtr<CLevelBestTable> BestScoreTable;
    CSharedPtr<CLevelBestTable> BestTimeTable;
    int32_t ScoreRow = -1;
    int32_t TimeRecord = 0;
    int32_t ScoreRecord = 0;
    int32_t SecondsLeft = 0;
    int32_t NonQuestFlag = 0;
    os::Guid Id;
    CSharedPtr<CQuestState> Record;
    int32_t RestoredCopy = 0; // the automatic copy restored last (0, 1)
    float SinceCapture = 0.0f;
};
