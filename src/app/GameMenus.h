#pragma once
// The game's side of the menus: the main menu's buttons, the chosen player,
// the options, the quest's start and its map, the in-level menu, a won
// level's results. The part owns whether the in-level menu is open, where the
// options were opened from, how far a level's results have been read, whether
// the stage's newspaper page came before the map, and the won level's time
// bonus the results show.
#include <cstdint>
#include <string>

#include "engine/SharedPtr.h"
#include "screens/ScreenChange.h"

class CCapSlot;
class CGameChallenges;
class CGameContinue;
class CGameFlow;
class CGameLoader;
class CGamePlayerData;
class CGameQuit;
class CGameScreens;
class CGameShop;
class CGameStory;
class CGameTrophies;
class CGameTutorial;
class CGameVideo;
class CGemsBar;
class CMusicPlayer;
class CPlayField;
class CScreensManager;
class CShopScreen;
class CSoundBank;
class CTrophies;
struct CGraphicsOptions;
struct CPointerPosition;
struct CSoundOptions;
struct CUxEvent;

class CGameMenus {
public:
    // The game's board, hand, gem bar, screens, shop screen,
    // awards, sounds and music (made later, at Init); the sound and graphics
    // options it writes on the options' OK and the file they are kept in; the
    // pointer the game reads; and the parts the menus lead to.
    CGameMenus(const CSharedPtr<CPlayField>& field, const CSharedPtr<CCapSlot>& capSlot,
               const CSharedPtr<CGemsBar>& gemsBar, const CSharedPtr<CScreensManager>& screens,
               const CSharedPtr<CShopScreen>& shop, const CSharedPtr<CTrophies>& trophies,
               const CSharedPtr<CSoundBank>& soundBank, const CSharedPtr<CMusicPlayer>& music,
               CSoundOptions& sound, CGraphicsOptions& graphics, const std::string& optionsPath,
               const CPointerPosition& cursor, CGameFlow& flow, CGameStory& story,
               CGamePlayerData& playerData, CGameVideo& video, CGameQuit& quit,
               CGameChallenges& challenges, CGameShop& gameShop, CGameScreens& hud,
               CGameTutorial& tutorial, CGameContinue& gameContinue, CGameLoader& loader,
               CGameTrophies& gameTrophies);
    CGameMenus(const CGameMenus&) = delete;
    CGameMenus& operator=(const CGameMenus&) = delete;

    // The main menu (with its backdrop and music) comes with `change` (what
    // else closes and opens with it); with `offerHighScore`, a quest that
    // entered the high-score table brings its message in the menu's place,
    // the table after it.
    void ShowMainMenu(CScreenChange change = {}, bool offerHighScore = false);
    // Starts making the main menu's pictures and its backdrop's on the
    // worker pool while a level's way out stands offered (its menu, a lost
    // quest's box), so that the menu comes as soon as the level has gone.
    void StageMainMenu();
    // The screens' frame and what the game does with its events.
    void UpdateScreens(float dt);
    void OnScreenEvent(const CUxEvent& event);
    // A click the screens handed on; 1 when the game is to close.
    int32_t OnMenuClick(int32_t id);
    // The player chosen on the screens becomes the current player.
    void SelectMenuProfile();
    // The options form from the main menu (0) or the in-level menu (1), and
    // its OK: volumes, switches and the video mode kept in the options.
    void OpenOptions(int32_t fromGameMenu);
    void ApplyOptions();
    // The sound bank and the music at the stored volumes (the sliders are
    // heard while they move).
    void HearStoredVolumes();
    // The in-level menu on Escape (the level stands still while it is open).
    void OpenGameMenu();
    void CloseGameMenu();
    // 1 while the in-level menu is open.
    int32_t GameMenuOpen() const { return MenuOpen; }
    // The level screen goes with `change` (board, totems, level forms): the
    // board, its panel and the HUD over it leave together as the screen that
    // comes with it can show (its fades begin), the level screen standing
    // whole until then. With `shopFollows`, the totems go at once: the shop
    // takes their figures over as it opens.
    void LeaveLevelScreen(CScreenChange& change, bool shopFollows = false);
    // The quest button: a new quest, a veteran asked for the hard mode first.
    void ChooseQuest();
    // A new quest, its story coming with `change`.
    void BeginNewQuest(int32_t difficulty, CScreenChange change = {});
    // A won quest level's results on their form (Continue goes on).
    void ShowLevelResults();
    // A level's results: 0 not shown yet, 1 on their form, 2 read.
    int32_t ResultsShown() const { return Results; }
    // The game goes on past the level's results.
    void LeaveResults();
    // A quest level is won with this time bonus, which its card and its
    // results show.
    void LevelWon(int32_t timeBonus);
    int32_t LevelTimeBonus() const { return TimeBonus; }
    // A quest level starts: its results are still to come, and the map of a
    // later stage opens with its newspaper page again.
    void StartQuestLevel();
    // The quest map at the current level, with its story, coming with
    // `change`; the first level of a stage is preceded by the last stage's
    // newspaper page.
    void ShowQuestMap(int32_t beforeStep, CScreenChange change = {});
    // Starts making on the worker pool the pictures of the map (and of the
    // newspaper page before it) that ShowQuestMap will show for `level`.
    void StageQuestMap(int32_t level);

private:
    // The board, its panel and the HUD go (LeaveLevelScreen's change begun).
    void HideLevelScreen();
    // The high-score message in the main menu's place, when the quest's
    // score entered the table: true when it was offered.
    bool OfferHighScore(CScreenChange& change);
    void HideTotems();

    const CSharedPtr<CPlayField>& Field;
    const CSharedPtr<CCapSlot>& CapSlot;
    const CSharedPtr<CGemsBar>& GemsBar;
    const CSharedPtr<CScreensManager>& Screens;
    const CSharedPtr<CShopScreen>& Shop;
    const CSharedPtr<CTrophies>& Trophies;
    const CSharedPtr<CSoundBank>& SoundBank;
    const CSharedPtr<CMusicPlayer>& Music;
    CSoundOptions& Sound;
    CGraphicsOptions& Graphics;
    const std::string& OptionsPath;
    const CPointerPosition& Cursor;
    CGameFlow& Flow;
    CGameStory& Story;
    CGamePlayerData& PlayerData;
    CGameVideo& Video;
    CGameQuit& Quit;
    CGameChallenges& Challenges;
    CGameShop& GameShop;
    CGameScreens& Hud;
    CGameTutorial& Tutorial;
    CGameContinue& Continue;
    CGameLoader& Loader;
    CGameTrophies& GameTrophies;
    int32_t MenuOpen = 0;       // the in-level menu is open
    int32_t OptionsFrom = 0;    // 1 when the options were opened from it
    int32_t Results = 0;        // a level's results: 1 on their form, 2 read
    int32_t NewspaperShown = 0; // the stage's newspaper page came before this level's map
    int32_t TimeBonus = 0;      // the time bonus of the last won level
    // The board's leave asked last (LeaveLevelScreen), 0 for none: a level
    // started before its change began keeps its board.
    uint32_t BoardLeaving = 0;
    uint32_t BoardLeaves = 0;
    bool TotemsLeaving = false; // its totems leave with it
};
