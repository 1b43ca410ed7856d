#pragma once
// The quest's flow: the screen state machine, level start and intro, play
// with the level clock, the result, the restart after a lost level, game over
// and the end of the quest. It owns the screen (mode, sub-state, the time on
// it, the intro or loss step, the wait before the next step), the music asked
// for, and the quest's standing: level, lives, difficulty, the level clock and
// its warning, the level's end (won, card due, lost), the counters and gems
// the level began with, whether the level was resumed from a save, and the
// level's parameters, which it alone writes.
#include <cstdint>
#include <functional>

#include "engine/PictureTicket.h"
#include "engine/SharedPtr.h"
#include "playerdata/ProfileCounters.h"
#include "screens/ScreenChange.h"
#include "totems/LevelParams.h"

class CBackgroundsManager;
class CCapSlot;
class CCapsManager;
class CGameChallenges;
class CGameContinue;
class CGameEvents;
class CGameInput;
class CGameLoader;
class CGameMenus;
class CGamePlayAids;
class CGamePlayerData;
class CGameQuit;
class CGameScreens;
class CGameShop;
class CGameStory;
class CGameTrophies;
class CGameTutorial;
class CGemsBar;
class CMusicPlayer;
class CPlayField;
class CQuestState;
class CScreensManager;
class CSoundBank;
class CUpgradeState;
struct CDataPaths;
struct CPointerPosition;
enum class ESound : int;

namespace os {
struct EarlierInstallMove;
struct OldFilesCopy;
} // namespace os

// Screens of the state machine (Mode).
enum EGameMode : int32_t {
    kModeSplash = 0,          // the splash pictures before Init
    kModeAfterLoad = 1,       // the short pause after loading
    kModeMenu = 2,            // menus, map, newspaper (come with the screens)
    kModeLevel = 3,           // the level screen; SubState says what runs on it
    kModeLevelIntro = 11,     // the level caption while the board builds
    kModeShopTransition = 12, // between a level's end and the next level
    kModeQuestEnd = 13,       // the end of the quest
};

// What runs on the level screen (SubState while Mode is kModeLevel).
enum EGameSubState : int32_t {
    kSubNone = 0,
    kSubPlay = 1,       // level in play
    kSubResult = 6,     // level won: results, time bonus
    kSubShop = 8,       // the shop (comes with the screens)
    kSubQuit = 15,      // quit sequence
    kSubLostLevel = 16, // level lost: the messages before the restart
    kSubGameOver = 17,  // no lives left
    kSubBonus = 20,     // bonus level in play
};

// Sub-state 16 (a lost level) in steps: the board empties while the life is
// still to be counted, then the card before the level starts again, before the
// shop of a restored copy, or before the end of the quest.
enum ELossStep : int32_t {
    kLossCounting = 0,
    kLossRestart = 1,
    kLossRestored = 2,
    kLossQuestOver = 3,
};

class CGameFlow {
public:
    static constexpr int32_t kQuestLevels = 41;
    // The time a won level's card stands, after the star, before the results
    // come (a click ends it early).
    static constexpr float kLevelCardTime = 1.5f;

    // The game's board, gem bar, cap slot, caps, backdrops, screens, sounds and
    // music (made later, at Init), its data paths, the pointer, and the
    // start-up notices it tells once (it clears them); then the parts it runs
    // and asks.
    CGameFlow(const CSharedPtr<CPlayField>& field, const CSharedPtr<CGemsBar>& gemsBar,
              const CSharedPtr<CCapSlot>& capSlot, const CSharedPtr<CCapsManager>& caps,
              const CSharedPtr<CBackgroundsManager>& backgrounds,
              const CSharedPtr<CScreensManager>& screens, const CSharedPtr<CSoundBank>& soundBank,
              const CSharedPtr<CMusicPlayer>& music, const CDataPaths& paths,
              const CPointerPosition& cursor, os::OldFilesCopy& oldPlayersNotice,
              os::EarlierInstallMove& earlierInstallNotice, CGameChallenges& challenges,
              CGameEvents& events, CGameScreens& hud, CGameLoader& loader, CGameContinue& cont,
              CGameQuit& quit, CGameMenus& menus, CGameStory& story, CGameInput& input,
              CGamePlayerData& playerData, CGameTrophies& gameTrophies, CGameShop& gameShop,
              CGameTutorial& tutorial, CGamePlayAids& playAids);
    CGameFlow(const CGameFlow&) = delete;
    CGameFlow& operator=(const CGameFlow&) = delete;

    // After a good Init (at once, or when the splash ends): the first screen.
    void StartFlow();
    // The box telling that the older game's players are not copied yet.
    // True when it showed.
    bool TellOldPlayersNotCopied();
    // The box telling that an earlier install's files still stand over the
    // data.
    void TellEarlierInstallNotMoved();
    // Step 7 of the frame: the current screen's work.
    void RunScreen(float dt);
    // A new quest: its first stage's backdrop comes once the story's page
    // covers the main menu (CGameStory::EndStory), or with its first level.
    void StartNewQuest();
    // The quest level Level() starts (caps mode, colours, level file, reset,
    // backdrop, HUD, timer, music, and its intro) with `change` (what closes
    // as it comes), once the pictures its board, its stage's backdrop and
    // its HUD draw are made; until then the screens before it stand (the
    // map, the main menu, the lost level's board), taking no input.
    // `started` runs right after its start (a saved board laid on it).
    void StartLevel(CScreenChange change = {}, std::function<void()> started = nullptr);
    // The stage's backdrop (1..4, 5 for any later stage) coming with
    // `change` (ShowBackdropWithScreen): a saved quest resumed. With `won` >=
    // 0, that many of the stage's levels show won on it.
    void ShowStageBackdrop(CScreenChange& change, int32_t stage, int32_t won = -1);
    // The backdrop of that id (CBackgroundsManager::Id) comes with `change`:
    // its opening waits for the backdrop's pictures too, and the backdrop is
    // switched in the frame its fades begin, the one on show staying until
    // then. The last backdrop asked for is the one that comes.
    void ShowBackdropWithScreen(CScreenChange& change, int32_t id, int32_t won = -1);
    // Starts making the pictures of the backdrop of that id on the worker
    // pool, ahead of the screen the player may ask for next.
    void StageBackdrop(int32_t id);
    // The backdrop of the stage (1..4, 5 for any later stage).
    static int32_t StageBackdropId(int32_t stage);
    // Those pictures, asked for now.
    CPictureTicket RequestLevelPictures();
    void UpdateLevelIntro(float dt);
    void UpdatePlay(float dt);
    void UpdateLevelResult(float dt);
    void UpdateShopTransition(float dt);
    // A won quest level leads on to the shop (not to a bonus level nor to
    // the quest's end).
    bool ShopFollows() const;
    void UpdateLostLevel(float dt);
    // No life left: the message over the emptied level screen; its OK leads
    // to the menus and the high-score entry.
    void ShowGameOver();
    void CloseGameOver();
    // After the last level: the chest finale, then the closing page (the Win
    // form); its Continue ends the quest and leads to the menus and the
    // high-score entry.
    void StartGameEnd();
    void UpdateQuestEnd(float dt);
    void CloseGameEnd();
    void WinLevel();
    void LoseLevel();
    // Music state request (only on a change unless forced).
    void RequestMusic(int32_t state, bool force = false);
    // +1 Golden Star (the shop's and the HUD), its message standing that long.
    void AwardStar(float shown = 2.0f);

    // ---- What the other parts change ----
    // The screens the other parts ask for, by what happened; the flow alone
    // sets the mode and sub-state.
    // The loading is over: the first screen after it.
    void StartAfterLoading();
    // The menus (main menu, map, story) are on show.
    void ShowMenus();
    // A bonus level opens: its intro stands `wait` seconds.
    void ShowBonusIntro(float wait);
    // A bonus level is over: its result stands `wait` seconds.
    void ShowBonusResult(float wait);
    // The level screen is left (a quit): the board empties for `wait` seconds,
    // and a level still waiting for its pictures is not started.
    void StartLeaving(float wait);
    // The shop opens over the level screen.
    void ShowShop();
    // The splash pictures run (nothing else of the screen changes).
    void EnterSplash();
    // The same screen starts over: its time again, `wait` seconds before its
    // next step.
    void RestartScreen(float wait);
    // A click ends the wait before the next step.
    void EndWait();
    // The music player was started on `state` (Init).
    void MusicStarted(int32_t state);
    // The shop after `level` opens: that level stands, no longer resumed.
    void EnterShopAfter(int32_t level);
    // The shop is left: the next level stands (the last one at most).
    void AdvanceLevel();
    // The level clock gains `seconds`, up to its limit.
    void AddTime(float seconds);
    // The difficulty of a new quest (0 Normal, 1 Hard).
    void SetDifficulty(int32_t difficulty);
    // A quest record goes on: its difficulty, level and lives; the level is
    // neither won nor lost.
    void TakeQuestRecord(const CQuestState& q);
    // A record taken in play goes on: the clock and its warning as saved, the
    // level-start totals without what the level had added, and the level
    // counts as resumed until its intro ends.
    void ResumeSavedLevel(const CQuestState& q);
    // The level's intro ended: it is no longer the resumed one.
    void EndResumed();
    // The won level is in its saves (nothing writes them again).
    void ClearLevelCompleted();
    // A lost level: a life goes (none below zero), and its next step.
    void LoseLife();
    void SetLossStep(int32_t step);
    // For the tests and the tools: a value simply set.
    void SetLevel(int32_t level);
    void SetLives(int32_t lives);
    void SetTimeLeft(float seconds);
    void SetLevelCompleted(int32_t completed);

    int32_t Mode() const { return State.Mode; }
    int32_t SubState() const { return State.SubState; }
    // Seconds since Mode or SubState changed.
    float ModeTime() const { return State.ModeTime; }
    // Level intro: negative waits; sub-state 16: ELossStep.
    int32_t IntroStep() const { return State.IntroStep; }
    int32_t MusicState() const { return State.MusicState; }
    // The current quest level 1..41.
    int32_t Level() const { return State.Level; }
    int32_t Lives() const { return State.Lives; }
    // 0 Normal, 1 Hard.
    int32_t Difficulty() const { return State.Difficulty; }
    float TimeLeft() const { return State.TimeLeft; }
    float TimeLimit() const { return State.TimeLimit; }
    float WarningThreshold() const { return State.WarningThreshold; }
    int32_t LevelCompleted() const { return State.LevelCompleted; }
    // A won level's card waits for the board's messages.
    int32_t LevelCardDue() const { return State.LevelCardDue; }
    int32_t LossFlag() const { return State.LossFlag; }
    // Seconds left before the next step of a level end.
    float EndDelay() const { return State.EndDelay; }
    // The counters at level start (restart).
    const CProfileCounters& LevelStartCounters() const { return State.LevelStartCounters; }
    // Gems to collect, as the level started.
    int32_t LevelGems() const { return State.LevelGems; }
    // The level was resumed from a save in play.
    int32_t Resumed() const { return State.Resumed; }
    // The parameters of the level in play: set at its start, with the upgrades
    // bought applied; every other part reads them.
    const CLevelParams& LevelParams() const { return Params; }
    // The level properties and bonus tiers bought into the level's parameters.
    void ApplyUpgrades(const CUpgradeState& upgrades);

private:
    // Another screen comes: its mode and sub-state, and the time on it starts
    // again; with `wait`, the seconds before its next step too.
    void EnterScreen(int32_t mode, int32_t subState);
    void EnterScreen(int32_t mode, int32_t subState, float wait);
    void BeginPlay();
    // The level screen leaves with `change`, which the caller asks for.
    void EndQuest(CScreenChange& change, ESound sound, int32_t music, int32_t mode,
                  int32_t subState, float wait);
    // The level won is one a bonus level follows.
    bool BonusFollows() const;
    // The cue of the level clock, and the next threshold below the one passed.
    void SoundTimeWarning();
    // StartLevel's start, its pictures made.
    void StartDueLevel();
    // A level still waiting for its pictures is not played after all: the
    // player has left for the menus.
    void DropDueLevel();

    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CGemsBar>& GemsBar;
    const CSharedPtr<CCapSlot>& CapSlot;
    const CSharedPtr<CCapsManager>& Caps;
    const CSharedPtr<CBackgroundsManager>& Backgrounds;
    const CSharedPtr<CScreensManager>& Screens;
    const CSharedPtr<CSoundBank>& SoundBank;
    const CSharedPtr<CMusicPlayer>& Music;
    const CDataPaths& Paths;
    const CPointerPosition& Cursor;
    os::OldFilesCopy& OldPlayersNotice;
    os::EarlierInstallMove& EarlierInstallNotice;
    CGameChallenges& Challenges;
    CGameEvents& Events;
    CGameScreens& Hud;
    CGameLoader& Loader;
    CGameContinue& Continue;
    CGameQuit& Quit;
    CGameMenus& Menus;
    CGameStory& Story;
    CGameInput& Input;
    CGamePlayerData& PlayerData;
    CGameTrophies& GameTrophies;
    CGameShop& GameShop;
    CGameTutorial& Tutorial;
    CGamePlayAids& PlayAids;
    struct SState {
        int32_t Mode = kModeSplash;
        int32_t SubState = kSubNone;
        float ModeTime = 0.0f;
        int32_t IntroStep = 0;
        int32_t MusicState = -1;
        int32_t Level = 1;
        int32_t Lives = 3;
        int32_t Difficulty = 0;
        float TimeLeft = 0.0f;
        float TimeLimit = 0.0f;
        float WarningThreshold = 30.0f;
        int32_t LevelCompleted = 0;
        int32_t LevelCardDue = 0;
        int32_t LevelDue = 0; // StartLevel waits for the pictures
        int32_t LossFlag = 0;
        float EndDelay = 0.0f;
        CProfileCounters LevelStartCounters;
        int32_t LevelGems = 0;
        int32_t Resumed = 0;
    } State;
    CLevelParams Params;
    // What runs right after the level StartLevel waits for starts.
    std::function<void()> LevelStarted;
    // What the level StartLevel starts waits for.
    CPictureTicket LevelPictures;
    // How many backdrops were asked for (ShowBackdropWithScreen, and a
    // switch at once): one coming with a change switches only if none was
    // asked after it (a resumed level whose pictures were made starts, and
    // switches its own, before its change's Then runs).
    uint32_t BackdropsAsked = 0;
    // The backdrop switched to at once (its pictures made), none coming
    // with a screen after it; with `won` >= 0, that many levels won on it.
    void SwitchBackdrop(int32_t id, int32_t won = -1);
};
