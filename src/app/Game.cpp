// The game object: construction, PreInit, the start of Init (its steps are
// CGameLoader's), the splash and the frame step. The quest flow, input, field
// events, bonus levels and menus live in parts of their own (Game.h lists them).
#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameContinue.h"
#include "app/GameEvents.h"
#include "app/GameFlow.h"
#include "app/GameInput.h"
#include "app/GameLoader.h"
#include "app/GameMenus.h"
#include "app/GamePlayAids.h"
#include "app/GamePlayerData.h"
#include "app/GameQuit.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameStory.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "app/GameVideo.h"

#include <algorithm>
#include <utility>
#include <cstdio>

#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundsManager.h"
#include "bonuses/BonusManager.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/AmbientClock.h"
#include "engine/IndexBuffer.h"
#include "engine/ObjectLog.h"
#include "engine/PlayFieldStore.h"
#include "engine/QuadLayer.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteLayer.h"
#include "engine/StringTable.h"
#include "engine/TextIds.h"
#include "engine/TextLayer.h"
#include "engine/TextPass.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"
#include "platform/image/Image.h"
#include "platform/os/GameFolders.h"
#include "platform/os/Path.h"
#include "platform/os/StopWatchdog.h"
#include "platform/os/Window.h"
#include "platform/sound/Audio.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/GemsBar.h"
#include "playfield/TerminatorManager.h"
#include "screens/ScreensManager.h"
#include "screens/ControlIds.h"
#include "screens/ShopScreen.h"
#include "ui/UxForm.h"

namespace {

// Shared buffers: dynamic and write-only in the default pool, at most 65536
// elements (16-bit indices reach no further).
constexpr uint32_t kSharedUsage = gpu::Usage::WriteOnly | gpu::Usage::Dynamic;
constexpr uint32_t kMaxSharedElements = 65536;

} // namespace

// The parts live together, each handed at construction the parts it calls.
// A part only keeps the references it is given while the others are made.
struct CGame::Parts {
    explicit Parts(CGame& g)
        : Challenges(g.Field, g.Caps, g.SoundBank, g.Screens, g.Device, g.SpriteLayers,
                     g.Particles, Flow, Hud, Events, Tutorial, Trophies),
          Events(g.Field, g.SoundBank, g.Paths, g.GameClock, Flow, Hud, Challenges, Tutorial,
                 PlayAids, Trophies),
          Video(g.Renderer, g.Device, g.Paths, g.Graphics),
          Hud(g, Challenges, Loader, Flow, g.GameClock),
          Loader(g, Video, Hud, Flow, PlayerData, Trophies, Shop),
          Flow(g.Field, g.GemsBar, g.CapSlot, g.Caps, g.Backgrounds, g.Screens, g.SoundBank,
               g.Music, g.Paths, g.Cursor, g.OldPlayersNotice, g.EarlierInstallNotice, Challenges,
               Events, Hud, Loader, Continue, Quit, Menus, Story, Input, PlayerData, Trophies,
               Shop, Tutorial, PlayAids),
          Continue(g.Field, g.GemsBar, g.Screens, g.Paths, Flow, Hud, Loader, Menus, PlayerData,
                   Challenges, Shop, Trophies, PlayAids, Tutorial),
          Quit(Flow, PlayerData, Trophies, Shop, Challenges, Continue, g.Field),
          Menus(g.Field, g.CapSlot, g.GemsBar, g.Screens, g.Shop, g.Trophies, g.SoundBank, g.Music,
                g.Sound, g.Graphics, g.OptionsPath, g.Cursor, Flow, Story, PlayerData, Video, Quit,
                Challenges, Shop, Hud, Tutorial, Continue, Loader, Trophies),
          Story(Flow, Menus, g.Screens),
          Input(g.Field, g.CapSlot, g.Screens, g.Shop, g.SoundBank, g.Cursor, Flow, Menus, Story,
                Tutorial, Events, Challenges, Shop),
          PlayerData(g.Renderer, g.Field, g.Screens, g.Shop, g.Paths, g.OptionsPath,
                     g.ProfileOptions, g.Scores, g.Motion, Flow, Video, Challenges, Continue, Quit,
                     Shop, Trophies, PlayAids),
          Trophies(g, Flow, PlayerData),
          Shop(g, PlayerData, Flow, Menus, Tutorial),
          Tutorial(g.Field, g.GemsBar, g.Screens, g.Shop, PlayerData, PlayAids),
          PlayAids(g.Field, g.Screens, g.Paths, Flow, Hud, Tutorial) {}
    CGameChallenges Challenges;
    CGameEvents Events;
    CGameVideo Video;
    CGameScreens Hud;
    CGameLoader Loader;
    CGameFlow Flow;
    CGameContinue Continue;
    CGameQuit Quit;
    CGameMenus Menus;
    CGameStory Story;
    CGameInput Input;
    CGamePlayerData PlayerData;
    CGameTrophies Trophies;
    CGameShop Shop;
    CGameTutorial Tutorial;
    CGamePlayAids PlayAids;
};

CGame::CGame(CSharedPtr<CRenderer> renderer, os::Window* window, CSharedPtr<snd::Audio> audio) {
    Renderer = std::move(renderer);
    Window = window;
    Audio = std::move(audio);
    if (!Renderer.IsNull())
        Device = Renderer->GetDevice();
    OptionsPath = Paths.ConfigPath + "Options.ini";
    Motion.FallAcceleration = Paths.FallAcceleration;
    Motion.BounceFactor = Paths.BounceFactor;
    Motion.SwapTime = Paths.SwapTime;
    PartsOf = std::make_unique<Parts>(*this);
}

CGame::~CGame() {
    RestoreGamma();
    // The parts go in an order that keeps every pointer valid: the forms'
    // texts and the field's board before the layers and managers they live in.
    if (!Renderer.IsNull())
        Renderer->SetFormsDrawer(CSharedPtr<IFormsDrawer>());
    Shop = CSharedPtr<CShopScreen>();
    Screens = CSharedPtr<CScreensManager>();
    FpsText = CSharedPtr<CTextSprite>();
    if (!Field.IsNull()) {
        Field->ReadTipsFrom(nullptr);
        Field->GetPopups().Clear();
        Field->ClearBonusGames();
    }
    Field = CSharedPtr<CPlayField>();
    Terminators = CSharedPtr<CTerminatorManager>();
    Bonuses = CSharedPtr<CBonusManager>();
    CapSlot = CSharedPtr<CCapSlot>();
    GemsBar = CSharedPtr<CGemsBar>();
    Backgrounds = CSharedPtr<CBackgroundsManager>();
    if (!Renderer.IsNull()) {
        // Everything handed to the renderer leaves with the game; the renderer
        // keeps only its device and shared buffers.
        for (int i = 0; i < kParticleManagers; ++i)
            Renderer->SetParticleLayer(i, CSharedPtr<IParticleLayer>());
        for (int i = 0; i < kQuadLayers; ++i)
            Renderer->SetQuadLayer(i, CSharedPtr<CQuadLayer>());
        for (int i = 0; i < kSpriteLayers; ++i)
            Renderer->SetSpriteLayer(i, CSharedPtr<CSpriteLayer>());
        Renderer->SetTextLayer(CSharedPtr<CTextLayer>());
        Renderer->SetCapsLayer(CSharedPtr<ICapsLayer>());
        Renderer->SetBoardFrame(CSharedPtr<CPlayFieldStore>());
        Renderer->SetBackdrop(CSharedPtr<IBackdropLayer>());
        Renderer->SetDune(CSharedPtr<IDuneLayer>());
    }
    if (!SoundBank.IsNull())
        SoundBank->SetMusicPlayer(CSharedPtr<CMusicPlayer>());
    Music = CSharedPtr<CMusicPlayer>();
    SoundBank = CSharedPtr<CSoundBank>();
}

// ---------------------------------------------------------------------------
// PreInit

int32_t CGame::PreInit() {
    if (Renderer.IsNull() || Device.IsNull() || !Device->GetDevice())
        return GameLoader().Fail("Unable to create shared buffers");

    // Players an older game kept in its own folder carry on from the user's.
    const os::OldFilesCopy copy =
        os::CopyOldGameFiles({Paths.PlayersPath, OptionsPath, Paths.GameDataPath});
    const std::string fromTo = " the players' files from " + os::DataFolder() + " to " +
                               os::UserFolder();
    if (copy.outcome == os::OldFilesCopy::Outcome::Copied)
        LogObject("Copied" + fromTo + "\n");
    else if (copy.outcome == os::OldFilesCopy::Outcome::Failed)
        LogObject("Unable to copy" + fromTo + ": " + copy.problem +
                  "; the copy is made again on the next start\n");
    // The string table is not read yet: the notice is worded in StartFlow.
    OldPlayersNotice = copy;
    // The string table first: the default player name comes from it.
    LoadStringTable(Paths.TxtPath + "Strings.txt", Paths.DataPath + "TextID.dat");
    Graphics.Load(OptionsPath);
    Sound.Load(OptionsPath);
    ProfileOptions.Load(OptionsPath, GetString(txt::kDefaultPlayer));
    // The game's own picture in taskbars and window switchers; without it the
    // desktop shows a generic one, which is no reason to stop.
    img::Image icon;
    if (Window && img::DecodeFile(os::ResolveReadPath(Paths.GfxPath + "Icon.png"), icon) ==
                      img::DecodeError::None)
        Window->SetIcon(icon.rgba.data(), icon.width, icon.height);

    const uint32_t vertices = std::min(Device->GetMaxVertexIndex() + 1u, kMaxSharedElements);
    const uint32_t indices = std::min(Device->GetMaxPrimitiveCount() + 1u, kMaxSharedElements);
    CSharedPtr<CVertexBuffer> vb(new CVertexBuffer());
    if (gpu::Failed(vb->Create(Device->GetDevice(), vertices, sizeof(gpu::Vertex), kSharedUsage,
                               gpu::kFvfGame, gpu::Pool::Default)))
        return GameLoader().Fail("Unable to create shared vertex buffer");
    Device->RegisterVertexBuffer(vb);
    CSharedPtr<CIndexBuffer> ib(new CIndexBuffer());
    if (gpu::Failed(ib->Create(Device->GetDevice(), indices, gpu::Fmt::Index16, kSharedUsage,
                               gpu::Pool::Default)))
        return GameLoader().Fail("Unable to create shared index buffer");
    Device->RegisterIndexBuffer(ib);
    SharedVertexBuffer = vb;
    SharedIndexBuffer = ib;
    Renderer->SetSharedBuffers(vb, ib);

    for (int i = 0; i < 2; ++i) {
        const std::string file = "splash" + std::to_string(i + 1) + ".jpg";
        SplashPictures[static_cast<size_t>(i)] = Device->LoadTexture(
            "fsdata\\" + file, file, 1, 0, gpu::Pool::Managed, gpu::Fmt::Unknown);
    }
    return 1;
}

bool CGame::ClosedWhileLoading() const {
    return GameLoader().Closed();
}

std::string CGame::LastError() const {
    return GameLoader().LastError();
}

// ---------------------------------------------------------------------------
// Init

int32_t CGame::Init() {
    InitResult = 0;
    if (Renderer.IsNull() || Device.IsNull() || SharedVertexBuffer.IsNull() ||
        SharedIndexBuffer.IsNull())
        return GameLoader().Fail("Unable to initialise the game");
    // 1. Gamma.
    Renderer->SaveGammaRamp();
    Renderer->ApplyGammaRamp(Graphics.Gamma);
    GammaApplied = 1;

    if (!GameLoader().Load())
        return 0;
    // Loaded but for the last step, which the frames poll.
    InitResult = -1;
    return 1;
}

int32_t CGame::InitAndStartFlow() {
    const int32_t ok = Init();
    if (ok)
        FinishLoading();
    return ok;
}

void CGame::FinishLoading() {
    if (InitResult != -1 || !GameLoader().FinishLoading())
        return;
    InitResult = 1;
    // From here the player's files may be open: a stop is the loop's to answer.
    os::StopWatchdog::Disarm();
    // The loading and splash pictures are over; their texels go (the
    // device's list of textures held them too).
    GameLoader().ReleasePicture();
    for (CSharedPtr<CTexture>& splash : SplashPictures)
        if (!Device.IsNull())
            Device->UnregisterTexture(std::exchange(splash, CSharedPtr<CTexture>()));
    GameFlow().StartAfterLoading();
}

// ---------------------------------------------------------------------------
// Splash

bool CGame::HasSplash() const { return !SplashPictures[0].IsNull() && !SplashPictures[1].IsNull(); }

void CGame::StartSplash() {
    GameFlow().EnterSplash();
    SplashIndex = HasSplash() ? 0 : 2;
    SplashTime = 0.0f;
    SplashBrightness = 0.0f;
}

bool CGame::SplashHeld() const {
    return !Device.IsNull() && Device->GetDevice() && !Device->GetDevice()->StartDrawStatesReady();
}

void CGame::SkipSplash() {
    if (GameFlow().Mode() == kModeSplash)
        SplashIndex = 2;
}

void CGame::UpdateSplash(float dt) {
    const float perPicture = 2.0f * kSplashFade + kSplashHold;
    if (SplashIndex < 2) {
        SplashTime += dt;
        if (SplashTime >= perPicture) {
            ++SplashIndex;
            SplashTime = 0.0f;
        }
    }
    if (SplashIndex >= 2) {
        SplashBrightness = 0.0f;
        if (InitResult < 0)
            InitAndStartFlow();
        return;
    }
    const float t = SplashTime;
    if (t < kSplashFade)
        SplashBrightness = t / kSplashFade;
    else if (t < kSplashFade + kSplashHold)
        SplashBrightness = 1.0f;
    else
        SplashBrightness = std::max(0.0f, (perPicture - t) / kSplashFade);
}

// ---------------------------------------------------------------------------
// The frame

int32_t CGame::Frame(uint32_t ms) {
    Update(std::min(static_cast<float>(ms) / 1000.0f, kMaxFrameTime));
    // The loading's last step (its pictures come from the worker pool while
    // the loading screen stays drawn and a close is heard) and the draw
    // states take a share a frame, however many steps its time was cut into
    // (a click's, a long frame's): a share a step, a long frame made the next
    // one longer still.
    if (InitResult < 0 && GameLoader().Finishing())
        FinishLoading();
    if (!Device.IsNull() && Device->GetDevice())
        Device->GetDevice()->MakeDrawStatesReady(kDrawStatesMs);
    return Render();
}

void CGame::Update(float dt) {
    if (!(dt >= 0.0f))
        dt = 0.0f;
    dt = std::min(dt, kMaxFrameTime);
    CAmbientClock::ForgetReleases();
    FrameDt = dt;
    GameClock += dt;
    GameEvents().AgeAction(dt);
    ++FrameCount;
    if (!Device.IsNull())
        Device->Pictures().BeginFrame();
    if (InitResult < 0 && GameLoader().Finishing())
        return; // polled by the frame

    if (GameFlow().Mode() == kModeSplash && InitResult < 0) {
        if (!SplashHeld())
            UpdateSplash(dt);
        return;
    }
    if (InitResult != 1)
        return;

    // Music and the floating popups.
    Music->Update(dt);
    Field->GetPopups().Update(dt);
    // The backdrop, the particles, the sprites and the texts.
    Backgrounds->Update(dt);
    for (auto& pm : Particles)
        pm->Update(dt);
    for (auto& layer : QuadLayers)
        layer->Update(dt);
    for (auto& layer : SpriteLayers)
        layer->Update(dt, 0);
    TextLayer->Update(dt);
    // Where the pointer is, then the current screen.
    ReadCursor();
    UpdateMenuHover();
    GameTrophies().UpdateTrophies(dt);
    GameMenus().UpdateScreens(dt);
    GameFlow().RunScreen(dt);
    // Pictures staged ahead take their memory a few a frame.
    Device->Pictures().MakeStaged(kStagedMakingMs);
}

int32_t CGame::Render() {
    if (Renderer.IsNull())
        return gpu::kErrInvalidCall;
    if (InitResult < 0 && GameLoader().Finishing())
        return GameLoader().ShowLoadingScreen();
    int32_t r;
    if (GameFlow().Mode() == kModeSplash && InitResult < 0) {
        if (SplashIndex >= 2 || !HasSplash() || SplashHeld())
            return 0;
        r = Renderer->RenderSplash(SplashPictures[static_cast<size_t>(SplashIndex)],
                                   SplashBrightness);
    } else if (InitResult == 1) {
        r = Renderer->RenderScene();
    } else {
        return 0;
    }
    if (r >= 0)
        Renderer->Present();
    return r;
}

bool CGame::Standing() const {
    return Quiet() && Renderer->ShowedNothingNew();
}

bool CGame::Quiet() const {
    return InitResult == 1 && !Renderer.IsNull() && !Device.IsNull() &&
           !Device->Pictures().OnTheirWay() && (Music.IsNull() || !Music->IsChangePending());
}

float CGame::NextDriftSeconds() const {
    return CAmbientClock::NextRelease();
}

void CGame::HoldDrifts(bool held) {
    CAmbientClock::Hold(held);
}

bool CGame::DriftStepHeld() const {
    return CAmbientClock::HeldDue();
}

void CGame::SetFps(float fps) {
    Fps = fps;
    if (FpsText.IsNull())
        return;
    char text[32];
    std::snprintf(text, sizeof text, "FPS: %.1f", static_cast<double>(fps));
    FpsText->SetText(text);
}

void CGame::ToggleFpsDisplay() {
    FpsShown = FpsShown ? 0 : 1;
    if (!FpsText.IsNull())
        FpsText->Visible = FpsShown;
}

void CGame::PixelsToVirtual(int32_t px, int32_t py, float* x, float* y) const {
    const float w = Renderer.IsNull() ? 1024.0f : static_cast<float>(Renderer->GetWidth());
    const float h = Renderer.IsNull() ? 768.0f : static_cast<float>(Renderer->GetHeight());
    const float scale = h > 0.0f ? CRenderer::kVirtualHeight / h : 1.0f;
    if (x)
        *x = (static_cast<float>(px) - 0.5f * w) * scale;
    if (y)
        *y = (0.5f * h - static_cast<float>(py)) * scale;
}

void CGame::ReadCursor() {
    if (Window)
        Window->GetCursorPos(&Cursor.Px, &Cursor.Py);
    PixelsToVirtual(Cursor.Px, Cursor.Py, &Cursor.X, &Cursor.Y);
}

void CGame::PointerAt(int32_t px, int32_t py) {
    Cursor.Px = px;
    Cursor.Py = py;
    PixelsToVirtual(px, py, &Cursor.X, &Cursor.Y);
}

void CGame::PauseAudio(bool paused) {
    if (paused == (AudioPaused != 0))
        return;
    AudioPaused = paused ? 1 : 0;
    if (Music.IsNull())
        return;
    if (paused)
        Music->Pause();
    else
        Music->Resume();
}

void CGame::RestoreGamma() {
    if (!GammaApplied || Renderer.IsNull())
        return;
    GammaApplied = 0;
    Renderer->RestoreGammaRamp();
}

// ---------------------------------------------------------------------------
// Backdrops

void CGame::UpdateMenuHover() {
    if (Backgrounds.IsNull() || GameFlow().Mode() != kModeMenu)
        return;
    CMainMenuBackground& menu = Backgrounds->MainMenu();
    menu.Hover = menu.InShiftZone(Cursor.X, Cursor.Y) ? 1 : 0;
    // A new quest's map and first level are in the museum: its pictures are
    // made while the pointer rests on Play.
    if (!Screens.IsNull() && Screens->TakeEnteredButton() == ctl::kMainMenuPlay)
        Backgrounds->StageBackground(CBackgroundsManager::kMuseum);
    // The branch reaches just to the main menu's frame; every other menu form
    // is wider and would lose its left edge under it: it goes as one is
    // asked for, so that it is gone by the time the form comes in.
    bool wideForm = false;
    if (!Screens.IsNull())
        for (const EScreen screen :
             {EScreen::kOptions, EScreen::kHelp, EScreen::kPlayers, EScreen::kNewPlayer,
              EScreen::kHighScores, EScreen::kTrophies, EScreen::kStartQuest,
              EScreen::kMessageBox, EScreen::kStory})
            wideForm = wideForm || Screens->IsOpen(screen);
    menu.FrontShown = wideForm ? 0 : 1;
}

// What the window, the tests and the benchmarks ask of the game, handed to the
// part that does it.
int32_t CGame::OnLButtonDown(int32_t px, int32_t py) {
    PointerAt(px, py);
    // A click during the splash ends it; the input part takes it no further.
    SkipSplash();
    return GameInput().OnLButtonDown();
}

int32_t CGame::OnLButtonUp(int32_t px, int32_t py) {
    PointerAt(px, py);
    return GameInput().OnLButtonUp();
}

int32_t CGame::OnRButtonDown(int32_t px, int32_t py) {
    PointerAt(px, py);
    return GameInput().OnRButtonDown();
}

int32_t CGame::OnKeyDown(uint32_t vk) {
    return GameInput().OnKeyDown(vk);
}

int32_t CGame::OnChar(uint32_t ch) {
    return GameInput().OnChar(ch);
}

uint64_t CGame::ScreensShown() const {
    return Screens.IsNull() ? 0 : Screens->ShownForms();
}

void CGame::SaveOnExit() {
    if (InitResult != 1)
        return;
    GamePlayerData().SaveOnExit();
}

// ---------------------------------------------------------------------------
// The parts

CGameChallenges& CGame::GameChallenges() { return PartsOf->Challenges; }
const CGameChallenges& CGame::GameChallenges() const { return PartsOf->Challenges; }
CGameEvents& CGame::GameEvents() { return PartsOf->Events; }
const CGameEvents& CGame::GameEvents() const { return PartsOf->Events; }
CGameVideo& CGame::GameVideo() { return PartsOf->Video; }
const CGameVideo& CGame::GameVideo() const { return PartsOf->Video; }
CGameScreens& CGame::GameScreens() { return PartsOf->Hud; }
const CGameScreens& CGame::GameScreens() const { return PartsOf->Hud; }
CGameLoader& CGame::GameLoader() { return PartsOf->Loader; }
const CGameLoader& CGame::GameLoader() const { return PartsOf->Loader; }
CGameFlow& CGame::GameFlow() { return PartsOf->Flow; }
const CGameFlow& CGame::GameFlow() const { return PartsOf->Flow; }
CGameContinue& CGame::GameContinue() { return PartsOf->Continue; }
const CGameContinue& CGame::GameContinue() const { return PartsOf->Continue; }
CGameQuit& CGame::GameQuit() { return PartsOf->Quit; }
const CGameQuit& CGame::GameQuit() const { return PartsOf->Quit; }
CGameMenus& CGame::GameMenus() { return PartsOf->Menus; }
const CGameMenus& CGame::GameMenus() const { return PartsOf->Menus; }
CGameStory& CGame::GameStory() { return PartsOf->Story; }
const CGameStory& CGame::GameStory() const { return PartsOf->Story; }
CGameInput& CGame::GameInput() { return PartsOf->Input; }
const CGameInput& CGame::GameInput() const { return PartsOf->Input; }
CGamePlayerData& CGame::GamePlayerData() { return PartsOf->PlayerData; }
const CGamePlayerData& CGame::GamePlayerData() const { return PartsOf->PlayerData; }
CGameTrophies& CGame::GameTrophies() { return PartsOf->Trophies; }
const CGameTrophies& CGame::GameTrophies() const { return PartsOf->Trophies; }
CGameShop& CGame::GameShop() { return PartsOf->Shop; }
const CGameShop& CGame::GameShop() const { return PartsOf->Shop; }
CGameTutorial& CGame::GameTutorial() { return PartsOf->Tutorial; }
const CGameTutorial& CGame::GameTutorial() const { return PartsOf->Tutorial; }
CGamePlayAids& CGame::GamePlayAids() { return PartsOf->PlayAids; }
const CGamePlayAids& CGame::GamePlayAids() const { return PartsOf->PlayAids; }
