#pragma once
// What the game owns and its parts share: the renderer and its device, the
// options and data paths read at start-up, and everything the loader makes at
// Init (layers, fonts, caps, sounds, the board and its managers, the backdrop,
// the screens, the shop and the trophies). The game holds one; the loader fills
// it. The loader, the HUD, the shop and the trophies parts are handed the whole
// of it, every other part the few holders it reads. A holder is handed by
// reference, so a part made before Init sees what Init puts in it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bonuses/BonusParametres.h"
#include "effects/QuestFieldLayout.h"
#include "engine/DataPaths.h"
#include "engine/SharedPtr.h"
#include "platform/os/GameFolders.h"
#include "playerdata/GameOptions.h"
#include "playerdata/ScoreTable.h"
#include "playfield/ComboStyles.h"
#include "playfield/PlayField.h"

class CBackgroundsManager;
class CBitmapFont;
class CBonusManager;
class CCapSlot;
class CCapsManager;
class CGemsBar;
class CIndexBuffer;
class CMusicPlayer;
class CParticleSystemsManager;
class CQuadLayer;
class CRenderDevice;
class CRenderer;
class CScreensManager;
class CShopScreen;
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

// Where the pointer is: in back-buffer pixels and in virtual-screen units
// (origin at the screen centre, y up, 768 units over the back buffer's height).
struct CPointerPosition {
    int32_t Px = 0;
    int32_t Py = 0;
    float X = 0.0f;
    float Y = 0.0f;
};

struct CGameResources {
    static constexpr int kParticleManagers = 6;
    static constexpr int kQuadLayers = 3;
    static constexpr int kSpriteLayers = 3;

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
    // The copy of the older game's players at this start: when it failed,
    // the box that tells the player, shown once the menus are up.
    os::OldFilesCopy OldPlayersNotice;
    // The earlier install's files set aside at this start: when some still
    // stand over the data, the box that tells the player, shown with the
    // menus unless the older players' box is.
    os::EarlierInstallMove EarlierInstallNotice;
    // Whether the program was asked to stop (the session ending, a kill):
    // the program's start hands the main loop's flag in, and the loading ends
    // at its next step on it. Empty: never asked.
    std::function<bool()> StopRequested;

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
    // The FPS figure's text and whether it shows (F5).
    CSharedPtr<CTextSprite> FpsText;
    int32_t FpsShown = 0;
    // The pointer as the last frame or press read it.
    CPointerPosition Cursor;
};

// A game texture loaded at Init, by its registry name ("Spark", "Halo1");
// empty when there is none.
CSharedPtr<CTexture> GameTexture(const CSharedPtr<CRenderDevice>& device, const char* name);
