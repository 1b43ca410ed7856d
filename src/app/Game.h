#pragma once
// The game object: it creates and owns every part of the running game (layers,
// fonts, caps, sound, the play field and its managers, the backdrop, the HUD),
// loads the resources behind a loading screen, shows the splash pictures, runs
// one frame step per main-loop tick and turns the player's input and the play
// field's events into the quest's flow.
//
// The game is its resources (CGameResources: what the loader makes and the
// parts share) and its parts, each a class of its own (CGame<Part> in
// Game<Part>.h/.cpp) that keeps its state and says what it owns. The game
// makes the parts together and hands each the holders and the other parts it
// uses. Game.cpp holds the construction, PreInit, the splash and the frame.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/GameFlow.h"
#include "app/GameResources.h"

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
class CGameVideo;

class CGame : public CGameResources {
public:
    static constexpr int32_t kQuestLevels = CGameFlow::kQuestLevels;
    static constexpr float kMaxFrameTime = 0.5f;
    // This thread's time a frame gives to making textures staged ahead.
    static constexpr double kStagedMakingMs = 4.0;
    // This thread's time a frame gives to the draw states the screens use
    // (a software GL compiles each at its first draw), from the splash on.
    static constexpr double kDrawStatesMs = 8.0;
    // Splash: each picture fades in, holds and fades out.
    static constexpr float kSplashFade = 1.0f;
    static constexpr float kSplashHold = 2.0f;
    // The time a won level's card stands, after the star, before the results
    // come (a click ends it early).
    static constexpr float kLevelCardTime = CGameFlow::kLevelCardTime;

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
    // Loads everything behind the loading screen. 1 once its steps are done:
    // the frames then poll its last step (FinishLoading), the loading screen
    // drawn, and the game is loaded (GetInitResult 1) when that is done; 0
    // with the reason last in the error list, or when the player closed the
    // window during the loading (ClosedWhileLoading; nothing is left to save).
    int32_t Init();
    bool ClosedWhileLoading() const;
    // True when both splash pictures were loaded by PreInit.
    bool HasSplash() const;
    // Mode 0: the splash pictures run; Init follows when they end.
    void StartSplash();
    // A click during the splash: the splash ends at once.
    void SkipSplash();
    // Init, and its last step at once when its pictures are made. Init's
    // result.
    int32_t InitAndStartFlow();
    // The loading's last step: once the first pictures are made, the game is
    // loaded, the loading's pictures go and the flow starts.
    void FinishLoading();
    // -1 while the game is not loaded (Init has not run, or its last step
    // waits), 0 after a failed Init, 1 once loaded.
    int32_t GetInitResult() const { return InitResult; }
    // The last error-list entry, or "Unknown Error!".
    std::string LastError() const;
    // Restores the desktop gamma ramp once it was applied (any later call does
    // nothing). The program entry calls it on every exit path.
    void RestoreGamma();
    // Window closing: the waiting awards and the main save (CGamePlayerData);
    // nothing before the game is loaded, when nothing of the player's is open.
    void SaveOnExit();

    // ---- The frame (Game.cpp) ----
    // One frame step of `ms` milliseconds: Update, the loading's last step
    // while it waits (FinishLoading), the frame's share of the draw states
    // still to make ready, then Render. The render result (< 0: nothing was
    // presented).
    int32_t Frame(uint32_t ms);
    // Steps 1-7: clocks, music, popups, backdrop, particles, layers, cursor,
    // then the current screen (RunScreen); during the splash only its fades
    // (and Init when they end), during the loading's last step nothing (the
    // frame polls it).
    void Update(float dt);
    // Step 8: the splash, the loading screen or the scene, presented when
    // the result is >= 0.
    int32_t Render();
    // Whether the next frames may wait for the player: the game is loaded,
    // its last frame showed nothing new, and nothing it shows is on its way
    // (a picture from the worker pool, a change of music fading). Until the
    // player moves, the frames would show nothing new before the next release
    // of a slow drift (NextDriftSeconds) or some time that passes unseen
    // (a tip or a hint due after a while).
    bool Standing() const;
    // Standing but for what the last frame showed.
    bool Quiet() const;
    // The seconds from the last frame until the soonest step of the drifts
    // it ran (infinity when none runs).
    float NextDriftSeconds() const;
    // Holds the drifts' steps back (CAmbientClock::Hold) or lets them go;
    // whether a step came due while they were held.
    void HoldDrifts(bool held);
    bool DriftStepHeld() const;
    // The FPS figure of the main loop and its display (F5).
    void SetFps(float fps);
    void ToggleFpsDisplay();
    bool IsFpsShown() const { return FpsShown != 0; }
    // Back-buffer pixels to virtual-screen units.
    void PixelsToVirtual(int32_t px, int32_t py, float* x, float* y) const;
    // Reads the window's cursor into Cursor; PointerAt sets
    // them from the pixels a press or release came at.
    void ReadCursor();
    void PointerAt(int32_t px, int32_t py);
    // Sound and music paused while the window is minimised.
    void PauseAudio(bool paused);
    // The splash's fades; Init (and StartFlow) when the pictures are over.
    void UpdateSplash(float dt);
    // The splash (its clock, its pictures, the loading after it) waits for
    // the draw states of the start, compiled beside the frames: drawn first,
    // each held its frame hundreds of milliseconds on a software GL.
    bool SplashHeld() const;

    // ---- Backdrops (Game.cpp) ----
    // The main-menu backdrop's front branch bends aside under the cursor.
    void UpdateMenuHover();

    // ---- What the main loop and the tests ask of the game; the parts answer ----
    // Pixel positions as the window reports them; a result of 1 closes the window.
    int32_t OnLButtonDown(int32_t px, int32_t py);
    int32_t OnLButtonUp(int32_t px, int32_t py);
    int32_t OnRButtonDown(int32_t px, int32_t py);
    int32_t OnKeyDown(uint32_t vk);
    int32_t OnChar(uint32_t ch);
    // What the screens show, as CScreensManager::ShownForms tells it (0
    // before they are made): the main loop judges the player's presses by it.
    uint64_t ScreensShown() const;

    // ---- What the game owns but its parts do not share ----
    std::array<CSharedPtr<CTexture>, 2> SplashPictures;
    int32_t GammaApplied = 0;
    int32_t InitResult = -1;

    // ---- Frame ----
    float GameClock = 0.0f;  // seconds of frames since construction
    float FrameDt = 0.0f;    // dt of the frame in progress
    uint64_t FrameCount = 0;
    float Fps = 0.0f;
    int32_t AudioPaused = 0;

    // ---- Splash ----
    int32_t SplashIndex = 0;      // picture shown (0, 1); 2 = over
    float SplashTime = 0.0f;      // seconds into the picture
    float SplashBrightness = 0.0f;

    // ---- The game's parts ----
    CGameChallenges& GameChallenges();
    const CGameChallenges& GameChallenges() const;
    CGameEvents& GameEvents();
    const CGameEvents& GameEvents() const;
    CGameVideo& GameVideo();
    const CGameVideo& GameVideo() const;
    CGameScreens& GameScreens();
    const CGameScreens& GameScreens() const;
    CGameLoader& GameLoader();
    const CGameLoader& GameLoader() const;
    CGameFlow& GameFlow();
    const CGameFlow& GameFlow() const;
    CGameContinue& GameContinue();
    const CGameContinue& GameContinue() const;
    CGameQuit& GameQuit();
    const CGameQuit& GameQuit() const;
    CGameMenus& GameMenus();
    const CGameMenus& GameMenus() const;
    CGameStory& GameStory();
    const CGameStory& GameStory() const;
    CGameInput& GameInput();
    const CGameInput& GameInput() const;
    CGamePlayerData& GamePlayerData();
    const CGamePlayerData& GamePlayerData() const;
    CGameTrophies& GameTrophies();
    const CGameTrophies& GameTrophies() const;
    CGameShop& GameShop();
    const CGameShop& GameShop() const;
    CGameTutorial& GameTutorial();
    const CGameTutorial& GameTutorial() const;
    CGamePlayAids& GamePlayAids();
    const CGamePlayAids& GamePlayAids() const;

private:
    // The parts, made together so that each is handed the others it calls.
    struct Parts;
    std::unique_ptr<Parts> PartsOf;
};
