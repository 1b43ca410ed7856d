// Loading the game behind the loading screen: the game's textures, the draw
// layers and particle managers, the backdrops, fonts, caps, sound and music,
// the play field with its helpers, the bonuses, the sand box, the screens, the
// totem panel, the shop and the trophies, a step of the loading bar each.
#include "app/GameLoader.h"

#include "app/Game.h"
#include "app/GamePlayerData.h"
#include "app/GameScreens.h"
#include "screens/ScreensManager.h"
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
#include "platform/image/DecodeAhead.h"
#include "platform/os/GameFolders.h"
#include "platform/os/Path.h"
#include "platform/os/Window.h"
#include "platform/os/WorkerPool.h"
#include "platform/sound/Audio.h"
#include "playerdata/ProfileSettings.h"
#include "playfield/CapSlot.h"
#include "playfield/CapsManager.h"
#include "playfield/ComboStyles.h"
#include "playfield/GemsBar.h"
#include "playfield/TerminatorManager.h"
#include <algorithm>
#include <cstdio>

namespace {

// Progress of the loading bar: from the first step's value up to the last.
constexpr float kFirstProgress = 0.025f;
constexpr float kLastProgress = 0.95f;
constexpr int32_t kLoadingSteps = 17;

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

CGameLoader::CGameLoader(CGame& game) : Game(game) {}

int32_t CGameLoader::Load() {
    CRenderDevice& device = *Game.Device;
    const std::string gfx = Game.Paths.GfxPath;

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
    if (!Game.GameScreens().CreateScreens())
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
    Game.GameScreens().AttachScreens();
    if (!LoadingStep())
        return 0;

    // 19. The shop between levels.
    Game.GameShop().CreateShop();
    if (!LoadingStep())
        return 0;
    // 20. The trophies: their display settings and texts, the layers and
    // pictures of the award display, and the current player's file (quick:
    // no step of the loading bar of its own).
    Game.GameTrophies().CreateTrophies();

    // 22. The profile options as they stand now.
    Game.ProfileOptions.Save(Game.OptionsPath);
    Game.GameVideo().LoadCursor();

    // The frames-per-second figure (F5) and the level HUD.
    CreateFpsText();

    return 1;
}

void CGameLoader::StagePlayTextures() {
    if (!PlayTextures.empty() && !Game.Device.IsNull())
        Game.Device->StageDeferred(PlayTextures);
    if (!Game.Screens.IsNull())
        Game.Screens->StageLevelScreens();
}

void CGameLoader::MakePlayTextures() {
    if (PlayTextures.empty() || Game.Device.IsNull())
        return;
    Game.Device->MakeDeferred(PlayTextures);
    PlayTextures.clear();
}

bool CGameLoader::LoadingStep() {
    ++StepsDone;
    if (LoadingPicture.IsNull() || Game.Renderer.IsNull())
        return !CloseAsked;
    const float t = static_cast<float>(std::min(StepsDone, kLoadingSteps) - 1) /
                    static_cast<float>(kLoadingSteps - 1);
    const float progress = kFirstProgress + (kLastProgress - kFirstProgress) * t;
    if (Game.Renderer->RenderLoadingScreen(LoadingPicture, progress) >= 0)
        Game.Renderer->Present();
    // Keep the window answering while the loading runs. Nothing can act on
    // the messages yet but a close, which ends the loading at the next step.
    if (Game.Window) {
        os::Message m;
        int n = 0;
        while (n++ < 64 && Game.Window->PollMessage(&m))
            CloseAsked = CloseAsked || m.kind == os::MessageKind::Close;
    }
    return !CloseAsked;
}

int32_t CGameLoader::LoadGameTextures() {
    CRenderDevice& device = *Game.Device;
    const std::string& gfx = Game.Paths.GfxPath;
    std::vector<std::string> files;
    for (const NamedTexture& t : kGameTextures) {
        const std::string path = FindPicture(gfx, t.file);
        AddPictureFiles(files, path, FileExists(CTexture::CompanionPath(path)));
    }
    const img::DecodeAhead ahead(os::WorkerPool::Shared(), files);
    for (const NamedTexture& t : kGameTextures) {
        CSharedPtr<CTexture> texture = LoadPicture(device, gfx, t.file, t.name);
        if (texture.IsNull())
            return FailPicture(std::string("Unable to load ") + t.name + " Texture");
        Game.Textures.push_back(texture);
    }
    return 1;
}

void CGameLoader::CreateParticleManagers() {
    const CSharedPtr<CVertexBuffer>& vb = Game.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Game.SharedIndexBuffer;
    for (int i = 0; i < CGameResources::kParticleManagers; ++i) {
        CSharedPtr<CParticleSystemsManager> pm(new CParticleSystemsManager(Game.Device, vb, ib));
        CParticleEnvironment& env = pm->Environment();
        env.BoundsMin = CVector3(-kParticleBounds, -kParticleBounds, -kParticleBounds);
        env.BoundsMax = CVector3(kParticleBounds, kParticleBounds, kParticleBounds);
        if (!env.Camera.IsNull())
            env.Camera->Position.Z = kParticleCameraZ;
        Game.Particles[static_cast<size_t>(i)] = pm;
        Game.Renderer->SetParticleLayer(i, pm);
    }
}

void CGameLoader::CreateDrawLayers() {
    const CSharedPtr<CVertexBuffer>& vb = Game.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Game.SharedIndexBuffer;
    for (int i = 0; i < CGameResources::kQuadLayers; ++i) {
        Game.QuadLayers[static_cast<size_t>(i)] =
            CSharedPtr<CQuadLayer>(new CQuadLayer(Game.Device, vb, ib));
        Game.Renderer->SetQuadLayer(i, Game.QuadLayers[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < CGameResources::kSpriteLayers; ++i) {
        Game.SpriteLayers[static_cast<size_t>(i)] =
            CSharedPtr<CSpriteLayer>(new CSpriteLayer(Game.Device, vb, ib));
        Game.Renderer->SetSpriteLayer(i, Game.SpriteLayers[static_cast<size_t>(i)]);
    }
    Game.BackdropLayer = CSharedPtr<CSpriteLayer>(new CSpriteLayer(Game.Device, vb, ib));
    Game.TextLayer = CSharedPtr<CTextLayer>(new CTextLayer(Game.Device, vb, ib));
    Game.Renderer->SetTextLayer(Game.TextLayer);
}

void CGameLoader::CreateBackgrounds() {
    const std::string& gfx = Game.Paths.GfxPath;
    const CSharedPtr<CVertexBuffer>& vb = Game.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Game.SharedIndexBuffer;
    Game.Backgrounds = CSharedPtr<CBackgroundsManager>(new CBackgroundsManager());
    Game.Renderer->SetBackdrop(Game.Backgrounds);
    Game.Backgrounds->AttachDevice(Game.Device, vb, ib);
    Game.Backgrounds->AttachShared(Game.BackdropLayer, Game.Particles[0], Game.QuadLayers[0],
                                   GameTexture(Game.Device, "Flare"), GameTexture(Game.Device, "JungleFlash"),
                                   GameTexture(Game.Device, "SmallSand"), GameTexture(Game.Device, "Cloud"),
                                   GameTexture(Game.Device, "Spark"), GameTexture(Game.Device, "Halo1"),
                                   Game.SpriteLayers[CGameResources::kSpriteLayers - 1]);
    Game.Backgrounds->LoadParams(
        (Game.Paths.ConfigPath + CBackgroundsManager::kConfigFile).c_str());
    Game.Backgrounds->Init(gfx);
    Game.Backgrounds->Enabled = 1;
    Game.Backgrounds->SetBackground(CBackgroundsManager::kMainMenu);
}

int32_t CGameLoader::LoadFonts() {
    CRenderDevice& device = *Game.Device;
    // Each font's picture is checked here, and all of them are made side by
    // side on the worker pool at the end (their levels, and what the draw
    // clipper needs of them), not one after the other on this thread.
    std::vector<CSharedPtr<CTexture>> pictures;
    device.DeferLoadsInto(&pictures);
    struct MadeAtTheEnd {
        CRenderDevice& device;
        std::vector<CSharedPtr<CTexture>>& pictures;
        ~MadeAtTheEnd() {
            device.DeferLoadsInto(nullptr);
            device.MakeDeferred(pictures);
        }
    } madeAtTheEnd{device, pictures};
    CSharedPtr<CTexture> fontTexture =
        LoadFontTexture(device, Game.Paths.FontsPath + "Font.tga", "___Font_Font");
    if (fontTexture.IsNull())
        return FailPicture("Unable to load Font Texture");
    CSharedPtr<CBitmapFont> font(new CBitmapFont(fontTexture));
    std::string fontFault;
    if (!font->LoadDescription(Game.Paths.FontsPath + "Font.uxd", &fontFault)) {
        Fail("Unable to load Font.uxd");
        LogFileFault(Game.Paths.FontsPath + "Font.uxd", 0, fontFault);
        return 0;
    }
    Game.Fonts.push_back(font);
    LoadAdditionalFonts(device, Game.Paths.FontsPath, Game.Paths.FontsPath + "AdditionalFonts.lst",
                        Game.Fonts);
    return 1;
}

int32_t CGameLoader::CreateCaps() {
    const std::string& gfx = Game.Paths.GfxPath;
    const CSharedPtr<CVertexBuffer>& vb = Game.SharedVertexBuffer;
    const CSharedPtr<CIndexBuffer>& ib = Game.SharedIndexBuffer;
    Game.Caps = CSharedPtr<CCapsManager>(new CCapsManager(Game.Device, vb, ib));
    Game.Renderer->SetCapsLayer(Game.Caps);
    if (!Game.Caps->LoadTextures(gfx))
        return Fail("Unable to load caps Textures");
    if (!Game.Caps->LoadCapsAnimation(Game.Paths.DataPath))
        return Fail("Unable to load caps Animation");
    return 1;
}

void CGameLoader::CreateSoundBank() {
    Game.SoundBank = CSharedPtr<CSoundBank>(new CSoundBank(Game.Audio));
    if (Game.SoundBank->InitDevice() == 0) {
        Game.SoundBank->SetPanDistance(CSoundBank::kDefaultPanDistance / Game.Sound.PanFactor);
        // The decoded sounds are a cache, kept apart from the player's files.
        const std::string& cache = os::CacheFolder();
        Game.SoundBank->ConvertOggList(Game.OptionsPath.c_str(), Game.Paths.SfxPath,
                                       cache.empty() ? std::string() : cache + "/Sfx/");
        Game.SoundBank->LoadVolumeConfig((Game.Paths.SfxPath + "Vol.cfg").c_str());
        if (Game.SoundBank->LoadSamples(Game.Paths.SfxPath.c_str()) != 0) {
            Game.SoundBank->Silence();
            LogObject("Sounds Loading Error!\n");
        } else {
            Game.SoundBank->SetVolume(Game.Sound.SoundOn ? Game.Sound.SoundVolume : 0.0f);
        }
    } else {
        LogObject("Error loading Sfx!\n");
    }
}

void CGameLoader::StartMusic() {
    Game.Music =
        CSharedPtr<CMusicPlayer>(new CMusicPlayer(Game.Audio, Game.Paths.MusicPath.c_str()));
    Game.Music->SetEnabled(Game.Sound.MusicOn);
    Game.Music->Start(kMusicMainMenu);
    Game.Music->SetVolume(Game.Sound.MusicVolume);
    Game.SoundBank->SetMusicPlayer(Game.Music);
    Game.GameFlow().MusicStarted(kMusicMainMenu);
    Game.Backgrounds->SetSoundBank(Game.SoundBank);
}

void CGameLoader::CreatePlayField() {
    const std::string skin = Game.Paths.ConfigPath + "Skin.cfg";
    Game.Layout.Load(skin);
    Game.ComboStyles.Load(Game.Paths.ConfigPath + "Score.cfg");
    Game.GamePlayerData().LoadPlayerTables();
    Game.GamePlayerData().ChooseStartupProfile();
    Game.Aux.FastExpTerm = Game.ProfileOptions.FastExpTerm;
    Game.Field = CSharedPtr<CPlayField>(new CPlayField(Game.Caps, &Game.Layout, &Game.Motion,
                                                       &Game.GameFlow().LevelParams(), &Game.Aux));
    Game.Field->GetPopups().SetStyles(&Game.ComboStyles);
    Game.GemsBar = CSharedPtr<CGemsBar>(new CGemsBar());
    Game.GemsBar->LoadLayout(skin);
    Game.GemsBar->SetDisplay(Game.SpriteLayers[0], GameTexture(Game.Device, "StarParticle"));
    Game.CapSlot = CSharedPtr<CCapSlot>(new CCapSlot());
    Game.CapSlot->SetDisplay(Game.SpriteLayers[0], GameTexture(Game.Device, "Halo1"));
    Game.Field->AttachGemsBar(Game.GemsBar);
    Game.Field->AttachCapSlot(Game.CapSlot);
    Game.Field->AttachParticles(Game.Particles[2], Game.Particles[3]);
    Game.Field->AttachEffectTextures({GameTexture(Game.Device, "SmallSand"), GameTexture(Game.Device, "Cloud"),
                                      GameTexture(Game.Device, "StarParticle")});
    Game.Field->AttachSoundBank(Game.SoundBank);
    Game.GamePlayerData().LendProfileToBoard();
    Game.Field->GetPopups().SetDisplay(Game.TextLayer, Game.Fonts.front(), TextPass::kNormal,
                                  Game.Fonts.size() > CGameResources::kTitleFontIndex
                                      ? Game.Fonts[CGameResources::kTitleFontIndex]
                                      : Game.Fonts.front());
    Game.Field->GetStore()->Textures.clear();
    Game.Field->GetStore()->Textures.push_back(GameTexture(Game.Device, "FieldFrame"));
    Game.Field->GetStore()->Textures.push_back(GameTexture(Game.Device, "FieldBack"));
    Game.Renderer->SetBoardFrame(Game.Field->GetStore());
    Game.Renderer->SetDune(Game.Field->GetDune());
}

void CGameLoader::CreateTerminators() {
    Game.Terminators = CSharedPtr<CTerminatorManager>(
        new CTerminatorManager(Game.Graphics.Effects, Game.Field->CapListForTerminators(), Game.Particles[2],
                               Game.QuadLayers[1], Game.QuadLayers[2], Game.SpriteLayers[0]));
    Game.Terminators->SetTextures(GameTexture(Game.Device, "Spark"), Game.Caps->GetChainTexture(),
                                  Game.Caps->GetChainAlphaTexture(), GameTexture(Game.Device, "Lightning"));
    Game.Terminators->SetSoundBank(Game.SoundBank);
    Game.Field->AttachTerminators(Game.Terminators);
}

int32_t CGameLoader::CreateBonuses() {
    CRenderDevice& device = *Game.Device;
    const std::string& gfx = Game.Paths.GfxPath;
    Game.BonusConfigs.Load(Game.Paths.ConfigPath + "Gems.cfg", Game.Paths.ConfigPath + "Bonus.cfg");
    Game.Bonuses = CSharedPtr<CBonusManager>(new CBonusManager(
        CBonusContext{Game.BonusConfigs.Gems, Game.BonusConfigs.Bonus, Game.Field->Grid()}));
    Game.Bonuses->SetLayers(Game.SpriteLayers[0], Game.QuadLayers[1], Game.Particles[2],
                            Game.SpriteLayers[1], Game.Particles[3], Game.QuadLayers[2],
                            Game.SpriteLayers[2]);
    if (!Game.Bonuses->LoadTextures(device, gfx))
        return Fail("Unable to load bonus Textures");
    Game.Bonuses->SetTextures(GameTexture(Game.Device, "StarParticle"), GameTexture(Game.Device, "Halo1"),
                              GameTexture(Game.Device, "Ring"), GameTexture(Game.Device, "Spark"),
                              GameTexture(Game.Device, "Lightning"), GameTexture(Game.Device, "Twirl"),
                              GameTexture(Game.Device, "Twirl"), GameTexture(Game.Device, "PanelGlass"));
    Game.Bonuses->EffectFactor = Game.Graphics.Effects;
    Game.Field->AttachBonuses(Game.Bonuses);
    return 1;
}

int32_t CGameLoader::SetUpDune() {
    CRenderDevice& device = *Game.Device;
    const std::string& gfx = Game.Paths.GfxPath;
    std::array<CSharedPtr<CTexture>, 6> dune;
    for (size_t i = 0; i < dune.size(); ++i) {
        const NamedTexture& t = kDuneTextures[i];
        dune[i] = GameTexture(Game.Device, t.name);
        if (dune[i].IsNull()) {
            dune[i] = LoadPicture(device, gfx, t.file, t.name);
            if (dune[i].IsNull())
                return FailPicture(std::string("Unable to load ") + BaseName(t.file) + " Texture");
            Game.Textures.push_back(dune[i]);
        }
    }
    Game.Field->GetDune()->SetTextures(dune[0], dune[1], dune[2], dune[3], dune[4], dune[5]);
    Game.Field->GetDune()->SetManager(Game.Particles[1]);
    Game.Field->GetDune()->SetParameters(Game.Layout);
    return 1;
}

int32_t CGameLoader::CreateTotemPanel() {
    CRenderDevice& device = *Game.Device;
    const std::string& gfx = Game.Paths.GfxPath;
    CTotemPanel& totems = Game.Field->GetTotems();
    totems.LoadConfig(Game.Paths.ConfigPath + "Totems.cfg");
    totems.AttachShared(Game.Device, Game.SpriteLayers[0], Game.Particles[2], Game.QuadLayers[1],
                        &Game.GameFlow().LevelParams());
    totems.ShopLayer = Game.SpriteLayers[2];
    totems.ShopParticles = Game.Particles[CGameResources::kParticleManagers - 1];
    totems.ShopQuadLayer = Game.QuadLayers[CGameResources::kQuadLayers - 1];
    if (!totems.LoadTextures(gfx)) {
        ErrorList.push_back("Error loading Totems Textures");
        LogObject("Error loading Totems Textures\n");
        return 0;
    }
    totems.SetSharedTextures(
        GameTexture(Game.Device, "Halo1"), GameTexture(Game.Device, "SpellFuzzy"), GameTexture(Game.Device, "FireCloud"),
        GameTexture(Game.Device, "StarParticle"), GameTexture(Game.Device, "Twirl"),
        device.GetTexture("PanelGlass"), Game.Bonuses->Textures[CBonusManager::kGemFlares],
        GameTexture(Game.Device, "Lightning"), GameTexture(Game.Device, "Spark"), GameTexture(Game.Device, "Cloud"),
        Game.Caps->GetChainTexture(), Game.Caps->GetChainAlphaTexture(),
        device.GetTexture("ShopColor"), device.GetTexture("ShopMul"), device.GetTexture("ShopBW"));
    totems.EffectScale = Game.Graphics.Effects;
    totems.SoundBank = Game.SoundBank;
    Game.Bonuses->Textures[CBonusManager::kTwirl2] = totems.TimeDigits;
    return 1;
}

void CGameLoader::CreateFpsText() {
    Game.FpsText = CSharedPtr<CTextSprite>(new CTextSprite(Game.Fonts.front()));
    Game.FpsText->PassTag = TextPass::kTop;
    Game.FpsText->ScaleX = Game.FpsText->ScaleY = 18.0f;
    Game.FpsText->Position = CVector3(-504.0f, 380.0f, -40.0f);
    Game.FpsText->Colour = 0xFFFFFF80u;
    Game.FpsText->Visible = Game.FpsShown;
    Game.FpsText->SetText("FPS: 0.0");
    Game.TextLayer->Add(Game.FpsText);
}

int32_t CGameLoader::Fail(const std::string& text) {
    ErrorList.push_back(text);
    LogObject(text + "!\n");
    return 0;
}

int32_t CGameLoader::FailPicture(const std::string& text) {
    Fail(text);
    LogPictureFailure();
    return 0;
}

std::string CGameLoader::LastError() const {
    return ErrorList.empty() ? std::string("Unknown Error!") : ErrorList.back();
}

void CGameLoader::ReleasePicture() {
    if (!Game.Device.IsNull())
        Game.Device->UnregisterTexture(LoadingPicture);
    LoadingPicture = CSharedPtr<CTexture>();
}
