#pragma once
// The game object: it creates and owns every part of the running game (layers,
// fonts, caps, sound, the play field and its managers, the backdrop, the HUD),
// loads the resources behind a loading screen, shows the splash pictures, runs
// one frame step per main-loop tick and turns the player's input and the play
// field's events into the quest's flow.
//
// The rest of the game is cut into parts, each a class of its own
// (CGame<Part> in Game<Part>.h/.cpp, listed at the end of the class) that
// keeps its state and says what it owns; the game makes them and hands each
// itself. Game.cpp holds the construction, PreInit, the splash and the frame.
//
// Units: the cursor is kept in back-buffer pixels (CursorPx, CursorPy) and in
// virtual-screen units (CursorX, CursorY: origin at the screen centre, y up,
// 768 units over the back buffer's height).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/GameFlow.h"
#include "bonuses/BonusParametres.h"
#include "effects/QuestFieldLayout.h"
#include "engine/DataPaths.h"
#include "engine/SharedPtr.h"
#include "platform/os/GameFolders.h"
#include "platform/os/Guid.h"
#include "playerdata/GameOptions.h"
#include "playerdata/ProfileCounters.h"
#include "playerdata/ScoreTable.h"
#include "playfield/ComboStyles.h"
#include "playfield/PlayField.h"
#include "screens/NotSaved.h"
#include "totems/LevelParams.h"

class CBackgroundsManager;
class CBitmapFont;
class CBonusManager;
class CCapSlot;
class CCapsManager;
class CGameChallenges;
class CGameFlow;
class CGameLoader;
class CGameContinue;
class CGameQuit;
class CGameMenus;
class CGameStory;
class CGameInput;
class CGamePlayerData;
class CGameTrophies;
class CGameShop;
class CGameTutorial;
class CGamePlayAids;
class CGameEvents;
class CGameScreens;
class CGameVideo;
class CGemsBar;
class CIndexBuffer;
class CMusicPlayer;
class CParticleSystemsManager;
class CQuadLayer;
class CScreensManager;
class CShopScreen;
class CRenderDevice;
class CRenderer;
class CSoundBank;
class CSpriteLayer;
class CTerminatorManager;
class CTextLayer;
class CTextSprite;
class CTexture;
class CTrophies;
class CVertexBuffer;

namespace os {
class Window;
}
namespace snd {
class Audio;
}

class CGame {
public:
    static constexpr int kParticleManagers = 6;
    static constexpr int kQuadLayers = 3;
    static constexpr int kSpriteLayers = 3;
    static constexpr int32_t kQuestLevels = 41;
    static constexpr float kMaxFrameTime = 0.5f;
    // This thread's time a frame gives to making textures staged ahead.
    static constexpr double kStagedMakingMs = 4.0;
    // Splash: each picture fades in, holds and fades out.
    static constexpr float kSplashFade = 1.0f;
    static constexpr float kSplashHold = 2.0f;
    // The time a won level's card stands, after the star, before the results
    // come (a click ends it early).
    static constexpr float kLevelCardTime = 1.5f;

    // The renderer holds a created device. The window and the audio object are
    // not owned (the window outlives the game; a null audio object gives a
    // silent game).
    CGame(CSharedPtr<CRenderer> renderer, os::Window* window, CSharedPtr<snd::Audio> audio);
    ~CGame();
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // ---- Start-up (Game.cpp) ----
    // Options, shared buffers, string table, splash pictures. 1 on success; 0
    // when a shared buffer cannot be made (error list filled).
    int32_t PreInit();
    // Loads everything behind the loading screen. 1 on success; 0 with the
    // reason last in the error list, or when the player closed the window
    // during the loading (ClosedWhileLoading; nothing is left to save).
    int32_t Init();
    bool ClosedWhileLoading() const;
    // True when both splash pictures were loaded by PreInit.
    bool HasSplash() const;
    // Mode 0: the splash pictures run; Init follows when they end.
    void StartSplash();
    // A click during the splash: the splash ends at once.
    void SkipSplash();
    // Init, then (on success) StartFlow. Init's result.
    int32_t InitAndStartFlow();
    // -1 while Init has not run, 0 after a failed Init, 1 after a good one.
    int32_t GetInitResult() const { return InitResult; }
    // The last error-list entry, or "Unknown Error!".
    std::string LastError() const;
    // Restores the desktop gamma ramp once it was applied (any later call does
    // nothing). The program entry calls it on every exit path.
    void RestoreGamma();
    // Window closing: the waiting awards and the main save (CGamePlayerData).
    void SaveOnExit();

    // ---- The frame (Game.cpp) ----
    // One frame step of `ms` milliseconds: Update, then Render. The render
    // result (< 0: nothing was presented).
    int32_t Frame(uint32_t ms);
    // Steps 1-7: clocks, music, popups, backdrop, particles, layers, cursor,
    // then the current screen (RunScreen); during the splash only its fades
    // (and Init when they end).
    void Update(float dt);
    // Step 8: the splash or the scene, presented when the result is >= 0.
    int32_t Render();
    // The FPS figure of the main loop and its display (F5).
    void SetFps(float fps);
    void ToggleFpsDisplay();
    bool IsFpsShown() const { return FpsShown != 0; }
    // Back-buffer pixels to virtual-screen units.
    void PixelsToVirtual(int32_t px, int32_t py, float* x, float* y) const;
    // Reads the window's cursor into CursorPx/Py and CursorX/Y; PointerAt sets
    // them from the pixels a press or release came at.
    void ReadCursor();
    void PointerAt(int32_t px, int32_t py);
    // Sound and music paused while the window is minimised.
    void PauseAudio(bool paused);
    // The splash's fades; Init (and StartFlow) when the pictures are over.
    void UpdateSplash(float dt);

    // ---- Backdrops (Game.cpp) ----
    // The stage's backdrop (1..4, 5 for any later stage) when another one is
    // shown: a new stage, or the first level after the menus.
    void ShowStageBackdrop(int32_t stage);
    // The main-menu backdrop's front branch bends aside under the cursor.
    void UpdateMenuHover();

    // ---- What the main loop and the tests ask of the game; the parts answer ----
    // Pixel positions as the window reports them; a result of 1 closes the window.
    int32_t OnLButtonDown(int32_t px, int32_t py);
    int32_t OnLButtonUp(int32_t px, int32_t py);
    int32_t OnRButtonDown(int32_t px, int32_t py);
    int32_t OnKeyDown(uint32_t vk);
    int32_t OnChar(uint32_t ch);
    // After the last level: the chest finale, then the closing page.
    void StartGameEnd();
    // textKey 1..8 ("Bonus Level %d"), group 1 or 2.
    void StartBonusLevel(int32_t textKey, int32_t group);
    int32_t SubmitHighScore(int32_t score);
    void RecordLevelResults();
    void SaveQuest();
    bool SaveVideoOptions();
    int32_t CheckQuestTrophies();
    int32_t CheckPlayTrophies(int32_t withChain);

    // A game texture loaded by Init, by its registry name ("Spark", "Halo1");
    // empty when there is none.
    CSharedPtr<CTexture> GameTexture(const char* name) const;

    // ---- What the game owns: made at PreInit and Init, read by the parts ----
    CSharedPtr<CRenderer> Renderer;
    CSharedPtr<CRenderDevice> Device;
    os::Window* Window = nullptr;
    CSharedPtr<snd::Audio> Audio;
    CDataPaths Paths;
    std::string OptionsPath;  // "Data\Config\Options.ini"
    CGraphicsOptions Graphics;
    CSoundOptions Sound;
    CProfileOptions ProfileOptions;
    CSharedPtr<CVertexBuffer> SharedVertexBuffer;
    CSharedPtr<CIndexBuffer> SharedIndexBuffer;
    std::array<CSharedPtr<CParticleSystemsManager>, kParticleManagers> Particles;
    std::array<CSharedPtr<CQuadLayer>, kQuadLayers> QuadLayers;
    std::array<CSharedPtr<CSpriteLayer>, kSpriteLayers> SpriteLayers;
    CSharedPtr<CSpriteLayer> BackdropLayer;
    CSharedPtr<CTextLayer> TextLayer;
    // The main font first, then AdditionalFonts.lst's: the titles' face second.
    static constexpr size_t kTitleFontIndex = 1;
    std::vector<CSharedPtr<CBitmapFont>> Fonts;
    std::vector<CSharedPtr<CTexture>> Textures;  // the game's own textures
    std::array<CSharedPtr<CTexture>, 2> SplashPictures;
    int32_t GammaApplied = 0;
    int32_t InitResult = -1;
    // The copy of the older game's players at this start: when it failed,
    // the box that tells the player, shown once the menus are up.
    os::OldFilesCopy OldPlayersNotice;
    // The earlier install's files set aside at this start: when some still
    // stand over the data, the box that tells the player, shown with the
    // menus unless the older players' box is.
    os::EarlierInstallMove EarlierInstallNotice;

    CSharedPtr<CCapsManager> Caps;
    CSharedPtr<CSoundBank> SoundBank;
    CSharedPtr<CMusicPlayer> Music;
    CQuestFieldLayout Layout;
    CFieldMotion Motion;
    CGameAux Aux;
    CBonusConfigs BonusConfigs; // read at Init; the bonuses read it
    CComboStyles ComboStyles;   // read at Init; the board's popups read it
    CSharedPtr<CPlayField> Field;
    CSharedPtr<CGemsBar> GemsBar;
    CSharedPtr<CCapSlot> CapSlot;
    CSharedPtr<CTerminatorManager> Terminators;
    CSharedPtr<CBonusManager> Bonuses;
    CSharedPtr<CBackgroundsManager> Backgrounds;
    CScoreTable Scores; // the high scores (the screens show them)
    CSharedPtr<CScreensManager> Screens;
    CSharedPtr<CShopScreen> Shop;
    CSharedPtr<CTrophies> Trophies;

    // ---- Frame ----
    float GameClock = 0.0f;  // seconds of frames since construction
    float FrameDt = 0.0f;    // dt of the frame in progress
    uint64_t FrameCount = 0;
    float Fps = 0.0f;
    int32_t FpsShown = 0;
    CSharedPtr<CTextSprite> FpsText;
    int32_t CursorPx = 0, CursorPy = 0;
    float CursorX = 0.0f, CursorY = 0.0f;
    int32_t AudioPaused = 0;

    // ---- Splash ----
    int32_t SplashIndex = 0;      // picture shown (0, 1); 2 = over
    float SplashTime = 0.0f;      // seconds into the picture
    float SplashBrightness = 0.0f;

    // ---- The game's parts ----
    CGameChallenges& GameChallenges() { return *GameChallengesPart; }
    const CGameChallenges& GameChallenges() const { return *GameChallengesPart; }
    CGameEvents& GameEvents() { return *GameEventsPart; }
    const CGameEvents& GameEvents() const { return *GameEventsPart; }
    CGameVideo& GameVideo() { return *GameVideoPart; }
    const CGameVideo& GameVideo() const { return *GameVideoPart; }
    CGameScreens& GameScreens() { return *GameScreensPart; }
    const CGameScreens& GameScreens() const { return *GameScreensPart; }
    CGameLoader& GameLoader() { return *GameLoaderPart; }
    const CGameLoader& GameLoader() const { return *GameLoaderPart; }
    CGameFlow& GameFlow() { return *GameFlowPart; }
    const CGameFlow& GameFlow() const { return *GameFlowPart; }
    CGameContinue& GameContinue() { return *GameContinuePart; }
    const CGameContinue& GameContinue() const { return *GameContinuePart; }
    CGameQuit& GameQuit() { return *GameQuitPart; }
    const CGameQuit& GameQuit() const { return *GameQuitPart; }
    CGameMenus& GameMenus() { return *GameMenusPart; }
    const CGameMenus& GameMenus() const { return *GameMenusPart; }
    CGameStory& GameStory() { return *GameStoryPart; }
    const CGameStory& GameStory() const { return *GameStoryPart; }
    CGameInput& GameInput() { return *GameInputPart; }
    const CGameInput& GameInput() const { return *GameInputPart; }
    CGamePlayerData& GamePlayerData() { return *GamePlayerDataPart; }
    const CGamePlayerData& GamePlayerData() const { return *GamePlayerDataPart; }
    CGameTrophies& GameTrophies() { return *GameTrophiesPart; }
    const CGameTrophies& GameTrophies() const { return *GameTrophiesPart; }
    CGameShop& GameShop() { return *GameShopPart; }
    const CGameShop& GameShop() const { return *GameShopPart; }
    CGameTutorial& GameTutorial() { return *GameTutorialPart; }
    const CGameTutorial& GameTutorial() const { return *GameTutorialPart; }
    CGamePlayAids& GamePlayAids() { return *GamePlayAidsPart; }
    const CGamePlayAids& GamePlayAids() const { return *GamePlayAidsPart; }

private:
    std::unique_ptr<CGameChallenges> GameChallengesPart;
    std::unique_ptr<CGameEvents> GameEventsPart;
    std::unique_ptr<CGameVideo> GameVideoPart;
    std::unique_ptr<CGameScreens> GameScreensPart;
    std::unique_ptr<CGameLoader> GameLoaderPart;
    std::unique_ptr<CGameFlow> GameFlowPart;
    std::unique_ptr<CGameContinue> GameContinuePart;
    std::unique_ptr<CGameQuit> GameQuitPart;
    std::unique_ptr<CGameMenus> GameMenusPart;
    std::unique_ptr<CGameStory> GameStoryPart;
    std::unique_ptr<CGameInput> GameInputPart;
    std::unique_ptr<CGamePlayerData> GamePlayerDataPart;
    std::unique_ptr<CGameTrophies> GameTrophiesPart;
    std::unique_ptr<CGameShop> GameShopPart;
    std::unique_ptr<CGameTutorial> GameTutorialPart;
    std::unique_ptr<CGamePlayAids> GamePlayAidsPart;
};
