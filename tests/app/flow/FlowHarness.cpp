#include "app/flow/FlowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include <SDL.h>

#include "app/GameScreens.h"
#include "app/GameShop.h"
#include "app/GameTrophies.h"
#include "app/GameTutorial.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/SpriteQuad.h"
#include "engine/TextSprite.h"
#include "platform/Rand15.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/os/Window.h"
#include "platform/sound/FakeAudio.h"
#include "screens/ScreensManager.h"
#include "screens/ShopScreen.h"
#include "tools/lib/ImageWriter.h"

namespace flowtest {

namespace fs = std::filesystem;

namespace {

// Pictures the game loads at start-up. The data generator makes them all; a
// folder assembled before it did gets plain stand-ins, so that the flow can be
// tested on whatever art there is.
const char* const kPictures[] = {
    "Loading.jpg",      "Flare.jpg",        "JungleFlash.tga",  "SmallSand.tga",
    "Cloud.jpg",        "Spark.bmp",        "Halo1.tga",        "SpellFuzzy.bmp",
    "FireCloud.jpg",    "Lightning.jpg",    "StarParticle.png", "Ring.png",
    "Twirl.png",        "PanelGlass.png",   "FieldFrame.png",   "FieldBack.jpg",
    "Sandbox.jpg",      "SandboxFront.png", "SandboxGlass.tga", "ScoreFrenzyStar.png",
    "AllGemLights.jpg", "AllGems.png",      "GemFlares.tga",    "Bonus1.png",
    "Bonus2.tga",       "Bonus3.tga",       "Bonus4.tga",       "Bonus5.tga",
};
const char* const kExtensions[] = {".png", ".tga", ".jpg", ".bmp"};

// A soft round glow, so that a stand-in looks like something on screen.
std::vector<uint8_t> Glow(int size) {
    // Four bytes per pixel in RGBA order, row after row from the top.
    std::vector<uint8_t> rgba(static_cast<size_t>(size * size * 4));
    // The centre in pixel units. For a size of 64 that is 31.5, which also serves as the radius
    // the distance is scaled by.
    const float c = 0.5f * static_cast<float>(size - 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the centre as a share of the radius. For size 64, pixel (31, 31) gives
            // about 0.02 and alpha about 249. Corner (0, 0) gives about 1.41, which the clamp
            // turns into alpha 0.
            const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c) / c;
            const auto a = static_cast<uint8_t>(255.0f * std::clamp(1.0f - d, 0.0f, 1.0f));
            uint8_t* p = &rgba[static_cast<size_t>((y * size + x) * 4)];
            p[0] = 200;
            p[1] = 180;
            p[2] = 120;
            p[3] = a;
        }
    return rgba;
}

bool WriteStandIn(const fs::path& path) {
    const std::vector<uint8_t> rgba = Glow(64);
    const tk::PixelView view{rgba.data(), 64, 64, 4};
    const std::string ext = path.extension().string();
    if (ext == ".png")
        return tk::WritePng(path.string(), view);
    if (ext == ".tga")
        return tk::WriteTga(path.string(), view);
    if (ext == ".bmp")
        return tk::WriteBmp(path.string(), view);
    return tk::WriteJpeg(path.string(), view, 90);
}

// A picture counts as there when a file of its name with any picture
// extension exists (the loaders try them).
bool HasPicture(const fs::path& folder, const std::string& file) {
    // Compares by stem, so a kPictures entry of "Bonus2.tga" is satisfied by a "Bonus2.png"
    // already in the folder.
    const std::string base = fs::path(file).stem().string();
    for (const char* ext : kExtensions)
        if (fs::exists(folder / (base + ext)))
            return true;
    return false;
}

} // namespace

// A failed Start leaves game_ empty. The reason stays in skip_ (missing game files or GL) or in
// failure_ (anything else).
FlowHarness::FlowHarness(uint32_t seed, bool withSound, bool intoLevel) {
    if (!Start(seed, withSound, intoLevel))
        game_.reset();
}

FlowHarness::FlowHarness(uint32_t seed, const Folders& folders, bool intoLevel)
    : dataFolder_(folders.data), userFolder_(folders.user) {
    std::error_code ec;
    fs::create_directories(folders.user, ec);
    // Arguments are the user folder, the data folder and the cache, the same order Start uses with
    // its own scratch folders.
    enter_ = std::make_unique<apptest::EnterDir>(folders.user, folders.data, cache_.Path());
    if (!Launch(seed, false, intoLevel))
        game_.reset();
}

// Tears down in reverse of building: the loop was made over the window and the game, and the game
// over the GL stack's renderer and window. The working folder is left last.
FlowHarness::~FlowHarness() {
    loop_.reset();
    game_.reset();
    gl_.reset();
    enter_.reset();
}

// A missing file from kNeeded is a skip, not a failure, so a machine without the built game data
// does not fail the tests. Everything after the check works on the copy in dir_, never on
// GV_GAME_DIR.
bool FlowHarness::Start(uint32_t seed, bool withSound, bool intoLevel) {
    const fs::path source = GV_GAME_DIR;
    static const char* const kNeeded[] = {"Data/TextID.dat",        "Data/Txt/Strings.txt",
                                          "Data/CapsAnimation.dat", "Data/Fonts/Font.tga",
                                          "Data/Fonts/Font.uxd",    "Data/Gfx/Caps.png",
                                          "Data/Lvl/l1.lvl"};
    for (const char* f : kNeeded)
        if (!fs::exists(source / f)) {
            skip_ = "the game folder " + source.string() + " lacks " + f;
            return false;
        }
    std::error_code ec;
    // Copies recursively into the scratch folder. Only this copy's error is checked; the removals
    // below reuse ec and ignore what they report.
    fs::copy(source, dir_.Path(), fs::copy_options::recursive, ec);
    if (ec) {
        failure_ = "cannot copy the game folder: " + ec.message();
        return false;
    }
    // No splash (it would only add seconds), nothing an earlier run left.
    for (const char* splash : {"splash1.jpg", "splash2.jpg"})
        fs::remove(dir_.Path() / "fsdata" / splash, ec);
    fs::remove(dir_.Path() / "Objects.log", ec);
    fs::remove(dir_.Path() / "glorvane", ec);
    fs::remove_all(dir_.Path() / "Players", ec);
    // A run of the game in the assembled folder leaves its options behind.
    fs::remove(dir_.Path() / "Data" / "Config" / "Options.ini", ec);
    const fs::path sfx = dir_.Path() / "Data" / "Sfx";
    // A missing Sfx folder sets ec and the loop runs zero times. For each .ogg, the .wav of the
    // same stem is removed, leaving that sound with only its .ogg file.
    for (const auto& entry : fs::directory_iterator(sfx, ec))
        if (entry.path().extension() == ".ogg") {
            fs::path wav = entry.path();
            fs::remove(wav.replace_extension(".wav"), ec);
        }
    // The Config folder is made in case the copy had none, since Options.ini was just removed from
    // it.
    fs::create_directories(dir_.Path() / "Data" / "Config", ec);
    const fs::path gfx = dir_.Path() / "Data" / "Gfx";
    for (const char* picture : kPictures)
        if (!HasPicture(gfx, picture) && !WriteStandIn(gfx / picture)) {
            failure_ = std::string("cannot write a stand-in for ") + picture;
            return false;
        }

    // From here on, Launch and Restart run the game with the scratch copy as its data folder and
    // user_ as its user folder.
    enter_ = std::make_unique<apptest::EnterDir>(user_.Path(), dir_.Path(), cache_.Path());
    return Launch(seed, withSound, intoLevel);
}

// The window is closed through a queued close event before anything is torn down. withSound is
// read from audio_ before the game goes. whileClosed runs while no game, loop or GL stack exists,
// so files can be changed between runs. The relaunch never enters a level.
bool FlowHarness::Restart(uint32_t seed, const std::function<void()>& whileClosed) {
    CloseWindow();
    const bool withSound = audio_ != nullptr;
    loop_.reset();
    game_.reset();
    gl_.reset();
    if (whileClosed)
        whileClosed();
    return Launch(seed, withSound, false);
}

// Failure leaves its reason in skip_ when offscreen GL is missing, otherwise in failure_. Callers
// then drop game_.
bool FlowHarness::Launch(uint32_t seed, bool withSound, bool intoLevel) {
    gl_ = std::make_unique<apptest::GlStack>();
    if (!gl_->Problem().empty()) {
        skip_ = "no offscreen GL: " + gl_->Problem();
        return false;
    }
    CSharedPtr<snd::Audio> audio;
    // With sound, the fake audio is kept as audio_ for SoundPlays and also handed to the game.
    // Without it, the game gets an empty pointer.
    if (withSound) {
        audio_ = new snd::FakeAudio();
        audio_->requireFiles = true; // a sample file that is not there does not load
        audio = CSharedPtr<snd::Audio>(audio_);
    }
    // The game seeds before it builds anything (the backdrops draw their dust
    // from the generator at Init), and again once the flow has started, so
    // that a game started after others in one process is the same game.
    Rand15::Global().Seed(seed);
    game_ = std::make_unique<CGame>(gl_->Renderer(), gl_->Window(), audio);
    // std::exchange hands the pending notice to this game and resets EarlierInstall, so a later
    // Restart does not pass the same notice again.
    game_->EarlierInstallNotice = std::exchange(EarlierInstall, {});
    // InitAndStartFlow runs only if PreInit succeeded. LastError supplies the text for whichever
    // of the two failed.
    if (!game_->PreInit() || !game_->InitAndStartFlow()) {
        failure_ = "the game does not start: " + game_->LastError();
        return false;
    }
    // The flows' frames take what wall time the machine gives them: a screen
    // whose pictures a flow holds on a busy pool waits while it holds them (a
    // minute at most), never opening without them on a slow run.
    game_->Device->Pictures().SetLateAfter(std::chrono::minutes(1));
    // The loop is made only after the flow has started, over the stack's window and this game.
    loop_ = std::make_unique<CMainLoop>(*gl_->Window(), *game_);
    // The loading's last step: frames (of no time here) until its pictures
    // are made and the flow starts.
    if (!apptest::WaitUntil([&] { return game_->GetInitResult() == 1; },
                            [&] { game_->Frame(0); })) {
        failure_ = "the loading's last step does not end";
        return false;
    }
    Rand15::Global().Seed(seed);
    if (intoLevel) {
        failure_ = EnterFirstLevel("Tester");
        if (!failure_.empty())
            return false;
    }
    return true;
}

// Returns an empty string on success, otherwise what was missing. When no new-player form shows
// within a second, a profile is taken to exist and only the main menu is awaited. The erase sends
// one backspace per character TypedName holds at that moment.
std::string FlowHarness::EnterMainMenu(const std::string& playerName) {
    CScreensManager& s = *game_->Screens;
    if (WaitForForm(s.Form(CScreensManager::kNewProfile), 1.0f)) {
        // The name field offers the default name: it goes, the new one comes.
        for (size_t i = s.TypedName().size(); i > 0; --i)
            Type("\b");
        Type(playerName);
        if (!ClickControl(s.Form(CScreensManager::kNewProfile), 195))
            return "no OK on the new-player form";
    }
    return WaitForForm(s.Form(CScreensManager::kMainMenu)) ? std::string() : "no main menu";
}

// Each step runs only after the one before it succeeded, and the first failure's text is returned.
// Control 1 on the main menu is Play, and the map's play-on is given three seconds.
std::string FlowHarness::EnterFirstLevel(const std::string& playerName) {
    CScreensManager& s = *game_->Screens;
    if (std::string failed = EnterMainMenu(playerName); !failed.empty())
        return failed;
    if (!ClickControl(s.Form(CScreensManager::kMainMenu), 1))
        return "no Play on the main menu";
    if (!PassStory())
        return "no story and map after Play";
    return PlayOnFromMap(3.0f) ? std::string() : "no level intro from the map";
}

// Waits up to six seconds for play to begin. A tip in state 1 is clicked away and the field's tip
// is closed too, so neither blocks the input. The level is set and the board is cleared of gems.
// The results form is then awaited, its control 30 clicked, and the shop awaited until its fade
// reaches 1. Returns false at the first step that times out.
bool FlowHarness::WinIntoShop(int32_t level) {
    CGame& g = *game_;
    CScreensManager& s = *g.Screens;
    if (!RunUntil([&] { return g.GameFlow().SubState() == kSubPlay; }, 6.0f))
        return false;
    if (g.GameTutorial().TipState() == 1)
        Click(0.0f, 0.0f);
    g.Field->CloseTutorialTip(0);
    g.GameFlow().SetLevel(level);
    CollectAllGems();
    return RunUntil(
               [&] {
                   return s.Form(CScreensManager::kStatistics)->Visible &&
                          s.Form(CScreensManager::kStatistics)->Active;
               },
               10.0f) &&
           ClickControl(s.Form(CScreensManager::kStatistics), 30) &&
           WaitForForm(s.Form(CScreensManager::kShop), 6.0f) &&
           RunUntil([&] { return g.Shop->FadeLevel() >= 1.0f; }, 2.0f);
}

// The board is captured into resumed_, which outlives the call, and then restored from it with
// gemsLeft and the field's current gem pool.
void FlowHarness::ResumeBoardWithGemsLeft(int32_t gemsLeft) {
    CPlayField& f = *game_->Field;
    f.CaptureBoard(resumed_);
    f.RestoreSavedBoard(resumed_, gemsLeft, f.GetGemPool());
}

// Clicks control 160 on the intro form once per story text, each click waiting for the form to
// show again. With no story texts, it goes straight to waiting for the map.
bool FlowHarness::PassStory(float seconds) {
    const CScreensManager& s = *game_->Screens;
    for (size_t page = 0; page < s.StoryTexts().size(); ++page)
        if (!ClickControl(s.Form(CScreensManager::kIntro), 160, seconds))
            return false;
    return WaitForForm(s.Form(CScreensManager::kMap), seconds);
}

// BackToMap first gets past results, shop and newspaper, if any show. Control 150 on the map then
// starts the level, and the intro mode must follow within a second.
bool FlowHarness::PlayOnFromMap(float seconds, int32_t buy) {
    return BackToMap(seconds, buy) &&
           ClickControl(game_->Screens->Form(CScreensManager::kMap), 150) &&
           RunUntil([&] { return game_->GameFlow().Mode() == kModeLevelIntro; }, 1.0f);
}

// Collects the handle returned by every SampleLoad whose path contains file as a substring. It
// then counts SamplePlay and SamplePlayEx calls whose first argument is one of those handles. A
// sound loaded twice is counted under both handles. Without sound, the count is 0.
int FlowHarness::SoundPlays(const std::string& file) const {
    if (!audio_)
        return 0;
    std::vector<int64_t> handles;
    for (const auto& c : audio_->CallsOf("SampleLoad"))
        if (c.path.find(file) != std::string::npos)
            handles.push_back(c.result);
    int n = 0;
    for (const char* call : {"SamplePlay", "SamplePlayEx"})
        for (const auto& c : audio_->CallsOf(call))
            if (!c.args.empty() &&
                std::find(handles.begin(), handles.end(), c.args[0]) != handles.end())
                ++n;
    return n;
}

void FlowHarness::ClickLostLifeCard() {
    // Clicks only when a lost level's card has been shown for over half a second of mode time. It
    // does nothing in any other state, so it can be called on every frame.
    if (game_->GameFlow().Mode() == kModeLevel && game_->GameFlow().SubState() == kSubLostLevel &&
        game_->GameScreens().CardShown() && game_->GameFlow().ModeTime() > 0.5f)
        Click(0.0f, 0.0f);
}

bool FlowHarness::BackToMap(float seconds, int32_t buy) {
    const CSharedPtr<CUxForm>& map = game_->Screens->Form(CScreensManager::kMap);
    const CSharedPtr<CUxForm>& results = game_->Screens->Form(CScreensManager::kStatistics);
    const CSharedPtr<CUxForm>& page = game_->Screens->Form(CScreensManager::kNewspaper);
    const CSharedPtr<CUxForm>& shop = game_->Screens->Form(CScreensManager::kShop);
    // Visible and active, but not necessarily faded in; WaitForForm additionally needs Alpha 1.
    const auto ready = [](const CSharedPtr<CUxForm>& f) { return f->Visible && f->Active; };
    // A quest level's results come first.
    const auto shown = [&] {
        // Runs once per frame of the wait, so a lost level's card is clicked away while the forms
        // are awaited.
        ClickLostLifeCard();
        return ready(map) || ready(results) || ready(page) || ready(shop);
    };
    if (!RunUntil(shown, seconds))
        return false;
    // The results form is passed with its control 30 only when it is what showed.
    if (ready(results) && !ClickControl(results, 30))
        return false;
    // Returns true at once when the shop is not what shows, so this step costs nothing when there
    // is no shop.
    if (!PassShop(seconds, buy))
        return false;
    // A new stage's map comes after the last stage's newspaper page.
    if (!RunUntil([&] { return ready(map) || ready(page); }, seconds))
        return false;
    if (ready(page) && !ClickControl(page, 159))
        return false;
    return WaitForForm(map, seconds);
}

// Passes the trophies screen (closing it, then waiting again) and the shop, in that order. It
// returns true when the map or newspaper is already up.
bool FlowHarness::PassShop(float seconds, int32_t buy) {
    const CSharedPtr<CUxForm>& map = game_->Screens->Form(CScreensManager::kMap);
    const CSharedPtr<CUxForm>& page = game_->Screens->Form(CScreensManager::kNewspaper);
    const CSharedPtr<CUxForm>& shop = game_->Screens->Form(CScreensManager::kShop);
    const CSharedPtr<CUxForm>& awards = game_->Screens->Form(CScreensManager::kTrophies);
    const auto ready = [](const CSharedPtr<CUxForm>& f) { return f->Visible && f->Active; };
    if (!RunUntil(
            [&] {
                return ready(map) || ready(page) || ready(awards) ||
                       (ready(shop) && shop->Alpha >= 1.0f);
            },
            seconds))
        return false;
    // A level's awards, when the harness leaves them to the player.
    if (ready(awards))
        return ClickControl(awards, kIdAwardsClose) && PassShop(seconds, buy);
    // A shop that is ready while the map or newspaper also is counts as already passed.
    if (!ready(shop) || ready(map) || ready(page))
        return true;
    if (buy >= 0) {
        const int32_t before = game_->GameShop().GoldenStars();
        // For buy = 2 the control is kShopBuy0 + 2. Stars must then drop by exactly one, for
        // example from 5 to 4; any other count is a failure.
        if (!ClickControl(shop, ctl::kShopBuy0 + buy) || game_->GameShop().GoldenStars() != before - 1)
            return false;
    }
    if (!ClickControl(shop, ctl::kShopDone))
        return false;
    // The shop's question, or a notice that leaving could not save the quest
    // (its OK alone): either is answered, as a player would.
    const CSharedPtr<CUxForm>& box = game_->Screens->Form(CScreensManager::kMsgBox);
    // No message box within a second means the shop closed without asking, which is success.
    if (!WaitForForm(box, 1.0f))
        return true;
    // Control 202 is answered when shown; otherwise the box is taken as the notice and its control
    // 200 (OK) is clicked.
    return ShownControl(box, 202).IsNull() ? ClickControl(box, 200) : ClickControl(box, 202);
}

// Both pointers must be valid. *notice is set early, but *offered only once any notice box was
// answered. From the start-quest form, control 211 continues. A shop or map in between is passed
// by PlayOnFromMap with its defaults before play is awaited.
bool FlowHarness::ContinueQuest(std::string* offered, bool* notice) {
    CScreensManager& s = *game_->Screens;
    if (!ClickControl(s.Form(CScreensManager::kMainMenu), 1))
        return false;
    *notice = WaitForForm(s.Form(CScreensManager::kMsgBox), 0.5f);
    if (*notice && !ClickControl(s.Form(CScreensManager::kMsgBox), 200))
        return false;
    *offered = CScreensManager::WindowText(s.StartQuestText());
    // A level continued starts once its pictures are made; a shop opens.
    return ClickControl(s.Form(CScreensManager::kStartQuest), 211) &&
           RunUntil([&] { return game_->GameFlow().Mode() != kModeMenu; }, 3.0f) &&
           (game_->GameFlow().Mode() == kModeLevelIntro || PlayOnFromMap()) &&
           RunUntil([&] { return game_->GameFlow().SubState() == kSubPlay; }, 6.0f);
}

// Escape opens the in-game menu, whose control 13 leaves to the menus within six seconds. A box
// that follows is answered with 200, and the high scores then closed with 250, before the main
// menu is awaited.
bool FlowHarness::SaveAndQuit() {
    CScreensManager& s = *game_->Screens;
    Key(os::Vk::Escape);
    if (!ClickControl(s.Form(CScreensManager::kGameMenu), 13) ||
        !RunUntil([&] { return game_->GameFlow().Mode() == kModeMenu; }, 6.0f))
        return false;
    if (WaitForForm(s.Form(CScreensManager::kMsgBox), 1.0f) &&
        !(ClickControl(s.Form(CScreensManager::kMsgBox), 200) &&
          ClickControl(s.Form(CScreensManager::kHighScores), 250)))
        return false;
    return WaitForForm(s.Form(CScreensManager::kMainMenu));
}

// Only the form's direct children are searched, in order, and the first visible match is returned.
// An empty form or no match gives an empty pointer.
CSharedPtr<CUxWindow> FlowHarness::ShownControl(const CSharedPtr<CUxForm>& form, int32_t id) {
    // Forms may hold several controls of one id of which one is shown.
    if (!form.IsNull())
        for (const CSharedPtr<CUxWindow>& control : form->Children)
            if (!control.IsNull() && control->Id == id && control->Visible)
                return control;
    return CSharedPtr<CUxWindow>();
}

// Position is the control's centre in virtual coordinates, as PixelsOf treats it. On failure *x
// and *y are left as they were.
bool FlowHarness::ControlCentre(const CSharedPtr<CUxForm>& form, int32_t id, float* x,
                                float* y) const {
    const CSharedPtr<CUxWindow> control = ShownControl(form, id);
    if (control.IsNull())
        return false;
    *x = control->Position.X;
    *y = control->Position.Y;
    return true;
}

// An empty form fails at once without running frames. Otherwise it waits until the form is
// visible, active and fully faded in.
bool FlowHarness::WaitForForm(const CSharedPtr<CUxForm>& form, float seconds) {
    return !form.IsNull() &&
           RunUntil([&] { return form->Visible && form->Active && form->Alpha >= 1.0f; }, seconds);
}

bool FlowHarness::ClickControl(const CSharedPtr<CUxForm>& form, int32_t id, float seconds) {
    // A form shows once its pictures are made, and its controls with it.
    if (!WaitForForm(form, seconds))
        return false;
    const CSharedPtr<CUxWindow> control = ShownControl(form, id);
    if (control.IsNull())
        return false;
    // While a message box shows, even fading out, it alone hears the pointer:
    // a player clicks what lies under it once it has gone.
    const CSharedPtr<CUxForm>& box = game_->Screens->Form(CScreensManager::kMsgBox);
    // Not needed when the form being clicked is the box itself.
    if (form != box && !box.IsNull() && !RunUntil([&] { return !box->Visible; }, seconds))
        return false;
    const float x = control->Position.X, y = control->Position.Y;
    // A control that draws but not at its centre is a test failure, reported with the client pixel
    // a click would hit.
    if (!DrawnAt(*control)) {
        float cx = 0.0f, cy = 0.0f;
        ToClient(x, y, &cx, &cy);
        ADD_FAILURE() << "control " << id << " is not drawn under its centre, client pixel (" << cx
                      << ", " << cy << ")";
        return false;
    }
    // The pointer arrives and a frame passes before the button goes down, and another frame
    // follows the release, as with a player's click.
    MoveTo(x, y);
    Frames(1);
    Click(x, y);
    Frames(1);
    return true;
}

// Gathers addresses of flags that are currently on: pictures' Shown and texts' Visible, for the
// window and all its descendants. Zeroing exactly these and writing them back hides just what the
// window draws. The pointers are valid while the window tree stands.
std::vector<int32_t*> FlowHarness::DrawFlagsOf(const CUxWindow& w) {
    std::vector<int32_t*> flags;
    for (const CSharedPtr<CSpriteQuad>& p : w.Pictures)
        if (!p.IsNull() && p->Shown)
            flags.push_back(&p->Shown);
    for (const CSharedPtr<CTextSprite>& t : w.Texts)
        if (!t.IsNull() && t->Visible)
            flags.push_back(&t->Visible);
    for (const CSharedPtr<CUxWindow>& c : w.Children)
        if (!c.IsNull())
            for (int32_t* f : DrawFlagsOf(*c))
                flags.push_back(f);
    return flags;
}

// Compares each visible direct child's text exactly. The raw pointers are valid while the form
// holds those children.
std::vector<CUxWindow*> FlowHarness::ShownWithText(const CUxForm& form,
                                                         const std::string& text) {
    std::vector<CUxWindow*> shown;
    for (const CSharedPtr<CUxWindow>& w : form.Children)
        if (w->Visible && CScreensManager::WindowText(w) == text)
            shown.push_back(w.Get());
    return shown;
}

// Drawn counts when the control has no shown flags, or when hiding them changes pixels in a box
// half its size around the centre. For a 200x40 control, that box is 100x20. It also counts when
// hiding them changes no pixel at all. The only failing case is a change somewhere but none near
// the centre.
bool FlowHarness::DrawnAt(CUxWindow& control) {
    const std::vector<int32_t*> flags = DrawFlagsOf(control);
    bool anywhere = false;
    // A link laid over pictures of other controls draws nothing of its own.
    // Near the centre: for a text, whose centre may fall between two letters,
    // within a quarter of the control's size.
    return flags.empty() ||
           SeenAt(flags, control.Position.X, control.Position.Y, control.Width / 2,
                  control.Height / 2, &anywhere) ||
           !anywhere;
}

// Gives an empty Picture when there is no frame probe or the read returned fewer than width times
// height pixels. The flags are written back after the read, so the game's own next frame is
// unchanged.
FlowHarness::Picture FlowHarness::Drawn(const std::vector<int32_t*>& hidden) {
    Picture p;
    gpu::FrameProbe* gl = gl_->Renderer()->Probe();
    if (gl == nullptr)
        return p;
    Window().GetDrawableSize(&p.width, &p.height);
    std::vector<int32_t> was;
    for (int32_t* flag : hidden) {
        was.push_back(*flag);
        *flag = 0;
    }
    gl_->Renderer()->RenderScene();
    // A picture first drawn there draws once its levels are made.
    if (AwaitPictures())
        gl_->Renderer()->RenderScene();
    gl->ReadPresented(static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), p.argb);
    for (size_t i = 0; i < hidden.size(); ++i)
        *hidden[i] = was[i];
    if (p.argb.size() < static_cast<size_t>(p.width) * static_cast<size_t>(p.height))
        p = Picture{};
    return p;
}

// Turns a virtual box, centre and size, into an inclusive box of drawable pixels. The
// client-to-drawable scale covers high-density windows. Example: client centre (400, 300), a box
// 40 client pixels wide, scale 2 gives px 800, rx 40 and columns 760 to 840. Edges are clamped
// into the drawable.
FlowHarness::PixelBox FlowHarness::PixelsOf(float x, float y, float w, float h) {
    int cw = 0, ch = 0, dw = 0, dh = 0;
    Window().GetClientSize(&cw, &ch);
    Window().GetDrawableSize(&dw, &dh);
    float cx = 0, cy = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ToClient(x, y, &cx, &cy);
    // Virtual y grows upwards and client y downwards, so the corner with the larger virtual y is
    // the top one in client space.
    ToClient(x - w / 2, y + h / 2, &x0, &y0);
    ToClient(x + w / 2, y - h / 2, &x1, &y1);
    const float sx = static_cast<float>(dw) / static_cast<float>(std::max(cw, 1));
    const float sy = static_cast<float>(dh) / static_cast<float>(std::max(ch, 1));
    const int px = static_cast<int>(cx * sx), py = static_cast<int>(cy * sy);
    const int rx = std::max(0, static_cast<int>(0.5f * (x1 - x0) * sx));
    const int ry = std::max(0, static_cast<int>(0.5f * (y1 - y0) * sy));
    return {std::max(px - rx, 0), std::max(py - ry, 0), std::min(px + rx, dw - 1),
            std::min(py + ry, dh - 1)};
}

// Averages red, green and blue over the inclusive box, ignoring alpha. An empty box leaves every
// channel at 0.
FlowHarness::Colour FlowHarness::MeanColour(const Picture& picture, float x, float y, float w,
                                            float h) {
    const PixelBox box = PixelsOf(x, y, w, h);
    Colour c;
    double n = 0;
    for (int row = box.row0; row <= box.row1; ++row)
        for (int col = box.col0; col <= box.col1; ++col, ++n) {
            const uint32_t argb = picture.At(col, row);
            c.r += (argb >> 16) & 0xFF;
            c.g += (argb >> 8) & 0xFF;
            c.b += argb & 0xFF;
        }
    if (n > 0)
        c = {c.r / n, c.g / n, c.b / n};
    return c;
}

// Renders the full scene and then only the forms layer, and counts the pixels of the box that
// differ. That is where something other than forms shows. The inset shrinks each side: a 300-wide
// box with inset 10 is measured 280 wide. Returns -1 when either picture is missing or their sizes
// differ.
int FlowHarness::DrawnOver(const CUxWindow& box, float inset) {
    CRenderer& r = *game_->Renderer;
    const Picture all = Drawn();
    // Every layer bit except the forms layer is set, so only forms draw. The mask is reset to 0
    // right after.
    r.SetSkippedLayers(~(1u << CRenderer::kLayerForms));
    const Picture forms = Drawn();
    r.SetSkippedLayers(0);
    if (all.argb.empty() || all.argb.size() != forms.argb.size())
        return -1;
    const PixelBox b = PixelsOf(box.Position.X, box.Position.Y, box.Width - 2.0f * inset,
                                box.Height - 2.0f * inset);
    int changed = 0;
    for (int row = b.row0; row <= b.row1; ++row)
        for (int col = b.col0; col <= b.col1; ++col)
            changed += all.At(col, row) != forms.At(col, row) ? 1 : 0;
    return changed;
}

// Compares the scene as drawn with the scene with flags zeroed. *anywhere tells whether hiding
// changed any pixel at all, and the result whether one changed inside the box. When either picture
// could not be read, both are false.
bool FlowHarness::SeenAt(const std::vector<int32_t*>& flags, float x, float y, float w, float h,
                         bool* anywhere) {
    if (anywhere != nullptr)
        *anywhere = false;
    const Picture shown = Drawn(), hidden = Drawn(flags);
    if (shown.argb.empty() || hidden.argb.empty())
        return false;
    if (anywhere != nullptr)
        *anywhere = shown.argb != hidden.argb;
    const PixelBox b = PixelsOf(x, y, w, h);
    for (int row = b.row0; row <= b.row1; ++row)
        for (int col = b.col0; col <= b.col1; ++col)
            if (shown.At(col, row) != hidden.At(col, row))
                return true;
    return false;
}

// Each frame: an intro card older than kCardRead is clicked away if ClickCards is set. Outside a
// long pass, held and new input is then delivered and pictures awaited. Awards and tips are closed
// if asked, and the game is updated by kDt. frame_ carries over between calls, so every
// kRenderEvery-th frame overall renders. EachFrame runs last.
void FlowHarness::Frames(int n) {
    // As long as the card stood before it waited, so the flows keep their pace.
    constexpr float kCardRead = 2.5f;
    for (int i = 0; i < n; ++i) {
        if (ClickCards && game_->GameFlow().Mode() == kModeLevelIntro &&
            game_->GameFlow().ModeTime() > kCardRead)
            Click(0.0f, 0.0f);
        // The main loop reads every waiting message before its next frame;
        // what a click asked for is waited for as any picture a frame asked
        // for, so that no frame's count hangs on how fast the pool made it.
        if (!LongPass) {
            EndLongPass();
            Pump();
            AwaitPictures();
        }
        // A level's awards hold the game until their screen is closed.
        if (CloseAwards && game_->GameTrophies().TrophiesFrom() == kTrophiesFromLevelEnd)
            game_->GameTrophies().CloseTrophies();
        if (CloseTips && (game_->GameTutorial().TipState() == kTipShown ||
                          game_->GameTutorial().TipState() == kTipPointing))
            game_->GameTutorial().CloseTip();
        game_->Update(kDt);
        if (++frame_ % kRenderEvery == 0)
            game_->Render();
        // Each frame counts as shown, drawn or not, as the game's are.
        if (!LongPass)
            loop_->Presented();
        AwaitPictures();
        if (EachFrame)
            EachFrame();
    }
}

// Lists the on-screen board message and the quest plaques with boxes as left, bottom, right, top,
// in virtual units with y up. A message counts only while its sprite is visible and its alpha
// above 0. Plaques are listed only while the quest form is visible and not fully faded out.
std::vector<FlowHarness::BoardMessage> FlowHarness::BoardMessagesShown() {
    std::vector<BoardMessage> seen;
    const CSharedPtr<CPopup>& p = game_->Field->GetPopups().Messages.OnScreen();
    if (!p.IsNull() && !p->Sprite.IsNull() && p->Sprite->Visible && p->Alpha > 0.0f) {
        const CTextSprite::Box ink = p->Sprite->LayoutBox();
        seen.push_back({p->Text, ink.Left, ink.Bottom, ink.Right, ink.Top});
    }
    const CScreensManager& s = *game_->Screens;
    if (s.Form(CScreensManager::kQuest)->Visible && s.Form(CScreensManager::kQuest)->Alpha > 0.0f)
        for (const CUxWindow* w : s.LevelPanelPlaques())
            if (w->Visible)
                seen.push_back({"card " + game_->GameScreens().CardTitle(),
                                w->Position.X - w->Width / 2.0f, w->Position.Y - w->Height / 2.0f,
                                w->Position.X + w->Width / 2.0f, w->Position.Y + w->Height / 2.0f});
    return seen;
}

// Exact, whole-text match against the game's message texts.
bool FlowHarness::HasMessage(const std::string& text) {
    const auto texts = game_->GameScreens().MessageTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each pair is compared once, and the later one is reported as over the earlier. Overlap is
// strict, so boxes (0,0,10,10) and (10,0,20,10), which only touch, are not over one another.
std::vector<std::string> FlowHarness::MessagesOverOneAnother() {
    const std::vector<BoardMessage> seen = BoardMessagesShown();
    std::vector<std::string> over;
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) {
            const BoardMessage &a = seen[i], &b = seen[j];
            if (a.l < b.r && b.l < a.r && a.b < b.t && b.b < a.t)
                over.push_back("\"" + b.what + "\" over \"" + a.what + "\"");
        }
    return over;
}

// Runs ceil(seconds / kDt) frames, checking done before each and once after the last. seconds = 3
// * kDt gives three frames and four checks, and 0 gives a single check with no frame.
bool FlowHarness::RunUntil(const std::function<bool()>& done, float seconds) {
    const auto frames = static_cast<int>(std::ceil(seconds / kDt));
    for (int i = 0; i < frames; ++i) {
        if (done())
            return true;
        Frames(1);
    }
    return done();
}

// Virtual coordinates have their origin at the centre with y up. x = -kVirtualWidth/2 maps to
// vp.x, and y = +kVirtualHeight/2 to vp.y, the top of the game viewport.
void FlowHarness::ToBackBuffer(float x, float y, float* bx, float* by) const {
    const gpu::Viewport& vp = gl_->Renderer()->GetGameViewport();
    *bx = static_cast<float>(vp.x) +
          (x / CRenderer::kVirtualWidth + 0.5f) * static_cast<float>(vp.width);
    *by = static_cast<float>(vp.y) +
          (0.5f - y / CRenderer::kVirtualHeight) * static_cast<float>(vp.height);
}

void FlowHarness::ToClient(float x, float y, float* cx, float* cy) const {
    float bx = 0.0f, by = 0.0f;
    ToBackBuffer(x, y, &bx, &by);
    gl_->Window()->BackBufferToClient(bx, by, cx, cy);
}

SDL_Event FlowHarness::Mouse(uint32_t type, float x, float y, uint8_t button) const {
    float cx = 0.0f, cy = 0.0f;
    ToClient(x, y, &cx, &cy);
    // floor rather than truncation, so a point just left of or above the client area stays outside
    // it.
    return MouseAt(type, static_cast<int32_t>(std::floor(cx)), static_cast<int32_t>(std::floor(cy)),
                   button);
}

// Any type other than motion is built as a button event, pressed only for a button-down, with a
// single click.
SDL_Event FlowHarness::MouseAt(uint32_t type, int32_t px, int32_t py, uint8_t button) const {
    const uint32_t window = SDL_GetWindowID(gl_->Window()->Sdl());
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = window;
        e.motion.x = px;
        e.motion.y = py;
    } else {
        e.button.windowID = window;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = px;
        e.button.y = py;
    }
    return e;
}

// Polls every millisecond while pictures are coming, for at most a minute per call. The return
// value tells whether it waited at all, which Drawn uses to decide whether to render again.
// Nothing is awaited while WaitForPictures is off or the game has no device.
bool FlowHarness::AwaitPictures() {
    bool waited = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (WaitForPictures && !game_->Device.IsNull() && game_->Device->Pictures().Coming() &&
           std::chrono::steady_clock::now() < giveUp) {
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waited;
}

// Drains every waiting window message into the loop, so pushed input is handled before the next
// update.
void FlowHarness::Pump() {
    os::Message m;
    while (gl_->Window()->PollMessage(&m))
        loop_->Dispatch(m);
}

// Re-queues the held events in their original order and counts one presented frame. With nothing
// held it returns before that count.
void FlowHarness::EndLongPass() {
    if (unread_.empty())
        return;
    for (SDL_Event& e : unread_)
        SDL_PushEvent(&e);
    unread_.clear();
    loop_->Presented();
}

// During a long pass, events are only held. Otherwise, events held earlier go first so the order
// is kept, and the new ones are queued and dispatched at once.
void FlowHarness::Push(std::initializer_list<SDL_Event> events) {
    if (LongPass) {
        unread_.insert(unread_.end(), events);
        return;
    }
    EndLongPass();
    for (SDL_Event e : events)
        SDL_PushEvent(&e);
    Pump();
}

void FlowHarness::MoveTo(float x, float y) {
    Push({Mouse(SDL_MOUSEMOTION, x, y)});
}

void FlowHarness::Press(float x, float y) {
    Push({Mouse(SDL_MOUSEMOTION, x, y), Mouse(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT)});
}

void FlowHarness::Release(float x, float y) {
    Push({Mouse(SDL_MOUSEMOTION, x, y), Mouse(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT)});
}

// Press and Release push and pump separately, with no frame between, so down and up are both
// handled before the next update.
void FlowHarness::Click(float x, float y) {
    Press(x, y);
    Release(x, y);
}

// Client pixels are used as given, with no mapping from virtual coordinates. All three events are
// queued together.
void FlowHarness::ClickAtClient(int32_t cx, int32_t cy) {
    Push({MouseAt(SDL_MOUSEMOTION, cx, cy), MouseAt(SDL_MOUSEBUTTONDOWN, cx, cy, SDL_BUTTON_LEFT),
          MouseAt(SDL_MOUSEBUTTONUP, cx, cy, SDL_BUTTON_LEFT)});
}

// The events are built on the calling thread, where the window is read. The new thread only sleeps
// and adds them to SDL's queue in one call. The caller owns the returned thread and must join or
// detach it.
std::thread FlowHarness::ClickLater(float x, float y, int ms) const {
    const std::vector<SDL_Event> click{Mouse(SDL_MOUSEMOTION, x, y),
                                       Mouse(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT),
                                       Mouse(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT)};
    return std::thread([click, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // In one go, as a player's click reaches the queue whole.
        std::vector<SDL_Event> events = click;
        SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0);
    });
}

void FlowHarness::RightClick(float x, float y) {
    Push({Mouse(SDL_MOUSEMOTION, x, y), Mouse(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_RIGHT),
          Mouse(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_RIGHT)});
}

namespace {

// The key a virtual-key code stands for (letters, digits and the editing
// keys share their codes with ASCII).
SDL_Keycode KeyOf(uint32_t vk) {
    static const std::pair<uint32_t, SDL_Keycode> kKeys[] = {
        {os::Vk::Left, SDLK_LEFT}, {os::Vk::Up, SDLK_UP},   {os::Vk::Right, SDLK_RIGHT},
        {os::Vk::Down, SDLK_DOWN}, {os::Vk::F5, SDLK_F5},   {os::Vk::Delete, SDLK_DELETE},
        {os::Vk::Home, SDLK_HOME}, {os::Vk::End, SDLK_END}, {os::Vk::Pause, SDLK_PAUSE}};
    for (const auto& [code, key] : kKeys)
        if (code == vk)
            return key;
    return vk >= 'A' && vk <= 'Z' ? static_cast<SDL_Keycode>(vk - 'A' + 'a')
                                  : static_cast<SDL_Keycode>(vk);
}

SDL_Event KeyEvent(uint32_t type, SDL_Keycode key, uint32_t window) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

} // namespace

// Down then up for the same key, queued and dispatched together.
void FlowHarness::Key(uint32_t vk) {
    const uint32_t window = SDL_GetWindowID(gl_->Window()->Sdl());
    Push({KeyEvent(SDL_KEYDOWN, KeyOf(vk), window), KeyEvent(SDL_KEYUP, KeyOf(vk), window)});
}

// Backspace and return go as keys only. Any other byte gives a key-down, a text event and a
// key-up. For "é" (bytes 0xC3 0xA9), the second byte matches the continuation pattern 10xxxxxx, so
// both go in one text event. Zero-initialising the event leaves the text terminated.
void FlowHarness::Type(const std::string& text) {
    const uint32_t window = SDL_GetWindowID(gl_->Window()->Sdl());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\b' || c == '\r') {
            Key(c == '\b' ? os::Vk::Back : os::Vk::Return);
            continue;
        }
        // A printable key gives its key, then its text: a letter beyond ASCII
        // all its UTF-8 bytes at once.
        const auto key = static_cast<SDL_Keycode>(std::tolower(static_cast<unsigned char>(c)));
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = window;
        size_t n = 0;
        typed.text.text[n++] = c;
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
            typed.text.text[n++] = text[++i];
        Push({KeyEvent(SDL_KEYDOWN, key, window), typed, KeyEvent(SDL_KEYUP, key, window)});
    }
}

// Converts ARGB to RGB, dropping alpha, and writes a three-channel PNG. Returns false when no
// picture could be read.
bool FlowHarness::SavePicture(const std::string& path) {
    const Picture p = Drawn();
    const size_t n = p.argb.size();
    if (n == 0)
        return false;
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < n; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(p.argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(p.argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(p.argb[i]);
    }
    return tk::WritePng(path, {rgb.data(), p.width, p.height, 3});
}

// Sent as a queued window-close event through Push, so a long pass holds it like any other input.
void FlowHarness::CloseWindow() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(gl_->Window()->Sdl());
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push({e});
}

// The share of the back buffer redrawn per frame while nothing is touched. GLORVANE_DAMAGE set to
// "0" returns 0 without stepping the game. Frames is bypassed here: no input, tips, cards or
// EachFrame. Example: a 1920x1080 buffer over 60 frames gives 124,416,000 in the divisor, so
// 6,220,800 damaged pixels returns 0.05.
double FlowHarness::StandingRedraw() {
    CGame& g = Game();
    gpu::FrameProbe& probe = *g.Renderer->Probe();
    const char* damage = std::getenv("GLORVANE_DAMAGE");
    if (damage && std::strcmp(damage, "0") == 0)
        return 0;
    constexpr int kFrames = 60;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            g.Update(1.0f / kFrames);
            g.Render();
        }
    };
    // What the last click started settles first, and the frames that changed
    // everywhere (the flow draws only now and then) are over.
    for (int i = 0; i < 90; ++i)
        g.Update(1.0f / 30);
    frames(kFrames / 2 + 10);
    // Only the growth over the next 60 rendered frames counts.
    const uint64_t before = probe.DamagedPixels();
    frames(kFrames);
    return static_cast<double>(probe.DamagedPixels() - before) /
           (kFrames * static_cast<double>(probe.BackBufferWidth()) * probe.BackBufferHeight());
}

} // namespace flowtest
