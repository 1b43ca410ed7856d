#pragma once
// Loading the game behind the loading screen: every resource the game owns is
// made here, one step of the loading bar after another, into the game's
// resources. The part owns the loading picture, the count of steps done,
// whether the player asked to close the window meanwhile, and the error list
// that says why a start failed.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/PictureTicket.h"
#include "engine/SharedPtr.h"

class CGameFlow;
class CGamePlayerData;
class CGameScreens;
class CGameShop;
class CGameTrophies;
class CGameVideo;
class CTexture;
struct CGameResources;

class CGameLoader {
public:
    // The game's resources, which it fills at Init; the parts whose own
    // set-up is a step of the loading (the video's cursor, the HUD's screens,
    // the shop, the trophies), the flow that keeps the level parameters and
    // the music state, and the player data that reads the player tables and
    // lends the profile to the board.
    CGameLoader(CGameResources& res, CGameVideo& video, CGameScreens& hud, CGameFlow& flow,
                CGamePlayerData& playerData, CGameTrophies& gameTrophies, CGameShop& gameShop);
    CGameLoader(const CGameLoader&) = delete;
    CGameLoader& operator=(const CGameLoader&) = delete;

    // Init once the gamma is set: the loading picture, then every step, the
    // last of which asks for the first pictures (FinishLoading). 1 once the
    // steps are done; 0 with the reason last in the error list, or when the
    // player closed the window during the loading.
    int32_t Load();
    // The loading's last step, which the frames poll until it is done: the
    // fonts' and the main menu backdrop's pictures, made on the worker pool,
    // then the main menu's backdrop set. True once done (at once when the
    // pictures were made).
    bool FinishLoading();
    // Whether the loading waits for its last step's pictures.
    bool Finishing() const { return FirstPicturesDue; }
    // The loading screen with the bar where the steps have taken it, drawn
    // and presented; the renderer's result. Where the window shows it so
    // already (the bar where it was last shown, the window neither uncovered
    // nor resized since), nothing is drawn: the frames of the last step give
    // their time to the pictures and the draw states they wait for.
    int32_t ShowLoadingScreen();
    // The loading is over: the loading picture's texels go.
    void ReleasePicture();

    // An Init failure: the error-list entry and its log line ("<text>!\n"). 0.
    int32_t Fail(const std::string& text);
    // Fail after a picture would not load: the message, then the file and why.
    int32_t FailPicture(const std::string& text);
    // The last error-list entry, or "Unknown Error!".
    std::string LastError() const;
    const std::vector<std::string>& Errors() const { return ErrorList; }
    // Init steps done (the loading bar).
    int32_t Steps() const { return StepsDone; }
    // A close request came during the loading.
    bool Closed() const { return CloseAsked; }
    // The pictures only play draws (the game's own, the caps, the bonuses,
    // the totem panel's) are checked at the loading, not made: the menus
    // never hold them. Starts making their levels, and the level screens'
    // pictures, on the worker pool once the player heads for a level; the
    // frames then make them a few at a time.
    void StagePlayTextures();
    // Those of them not made yet and `with`, asked for now: a level's
    // start waits for the ticket.
    CPictureTicket RequestPlayPictures(std::vector<CSharedPtr<CTexture>> with);

private:
    // The pictures only play draws.
    std::vector<CSharedPtr<CTexture>> PlayTextures;
    // The fonts' pictures: made on the worker pool while the steps after
    // theirs run, and waited for at the loading's end.
    std::vector<CSharedPtr<CTexture>> FontPictures;
    // The last step's pictures (the fonts' and the main menu backdrop's),
    // asked for at the end of the steps.
    CPictureTicket FirstPictures;
    bool FirstPicturesDue = false;
    // One Init step done: the loading screen with the next progress value.
    // False once the player has asked to close the window.
    bool LoadingStep();
    // The close requests in the window's queue, and a stop signal, noted.
    void ReadCloses();
    // Whether the program was asked to stop (CGameResources::StopRequested).
    bool StopSignalled() const;
    // Whether the player has asked to quit, for a step that would hold the
    // quit a long while (a first start's sound decoding). Safe to ask from
    // the worker pool's threads: only the loading's own reads the window.
    bool StopAsked();
    // Init's steps in their order; those that can fail give 1, or 0 after
    // Fail or FailPicture.
    int32_t LoadGameTextures();
    void CreateParticleManagers();
    // The quad, sprite and text layers, and the backdrop's own sprite layer.
    void CreateDrawLayers();
    // The backdrops; the main menu's pictures are staged here and its
    // backdrop set at the loading's end (FinishLoading).
    void CreateBackgrounds();
    int32_t LoadFonts();
    // The fonts' and the main menu backdrop's pictures asked for: they were
    // asked for at their steps, so that the workers at the game's priority
    // make them while the steps after them run, rather than each step
    // waiting for its own;
    // the frames wait for what is left (FinishLoading), the loading screen
    // drawn.
    void RequestFirstPictures();
    int32_t CreateCaps();
    void CreateSoundBank();
    void StartMusic();
    // The play field with its frame and helpers, the player tables and the
    // start-up profile.
    void CreatePlayField();
    void CreateTerminators();
    int32_t CreateBonuses();
    // The sand box's textures, particles and layout.
    int32_t SetUpDune();
    int32_t CreateTotemPanel();
    // The frames-per-second figure (F5).
    void CreateFpsText();

    CGameResources& Res;
    CGameVideo& Video;
    CGameScreens& Hud;
    CGameFlow& Flow;
    CGamePlayerData& PlayerData;
    CGameTrophies& GameTrophies;
    CGameShop& GameShop;
    CSharedPtr<CTexture> LoadingPicture;
    int32_t StepsDone = 0;
    int32_t ShownAtStep = -1; // the loading screen on the window, at that step
    bool CloseAsked = false;
    std::atomic<bool> Stopping{false};
    std::thread::id LoadingThread;
    std::vector<std::string> ErrorList;
};
