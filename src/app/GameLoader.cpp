// Loading the game behind the loading screen: the game's textures, the draw
// layers and particle managers, the backdrops, fonts, caps, sound and music,
// the play field with its helpers, the bonuses, the sand box, the screens, the
// totem panel, the shop and the trophies, a step of the loading bar each.
#include "app/GameLoader.h"

#include "app/GameFlow.h"
#include "app/GamePlayerData.h"
#include "app/GameResources.h"
#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTextures.h"
#include "app/GameTrophies.h"
#include "app/GameVideo.h"
#include "audio/MusicPlayer.h"
#include "audio/SoundBank.h"
#include "backgrounds/BackgroundsManager.h"
#include "bonuses/BonusManager.h"
#include "bonuses/BonusParametres.h"
#include "effects/DuneEffect.h"
#include "effects/ParticleSystemsManager.h"
#include "engine/BitmapFont.h"
#include "engine/FontList.h"
#include "engine/IndexBuffer.h"
#include "engine/ObjectLog.h"
#include "engine/PlayFieldStore.h"
#include "engine/QuadLayer.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteLayer.h"
#include "engine/TextLayer.h"
#include "engine/TextPass.h"
#include "engine/TextSprite.h"
#include "engine/Texture.h"
#include "engine/VertexBuffer.h"
#include "platform/os/GameFolders.h"
#include "platform/os/Path.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Window.h"
#include "platform/sound/Audio.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/ComboStyles.h"
#include "playfield/GemsBar.h"
#include "playfield/TerminatorManager.h"
#include "screens/ScreensManager.h"
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Progress of the loading bar: from the first step's value up to the last.
constexpr float kFirstProgress = 0.025f;
constexpr float kLastProgress = 0.95f;
constexpr int32_t kLoadingSteps = 17;
// This thread's time a frame of the loading's end gives to copying its
// pictures into the device: more than a frame's period, so that the frames
// between the shares wait for nothing.
constexpr double kFirstPicturesMs = 30.0;

// Particle environment of every manager: wide bounds and a far camera.
constexpr float kParticleBounds = 1000.0f;
constexpr float kParticleCameraZ = 10000.0f;

bool FileExists(const std::string& gamePath) {
    FILE* f = os::Open(gamePath, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// The file as named, else the same base name with another picture extension
// (the art may come in another format than the code first expected).
std::string FindPicture(const std::string& folder, const std::string& file) {
    if (FileExists(folder + file))
        return folder + file;
    const size_t dot = file.rfind('.');
    const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    for (const char* ext : kPictureExtensions) {
        const std::string candidate = folder + base + ext;
        if (FileExists(candidate))
            return candidate;
    }
    return folder + file;
}

// "Name" of "Name.ext".
std::string BaseName(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// A picture of the graphics folder under its registry name; a picture that
// comes with an "_alpha." companion takes its alpha from it.
CSharedPtr<CTexture> LoadPicture(CRenderDevice& device, const std::string& folder,
                                 const std::string& file, const std::string& name) {
    const std::string path = FindPicture(folder, file);
    if (FileExists(CTexture::CompanionPath(path)))
        return device.LoadTextureWithAlpha(path, name, false, 0, gpu::Pool::Managed);
    return device.LoadTexture(path, name, 0, 0, gpu::Pool::Managed, gpu::Fmt::Unknown);
}

} // namespace

CGameLoader::CGameLoader(CGameResources& res, CGameVideo& video, CGameScreens& hud, CGameFlow& flow,
                         CGamePlayerData& playerData, CGameTrophies& gameTrophies,
                         CGameShop& gameShop)
    : Res(res), Video(video), Hud(hud), Flow(flow), PlayerData(playerData),
      GameTrophies(gameTrophies), GameShop(gameShop) {}

int32_t CGameLoader::Load() {
    LoadingThread = std::this_thread::get_id();
    CRenderDevice& device = *Res.Device;
    const std::string gfx = Res.Paths.GfxPath;
    // The pictures' checks read their files on the worker pool while this
    // thread hears a close and a stop: a read that never returns (a mount
    // that hangs) must not keep the game from ending.
    device.Pictures().CheckAside([this] {
        ReadCloses();
        return CloseAsked;
    });
    // Past the loading the frames run, and no picture is read on this thread.
    struct ReadsAsideAfter {
        CRenderDevice& device;
        ~ReadsAsideAfter() {
            device.Pictures().CheckAside(nullptr);
            device.Pictures().ReadOnlyAside(true);
        }
    } readsAsideAfter{device};

    // 2. The loading picture; from here on every step shows the progress.
    LoadingPicture = device.LoadTexture(FindPicture(gfx, "Loading.jpg"), "Loading", 1, 0,
                                        gpu::Pool::Managed, gpu::Fmt::Unknown);
    if (LoadingPicture.IsNull())
        return FailPicture("Unable to load Loading Texture");
    if (!LoadingStep())
        return 0;

    // 3. The game's own textures.
    device.DeferLoadsInto(&PlayTextures);
    const int32_t gameTextures = LoadGameTextures();
    device.DeferLoadsInto(nullptr);
    if (!gameTextures || !LoadingStep())
        return 0;

    // 4. Six particle managers into the renderer's particle layers.
    CreateParticleManagers();
    if (!LoadingStep())
        return 0;

    // 5. Quad, sprite and text layers, and the backdrop's own sprite layer.
    CreateDrawLayers();
    if (!LoadingStep())
        return 0;

    // 6. The backdrops: the renderer's first layer, feeding the lowest
    // particle manager and quad layer; the front branch of the menu's backdrop
    // lies in the late sprite layer, above the forms.
    CreateBackgrounds();
    if (!LoadingStep())
        return 0;

    // 7. Fonts.
    if (!LoadFonts() || !LoadingStep())
        return 0;

    // 8. Caps.
    device.DeferLoadsInto(&PlayTextures);
    const int32_t caps = CreateCaps();
    device.DeferLoadsInto(nullptr);
    if (!caps || !LoadingStep())
        return 0;

    // 9. Sound bank. Sound never stops the game: failures are only logged.
    CreateSoundBank();
    if (!LoadingStep())
        return 0;

    // 10. Music: the main-menu state plays from the start.
    StartMusic();
    if (!LoadingStep())
        return 0;

    // 11. The play field, its frame and its helpers.
    CreatePlayField();
    if (!LoadingStep())
        return 0;

    // 12. Match terminators.
    CreateTerminators();
    if (!LoadingStep())
        return 0;

    // 13. Bonuses.
    device.DeferLoadsInto(&PlayTextures);
    const int32_t bonuses = CreateBonuses();
    device.DeferLoadsInto(nullptr);
    if (!bonuses || !LoadingStep())
        return 0;

    // 14. The sand box.
    if (!SetUpDune() || !LoadingStep())
        return 0;

    // 16. The screens object: the menu textures and every form.
    if (!Hud.CreateScreens())
        return 0;
    if (!LoadingStep())
        return 0;

    // 17. The totem panel: its layout, the engine objects its figures draw
    // into, its pictures, the game's shared pictures, the effect scale and
    // the sound bank. The time bonus counts with the panel's clock digits.
    device.DeferLoadsInto(&PlayTextures);
    const int32_t totems = CreateTotemPanel();
    device.DeferLoadsInto(nullptr);
    if (!totems || !LoadingStep())
        return 0;

    // 18. The adviser's counter on the level screen; the screens' sound and
    // pictures.
    Hud.AttachScreens();
    if (!LoadingStep())
        return 0;

    // 19. The shop between levels.
    GameShop.CreateShop();
    if (!LoadingStep())
        return 0;
    // 20. The trophies: their display settings and texts, the layers and
    // pictures of the award display, and the current player's file (quick:
    // no step of the loading bar of its own).
    GameTrophies.CreateTrophies();

    // 22. The profile options as they stand now.
    if (!Res.ProfileOptions.Save(Res.OptionsPath))
        LogObject(os::NotSavedLine(Res.OptionsPath, os::TakeWriteError()));
    Video.LoadCursor();

    // The frames-per-second figure (F5) and the level HUD.
    CreateFpsText();

    RequestFirstPictures();
    return 1;
}

void CGameLoader::RequestFirstPictures() {
    std::vector<CSharedPtr<CTexture>> pictures = std::exchange(FontPictures, {});
    const std::vector<CSharedPtr<CTexture>> menu =
        Res.Backgrounds->RequestPictures(CBackgroundsManager::kMainMenu).Textures();
    pictures.insert(pictures.end(), menu.begin(), menu.end());
    // The main menu's too, the first screen of every start (the name entry
    // of a first run draws its skin): asked for once the loading was over,
    // they were made after its pictures rather than beside them, the frames
    // waiting twice.
    const std::vector<CSharedPtr<CTexture>> first = Res.Screens->TexturesToMake(EScreen::kMainMenu);
    pictures.insert(pictures.end(), first.begin(), first.end());
    FirstPictures = Res.Device->Pictures().Request(pictures);
    FirstPicturesDue = true;
}

bool CGameLoader::FinishLoading() {
    if (!FirstPicturesDue)
        return true;
    // Pictures late (a hung read) hold the loading no longer: the menus come,
    // each of them drawing nothing until it is made.
    if (FirstPictures.Awaits(kFirstPicturesMs))
        return false;
    if (FirstPictures.TellLate())
        LogObject("Pictures of the loading's end are late: the menus come without them.\n");
    FirstPictures = CPictureTicket();
    FirstPicturesDue = false;
    Res.Backgrounds->SetBackground(CBackgroundsManager::kMainMenu);
    return true;
}

void CGameLoader::StagePlayTextures() {
    if (!PlayTextures.empty() && !Res.Device.IsNull())
        Res.Device->Pictures().StageAhead(PlayTextures);
    if (!Res.Screens.IsNull())
        Res.Screens->StageLevelScreens();
}

CPictureTicket CGameLoader::RequestPlayPictures(std::vector<CSharedPtr<CTexture>> with) {
    if (Res.Device.IsNull())
        return CPictureTicket();
    with.insert(with.begin(), PlayTextures.begin(), PlayTextures.end());
    return Res.Device->Pictures().Request(with);
}

bool CGameLoader::LoadingStep() {
    ++StepsDone;
    if (LoadingPicture.IsNull() || Res.Renderer.IsNull()) {
        CloseAsked = CloseAsked || StopSignalled();
        return !CloseAsked;
    }
    ShowLoadingScreen();
    ReadCloses();
    return !CloseAsked;
}

int32_t CGameLoader::ShowLoadingScreen() {
    if (LoadingPicture.IsNull() || Res.Renderer.IsNull())
        return gpu::kErrInvalidCall;
    if (ShownAtStep == StepsDone && !(Res.Window && Res.Window->Exposed()))
        return 0;
    const float t = static_cast<float>(std::clamp(StepsDone, 1, kLoadingSteps) - 1) /
                    static_cast<float>(kLoadingSteps - 1);
    const float progress = kFirstProgress + (kLastProgress - kFirstProgress) * t;
    const int32_t r = Res.Renderer->RenderLoadingScreen(LoadingPicture, progress);
    if (r >= 0 && !gpu::Failed(Res.Renderer->Present()))
        ShownAtStep = StepsDone;
    return r;
}

void CGameLoader::ReadCloses() {
    // Keep the window answering while the loading runs. Nothing can act on
    // the messages yet but a close, which ends the loading at the next step;
    // a stop signal (the session ending, a kill) ends it the same way.
    if (Res.Window) {
        os::Message m;
        int n = 0;
        while (n++ < 64 && Res.Window->PollMessage(&m))
            CloseAsked = CloseAsked || m.kind == os::MessageKind::Close;
    }
    CloseAsked = CloseAsked || StopSignalled();
    if (CloseAsked)
        Stopping = true;
}

bool CGameLoader::StopSignalled() const {
    return Res.StopRequested && Res.StopRequested();
}

bool CGameLoader::StopAsked() {
    if (std::this_thread::get_id() == LoadingThread)
        ReadCloses();
    return Stopping;
}

int32_t CGameLoader::LoadGameTextures() {
    CRenderDevice& device = *Res.Device;
    const std::string& gfx = Res.Paths.GfxPath;
    for (const NamedTexture& t : kGameTextures) {
        CSharedPtr<CTexture> texture = LoadPicture(device, gfx, t.file, t.name);
        if (texture.IsNull())
            return FailPicture(std::string("Unable to load ") + t.name + " Texture");
        Res.Textures.push_back(texture);
    }
    return 1;
}

void CGameLoader::CreateParticleManagers() {
    const CSharedPtr<CVertexBuffer>& vb = Res.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Res.SharedIndexBuffer;
    for (int i = 0; i < CGameResources::kParticleManagers; ++i) {
        CSharedPtr<CParticleSystemsManager> pm(new CParticleSystemsManager(Res.Device, vb, ib));
        CParticleEnvironment& env = pm->Environment();
        env.BoundsMin = CVector3(-kParticleBounds, -kParticleBounds, -kParticleBounds);
        env.BoundsMax = CVector3(kParticleBounds, kParticleBounds, kParticleBounds);
        if (!env.Camera.IsNull())
            env.Camera->Position.Z = kParticleCameraZ;
        Res.Particles[static_cast<size_t>(i)] = pm;
        Res.Renderer->SetParticleLayer(i, pm);
    }
}

void CGameLoader::CreateDrawLayers() {
    const CSharedPtr<CVertexBuffer>& vb = Res.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Res.SharedIndexBuffer;
    for (int i = 0; i < CGameResources::kQuadLayers; ++i) {
        Res.QuadLayers[static_cast<size_t>(i)] =
            CSharedPtr<CQuadLayer>(new CQuadLayer(Res.Device, vb, ib));
        Res.Renderer->SetQuadLayer(i, Res.QuadLayers[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < CGameResources::kSpriteLayers; ++i) {
        Res.SpriteLayers[static_cast<size_t>(i)] =
            CSharedPtr<CSpriteLayer>(new CSpriteLayer(Res.Device, vb, ib));
        Res.Renderer->SetSpriteLayer(i, Res.SpriteLayers[static_cast<size_t>(i)]);
    }
    Res.BackdropLayer = CSharedPtr<CSpriteLayer>(new CSpriteLayer(Res.Device, vb, ib));
    Res.TextLayer = CSharedPtr<CTextLayer>(new CTextLayer(Res.Device, vb, ib));
    Res.Renderer->SetTextLayer(Res.TextLayer);
}

void CGameLoader::CreateBackgrounds() {
    const std::string& gfx = Res.Paths.GfxPath;
    const CSharedPtr<CVertexBuffer>& vb = Res.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Res.SharedIndexBuffer;
    Res.Backgrounds = CSharedPtr<CBackgroundsManager>(new CBackgroundsManager());
    Res.Renderer->SetBackdrop(Res.Backgrounds);
    Res.Backgrounds->AttachDevice(Res.Device, vb, ib);
    Res.Backgrounds->AttachShared(
        Res.BackdropLayer, Res.Particles[0], Res.QuadLayers[0], GameTexture(Res.Device, "Flare"),
        GameTexture(Res.Device, "JungleFlash"), GameTexture(Res.Device, "SmallSand"),
        GameTexture(Res.Device, "Cloud"), GameTexture(Res.Device, "Spark"),
        GameTexture(Res.Device, "Halo1"), Res.SpriteLayers[CGameResources::kSpriteLayers - 1]);
    Res.Backgrounds->LoadParams((Res.Paths.ConfigPath + CBackgroundsManager::kConfigFile).c_str());
    Res.Backgrounds->Init(gfx);
    Res.Backgrounds->Enabled = 1;
    // Asked for now, not staged ahead: the loading's end waits for them, and
    // the niced workers that take what is staged ahead crawl beside busy
    // programs, leaving them all to the loading's last frames.
    Res.Backgrounds->RequestPictures(CBackgroundsManager::kMainMenu);
}

int32_t CGameLoader::LoadFonts() {
    CRenderDevice& device = *Res.Device;
    // Each font's picture is checked here, and all of them are made side by
    // side on the worker pool (their levels, and what the draw clipper needs
    // of them), not one after the other on this thread.
    device.DeferLoadsInto(&FontPictures);
    struct StagedAtTheEnd {
        CRenderDevice& device;
        std::vector<CSharedPtr<CTexture>>& pictures;
        ~StagedAtTheEnd() {
            device.DeferLoadsInto(nullptr);
            device.Pictures().Request(pictures);
        }
    } stagedAtTheEnd{device, FontPictures};
    CSharedPtr<CTexture> fontTexture =
        LoadFontTexture(device, Res.Paths.FontsPath + "Font.tga", "___Font_Font");
    if (fontTexture.IsNull())
        return FailPicture("Unable to load Font Texture");
    CSharedPtr<CBitmapFont> font(new CBitmapFont(fontTexture));
    std::string fontFault;
    if (!font->LoadDescription(Res.Paths.FontsPath + "Font.uxd", &fontFault)) {
        Fail("Unable to load Font.uxd");
        LogFileFault(Res.Paths.FontsPath + "Font.uxd", 0, fontFault);
        return 0;
    }
    Res.Fonts.push_back(font);
    LoadAdditionalFonts(device, Res.Paths.FontsPath, Res.Paths.FontsPath + "AdditionalFonts.lst",
                        Res.Fonts);
    return 1;
}

int32_t CGameLoader::CreateCaps() {
    const std::string& gfx = Res.Paths.GfxPath;
    const CSharedPtr<CVertexBuffer>& vb = Res.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Res.SharedIndexBuffer;
    Res.Caps = CSharedPtr<CCapsManager>(new CCapsManager(Res.Device, vb, ib));
    Res.Renderer->SetCapsLayer(Res.Caps);
    if (!Res.Caps->LoadTextures(gfx))
        return Fail("Unable to load caps Textures");
    if (!Res.Caps->LoadCapsAnimation(Res.Paths.DataPath))
        return Fail("Unable to load caps Animation");
    return 1;
}

void CGameLoader::CreateSoundBank() {
    Res.SoundBank = CSharedPtr<CSoundBank>(new CSoundBank(Res.Audio));
    if (Res.SoundBank->InitDevice() == 0) {
        Res.SoundBank->SetPanDistance(CSoundBank::kDefaultPanDistance / Res.Sound.PanFactor);
        // The decoded sounds are a cache, kept apart from the player's files.
        const std::string& cache = os::CacheFolder();
        Res.SoundBank->ConvertOggList(Res.OptionsPath.c_str(), Res.Paths.SfxPath,
                                      cache.empty() ? std::string() : cache + "/Sfx/",
                                      [this] { return StopAsked(); });
        if (Stopping)
            return; // the loading ends at its next step
        Res.SoundBank->LoadVolumeConfig((Res.Paths.SfxPath + "Vol.cfg").c_str());
        const int samples =
            Res.SoundBank->LoadSamples(Res.Paths.SfxPath.c_str(), [this] { return StopAsked(); });
        if (Stopping)
            return;
        if (samples != 0) {
            Res.SoundBank->Silence();
            LogObject("Sounds Loading Error!\n");
        } else {
            Res.SoundBank->SetVolume(Res.Sound.SoundOn ? Res.Sound.SoundVolume : 0.0f);
        }
    } else {
        LogObject("Error loading Sfx!\n");
    }
}

void CGameLoader::StartMusic() {
    Res.Music = CSharedPtr<CMusicPlayer>(new CMusicPlayer(Res.Audio, Res.Paths.MusicPath.c_str()));
    Res.Music->SetEnabled(Res.Sound.MusicOn);
    Res.Music->Start(kMusicMainMenu);
    Res.Music->SetVolume(Res.Sound.MusicVolume);
    Res.SoundBank->SetMusicPlayer(Res.Music);
    Flow.MusicStarted(kMusicMainMenu);
    Res.Backgrounds->SetSoundBank(Res.SoundBank);
}

void CGameLoader::CreatePlayField() {
    const std::string skin = Res.Paths.ConfigPath + "Skin.cfg";
    Res.Layout.Load(skin);
    Res.ComboStyles.Load(Res.Paths.ConfigPath + "Score.cfg");
    PlayerData.LoadPlayerTables();
    PlayerData.ChooseStartupProfile();
    Res.Aux.FastExpTerm = Res.ProfileOptions.FastExpTerm;
    Res.Field = CSharedPtr<CPlayField>(
        new CPlayField(Res.Caps, &Res.Layout, &Res.Motion, &Flow.LevelParams(), &Res.Aux));
    Res.Field->GetPopups().SetStyles(&Res.ComboStyles);
    Res.GemsBar = CSharedPtr<CGemsBar>(new CGemsBar());
    Res.GemsBar->LoadLayout(skin);
    Res.GemsBar->SetDisplay(Res.SpriteLayers[0], GameTexture(Res.Device, "StarParticle"));
    Res.CapSlot = CSharedPtr<CCapSlot>(new CCapSlot());
    Res.CapSlot->SetDisplay(Res.SpriteLayers[0], GameTexture(Res.Device, "Halo1"));
    Res.Field->AttachGemsBar(Res.GemsBar);
    Res.Field->AttachCapSlot(Res.CapSlot);
    Res.Field->AttachParticles(Res.Particles[2], Res.Particles[3]);
    Res.Field->AttachEffectTextures({GameTexture(Res.Device, "SmallSand"),
                                     GameTexture(Res.Device, "Cloud"),
                                     GameTexture(Res.Device, "StarParticle")});
    Res.Field->AttachSoundBank(Res.SoundBank);
    PlayerData.LendProfileToBoard();
    Res.Field->GetPopups().SetDisplay(Res.TextLayer, Res.Fonts.front(), TextPass::kNormal,
                                      Res.Fonts.size() > CGameResources::kTitleFontIndex
                                          ? Res.Fonts[CGameResources::kTitleFontIndex]
                                          : Res.Fonts.front());
    Res.Field->GetStore()->Textures.clear();
    Res.Field->GetStore()->Textures.push_back(GameTexture(Res.Device, "FieldFrame"));
    Res.Field->GetStore()->Textures.push_back(GameTexture(Res.Device, "FieldBack"));
    Res.Renderer->SetBoardFrame(Res.Field->GetStore());
    Res.Renderer->SetDune(Res.Field->GetDune());
}

void CGameLoader::CreateTerminators() {
    Res.Terminators = CSharedPtr<CTerminatorManager>(new CTerminatorManager(
        Res.Graphics.Effects, Res.Field->CapListForTerminators(), Res.Particles[2],
        Res.QuadLayers[1], Res.QuadLayers[2], Res.SpriteLayers[0]));
    Res.Terminators->SetTextures(GameTexture(Res.Device, "Spark"), Res.Caps->GetChainTexture(),
                                 Res.Caps->GetChainAlphaTexture(),
                                 GameTexture(Res.Device, "Lightning"));
    Res.Terminators->SetSoundBank(Res.SoundBank);
    Res.Field->AttachTerminators(Res.Terminators);
}

int32_t CGameLoader::CreateBonuses() {
    CRenderDevice& device = *Res.Device;
    const std::string& gfx = Res.Paths.GfxPath;
    Res.BonusConfigs.Load(Res.Paths.ConfigPath + "Gems.cfg", Res.Paths.ConfigPath + "Bonus.cfg");
    Res.Bonuses = CSharedPtr<CBonusManager>(new CBonusManager(
        CBonusContext{Res.BonusConfigs.Gems, Res.BonusConfigs.Bonus, Res.Field->Grid()}));
    Res.Bonuses->SetLayers(Res.SpriteLayers[0], Res.QuadLayers[1], Res.Particles[2],
                           Res.SpriteLayers[1], Res.Particles[3], Res.QuadLayers[2],
                           Res.SpriteLayers[2]);
    if (!Res.Bonuses->LoadTextures(device, gfx))
        return Fail("Unable to load bonus Textures");
    Res.Bonuses->SetTextures(GameTexture(Res.Device, "StarParticle"),
                             GameTexture(Res.Device, "Halo1"), GameTexture(Res.Device, "Ring"),
                             GameTexture(Res.Device, "Spark"), GameTexture(Res.Device, "Lightning"),
                             GameTexture(Res.Device, "Twirl"), GameTexture(Res.Device, "Twirl"),
                             GameTexture(Res.Device, "PanelGlass"));
    Res.Bonuses->EffectFactor = Res.Graphics.Effects;
    Res.Field->AttachBonuses(Res.Bonuses);
    return 1;
}

int32_t CGameLoader::SetUpDune() {
    CRenderDevice& device = *Res.Device;
    const std::string& gfx = Res.Paths.GfxPath;
    std::array<CSharedPtr<CTexture>, 6> dune;
    for (size_t i = 0; i < dune.size(); ++i) {
        const NamedTexture& t = kDuneTextures[i];
        dune[i] = GameTexture(Res.Device, t.name);
        if (dune[i].IsNull()) {
            dune[i] = LoadPicture(device, gfx, t.file, t.name);
            if (dune[i].IsNull())
                return FailPicture(std::string("Unable to load ") + BaseName(t.file) + " Texture");
            Res.Textures.push_back(dune[i]);
        }
    }
    Res.Field->GetDune()->SetTextures(dune[0], dune[1], dune[2], dune[3], dune[4], dune[5]);
    Res.Field->GetDune()->SetManager(Res.Particles[1]);
    Res.Field->GetDune()->SetParameters(Res.Layout);
    return 1;
}

int32_t CGameLoader::CreateTotemPanel() {
    CRenderDevice& device = *Res.Device;
    const std::string& gfx = Res.Paths.GfxPath;
    CTotemPanel& totems = Res.Field->GetTotems();
    totems.LoadConfig(Res.Paths.ConfigPath + "Totems.cfg");
    totems.AttachShared(Res.Device, Res.SpriteLayers[0], Res.Particles[2], Res.QuadLayers[1],
                        &Flow.LevelParams());
    totems.ShopLayer = Res.SpriteLayers[2];
    totems.ShopParticles = Res.Particles[CGameResources::kParticleManagers - 1];
    totems.ShopQuadLayer = Res.QuadLayers[CGameResources::kQuadLayers - 1];
    if (!totems.LoadTextures(gfx)) {
        ErrorList.push_back("Error loading Totems Textures");
        LogObject("Error loading Totems Textures\n");
        return 0;
    }
    totems.SetSharedTextures(
        GameTexture(Res.Device, "Halo1"), GameTexture(Res.Device, "SpellFuzzy"),
        GameTexture(Res.Device, "FireCloud"), GameTexture(Res.Device, "StarParticle"),
        GameTexture(Res.Device, "Twirl"), device.GetTexture("PanelGlass"),
        Res.Bonuses->Textures[CBonusManager::kGemFlares], GameTexture(Res.Device, "Lightning"),
        GameTexture(Res.Device, "Spark"), GameTexture(Res.Device, "Cloud"),
        Res.Caps->GetChainTexture(), Res.Caps->GetChainAlphaTexture(),
        device.GetTexture("ShopColor"), device.GetTexture("ShopMul"), device.GetTexture("ShopBW"));
    totems.EffectScale = Res.Graphics.Effects;
    totems.SoundBank = Res.SoundBank;
    Res.Bonuses->Textures[CBonusManager::kTwirl2] = totems.TimeDigits;
    return 1;
}

void CGameLoader::CreateFpsText() {
    Res.FpsText = CSharedPtr<CTextSprite>(new CTextSprite(Res.Fonts.front()));
    Res.FpsText->PassTag = TextPass::kTop;
    Res.FpsText->ScaleX = Res.FpsText->ScaleY = 18.0f;
    Res.FpsText->Position = CVector3(-504.0f, 380.0f, -40.0f);
    Res.FpsText->Colour = 0xFFFFFF80u;
    Res.FpsText->Visible = Res.FpsShown;
    Res.FpsText->SetText("FPS: 0.0");
    Res.TextLayer->Add(Res.FpsText);
}

int32_t CGameLoader::Fail(const std::string& text) {
    // A step cut short by a close or a stop (a picture's check given up) did
    // not fail.
    if (CloseAsked)
        return 0;
    ErrorList.push_back(text);
    LogObject(text + "!\n");
    return 0;
}

int32_t CGameLoader::FailPicture(const std::string& text) {
    Fail(text);
    if (!CloseAsked)
        LogPictureFailure();
    return 0;
}

std::string CGameLoader::LastError() const {
    return ErrorList.empty() ? std::string("Unknown Error!") : ErrorList.back();
}

void CGameLoader::ReleasePicture() {
    if (!Res.Device.IsNull())
        Res.Device->UnregisterTexture(LoadingPicture);
    LoadingPicture = CSharedPtr<CTexture>();
}
