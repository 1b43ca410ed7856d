#pragma once
// What the game benchmarks share: the assembled game folder, the program
// entry's objects without its guard and loop, and whole-process figures (the
// software rasteriser does most of its work on its own threads, so the calling
// thread's CPU time says little).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Game.h"
#include "app/GameChallenges.h"
#include "app/GameMenus.h"
#include "app/GameShop.h"
#include "app/GameStory.h"
#include "app/GameTutorial.h"
#include "backgrounds/BackgroundsManager.h"
#include "engine/ObjectLog.h"
#include "engine/RenderDevice.h"
#include "engine/Renderer.h"
#include "engine/VideoSettings.h"
#include "platform/Rand15.h"
#include "platform/gpu/FrameProbe.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/GameFolders.h"
#include "platform/os/Window.h"
#include "playfield/CapSlot.h"
#include "playfield/PlayField.h"
#include "screens/ScreensManager.h"
#include "ui/UxForm.h"

namespace bench {

// $GLORVANE_GAME_DIR, else "build/game" or the working directory when it holds
// the data; empty when none does.
inline std::string FindGameDir() {
    namespace fs = std::filesystem;
    auto usable = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p / "Data" / "TextID.dat", ec) && fs::exists(p / "Data" / "Fonts", ec);
    };
    if (const char* env = std::getenv("GLORVANE_GAME_DIR"))
        if (usable(env))
            return fs::absolute(env).string();
    for (const char* candidate : {"build/game", "game", "."})
        if (usable(candidate))
            return fs::absolute(candidate).string();
    return std::string();
}

// CPU seconds of every thread of the process.
inline double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Resident set size of the process in bytes (0 when unknown).
inline uint64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    return 0;
}

// The game folder copied into `to` without what a player's runs leave in it
// (profiles, options, score tables, the log), so that a benchmark plays as a
// new player and never reads or writes the player's files.
inline bool CopyWithoutPlayerFiles(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    static const char* const kPlayerFiles[] = {"Players", "Objects.log", "Data/Config/Options.ini",
                                               "Data/GameData"};
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(from);
        bool skip = false;
        for (const char* p : kPlayerFiles)
            skip = skip || rel == fs::path(p);
        if (skip) {
            it.disable_recursion_pending();
        } else if (it->is_directory(ec)) {
            fs::create_directories(to / rel, ec);
        } else {
            fs::copy_file(it->path(), to / rel, ec);
        }
    }
    if (ec)
        return false;
    // The game writes its score tables there.
    return fs::create_directories(to / "Data" / "GameData", ec) || !ec;
}

// The program entry's objects without its guard and loop; runs inside a
// private copy of the game folder (removed again) with the log sent nowhere.
class GameRun {
public:
    static constexpr int kWidth = 1024, kHeight = 768;

    explicit GameRun(const std::string& dir) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        saved_ = std::filesystem::current_path();
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "gv_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = "cannot create a folder for the game's copy";
            return;
        }
        copy_ = pattern;
        if (!CopyWithoutPlayerFiles(dir, copy_)) {
            error = "cannot copy the game folder " + dir;
            return;
        }
        std::filesystem::current_path(copy_);
        // The copy is both folders: nothing reaches the player's own.
        os::SetGameFolders(copy_, copy_);
        SetObjectLogPath("/dev/null");
    }
    ~GameRun() {
        game_.reset();
        renderer_ = CSharedPtr<CRenderer>();
        if (api_)
            api_->Release();
        window_.reset();
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
        os::SetGameFolders("", "");
        if (!copy_.empty())
            std::filesystem::remove_all(copy_, ec);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Everything up to a started flow at 1024x768 (the window made at its final
    // size, as the program entry makes it); false with `error` on failure.
    bool Start() {
        if (!error.empty())
            return false;
        window_.reset(os::Window::Create("bench", kWidth, kHeight, &error, true));
        if (!window_)
            return false;
        api_ = gpu::CreateApi(window_.get());
        if (!api_) {
            error = "no GL back end";
            return false;
        }
        renderer_ = CSharedPtr<CRenderer>(new CRenderer());
        renderer_->OnLoadingScreen = OnLoadingScreen;
        VideoSettingsBlock block;
        block.width = kWidth;
        block.height = kHeight;
        if (gpu::Failed(renderer_->CreateDevice(block, api_, window_.get(), gpu::Fmt::D16))) {
            error = "no device";
            return false;
        }
        game_ = std::make_unique<CGame>(renderer_, window_.get(), CSharedPtr<snd::Audio>());
        if (!game_->PreInit() || !game_->InitAndStartFlow()) {
            error = game_->LastError();
            return false;
        }
        // The loading's last step runs frame by frame, as the main loop runs
        // it (frames padded to 16 ms), each frame drawing the same loading
        // screen: it is timed as one step, to its end. It copies its pictures
        // into the device a share a frame, and under valgrind a GL frame takes
        // seconds: the bound is for a loading that never ends, not a slow one.
        renderer_->OnLoadingScreen = nullptr;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (game_->GetInitResult() < 0 && std::chrono::steady_clock::now() < giveUp) {
            const auto frameEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(16);
            game_->Frame(16);
            std::this_thread::sleep_until(frameEnd);
        }
        if (game_->GetInitResult() != 1) {
            error = "the loading's last step did not end";
            return false;
        }
        return true;
    }

    // Once started, the draw states made ready (the game not stepped), as a
    // start's first seconds make them behind the menus: the frames measured
    // after compile none, nor does a context aside beside them. False when
    // they never are.
    bool DrawStatesReady() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!game_->Device->GetDevice()->MakeDrawStatesReady(8.0)) {
            if (std::chrono::steady_clock::now() >= giveUp) {
                error = "the draw states were never made ready";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    CGame& Game() { return *game_; }
    CRenderer& Renderer() { return *renderer_; }
    os::Window& Window() { return *window_; }
    // Draws and presents the frame, then waits for the rasteriser, so that
    // the frame's cost is all spent by the time this returns.
    int32_t Draw() {
        const int32_t r = game_->Render();
        if (gpu::FrameProbe* d = renderer_->Probe())
            d->Finish();
        return r;
    }
    std::string error;
    // Given to the renderer before the game loads (CRenderer::OnLoadingScreen).
    std::function<void()> OnLoadingScreen;

private:
    std::filesystem::path saved_;
    std::filesystem::path copy_;
    std::unique_ptr<os::Window> window_;
    gpu::Api* api_ = nullptr;
    CSharedPtr<CRenderer> renderer_;
    std::unique_ptr<CGame> game_;
};

// The bench's folder has no player: the new-player dialog the game opens with
// is put away at once, through the screens' own change. Hidden by hand, a dialog
// still coming (its change waiting for its pictures) would show once they came,
// over every frame the bench times.
inline void PutAway(CGame& g, std::initializer_list<EScreen> screens) {
    constexpr float kAtOnce = 1e6f;
    CScreenChange change;
    for (EScreen s : screens)
        change.Close(s, kAtOnce);
    g.Screens->Change(std::move(change));
}

// The new-player dialog and the menu behind it put away, so that the level is
// seen as a player sees it, and the level starts.
inline void StartLevelFromMenus(CGame& g, int level) {
    PutAway(g, {EScreen::kNewPlayer, EScreen::kMainMenu});
    g.GameFlow().SetLevel(level);
    g.GameFlow().StartLevel();
}

inline bool InLevel(const CGame& g) {
    return g.GameFlow().Mode() == kModeLevelIntro || g.GameFlow().Mode() == kModeLevel;
}

// A running game held on one screen as a player of a new quest sees it (the
// bench's copy of the folder has no player, so no tutorial tip opens): level 1 (the first stage's
// first level, entered from the quest map) or level 6 in play with nothing
// moving but the animations, level 6 with a swap made whenever the board
// rests (cascades and their effects), a bonus level, the main menu, the quest
// map after the story, or the shop after level 1. The clocks never run out; a
// screen that ends anyway starts over.
class SceneRun {
public:
    enum Scene : int { kLevel1, kLevel6, kCascade, kBonus, kMainMenu, kMap, kShop };
    static constexpr Scene kScenes[] = {kLevel1, kLevel6, kCascade, kBonus, kMainMenu, kMap, kShop};
    static const char* Name(Scene scene) {
        static const char* const kNames[] = {"level1",   "level6", "cascade", "bonus",
                                             "mainmenu", "map",    "shop"};
        return kNames[scene];
    }
    static constexpr float kStep = 1.0f / 60.0f;

    bool Open(Scene scene, std::string* why) {
        scene_ = scene;
        const std::string dir = FindGameDir();
        if (dir.empty()) {
            *why = "no game folder (set GLORVANE_GAME_DIR)";
            return false;
        }
        run_ = std::make_unique<GameRun>(dir);
        if (!run_->Start() || !run_->DrawStatesReady()) {
            *why = run_->error;
            return false;
        }
        // The main menu's backdrop, on show since the start, would stay
        // until the scene's own came, moving and drawing from the game's one
        // random sequence: a change to how it draws would give two builds'
        // scenes other boards and particles to compare.
        if (scene != kMainMenu)
            run_->Game().Backgrounds->SetBackground(CBackgroundsManager::kNone);
        Rand15::Global().Seed(kSeed);
        if (!Begin()) {
            *why = std::string("the screen did not start: ") + Name(scene);
            return false;
        }
        if (run_->Game().GameTutorial().TipState() != kTipNone) {
            *why = "a tutorial tip is open";
            return false;
        }
        // A dialog over the scene (the new-player form a hand-hidden change
        // brought back, say) would be timed with it.
        for (EScreen dialog : {EScreen::kNewPlayer, EScreen::kPlayers, EScreen::kMessageBox,
                               EScreen::kStartQuest})
            if (run_->Game().Screens->IsOpen(dialog)) {
                *why = "a dialog stands over the scene";
                return false;
            }
        return true;
    }

    // One frame step of 1/60 s, not drawn. The pictures on their way are
    // waited for first (made on the pool's threads, however few): every run
    // takes them in the same frames, and a count of one run's frames is the
    // next run's.
    void Step() {
        CGame& g = run_->Game();
        WaitForPictures();
        g.GameFlow().SetTimeLeft(g.GameFlow().TimeLimit());
        g.GameChallenges().SetBonusTime(g.GameChallenges().BonusTimeLimit());
        CPlayField& f = *g.Field;
        if (scene_ == kCascade && f.IsIdle(true) && f.GetInputOpen() && !f.GetLevelOver()) {
            f.BuildMatchMatrix();
            moves_.clear();
            if (f.GetMatchFinder().ListMoves(moves_, 3, 0) > 0) {
                const CMatchMove& m =
                    moves_[static_cast<size_t>(Rand15::Global().Next()) % moves_.size()];
                f.SwapCaps(m.Column1, m.Row1, m.Column2, m.Row2, 0);
                ++swaps;
            }
        }
        g.Update(kStep);
        if (!OnScreen()) {
            ++restarts;
            Begin();
        }
    }
    void WaitForPictures() {
        CPictureMaker& pictures = run_->Game().Device->Pictures();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (pictures.Coming() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A whole frame drawn (GameRun::Draw).
    int32_t Draw() { return run_->Draw(); }
    // What the scene staged for the screens after it taken now, outside any
    // frame: the frames take it a few milliseconds a frame, and the timed
    // frames would time those uploads as the scene's own.
    void TakeStagedPictures() {
        WaitForPictures();
        run_->Game().Device->Pictures().MakeStaged(1e9);
    }

    CGame& Game() { return run_->Game(); }
    CRenderer& Renderer() { return run_->Renderer(); }
    gpu::FrameProbe* Device() { return Renderer().Probe(); }

    int swaps = 0;
    int restarts = 0;

private:
    static constexpr uint32_t kSeed = 6;
    static constexpr int kMaxStartSteps = 2000;
    static constexpr int kMenuSteps = 120;   // past every fade
    static constexpr float kCardRead = 2.5f; // as long as the card stood before it waited
    static constexpr int32_t kIdMapPlay = 150;

    bool OnScreen() const {
        const CGame& g = run_->Game();
        switch (scene_) {
        case kMainMenu:
            return g.GameFlow().Mode() == kModeMenu &&
                   g.Screens->Form(CScreensManager::kMainMenu)->Visible;
        case kMap:
            return g.GameFlow().Mode() == kModeMenu &&
                   g.Screens->Form(CScreensManager::kMap)->Visible;
        case kShop:
            return g.GameFlow().Mode() == kModeLevel && g.GameFlow().SubState() == kSubShop;
        default:
            return g.GameFlow().Mode() == kModeLevel &&
                   g.GameFlow().SubState() == (scene_ == kBonus ? kSubBonus : kSubPlay);
        }
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            run_->Game().Update(kStep);
    }

    // Steps n frames, and on while `shown` is not: a screen's pictures are made
    // on the pool's workers in their own time, which no count of steps waits for.
    // When it had to wait, it steps n frames more, past the fades that then began.
    // (With the pool held to this thread, as counted runs hold it, nothing waits
    // and every build steps the same frames.)
    template <class Shown>
    bool StepsUntil(int n, Shown shown) {
        Steps(n);
        if (shown())
            return true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!shown() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Steps(1);
        }
        Steps(n);
        return shown();
    }

    bool Begin() {
        CGame& g = run_->Game();
        // The main menu's fade-out under the new-player dialog is turned
        // round by ShowMainMenu.
        if (scene_ == kMainMenu)
            PutAway(g, {EScreen::kNewPlayer});
        else
            PutAway(g, {EScreen::kNewPlayer, EScreen::kMainMenu});
        switch (scene_) {
        case kMainMenu:
            g.GameMenus().ShowMainMenu();
            break;
        case kMap:
        case kLevel1:
            // The story read, then the map, whose Play leads into level 1.
            g.GameMenus().BeginNewQuest(0);
            g.GameStory().EndStory();
            if (scene_ == kLevel1) {
                const CUxForm& map = *g.Screens->Form(EScreen::kMap);
                StepsUntil(kMenuSteps, [&map] { return map.Visible && map.Active; });
                g.GameMenus().OnMenuClick(kIdMapPlay);
            }
            break;
        case kShop: {
            CScreenChange change;
            g.GameFlow().StartNewQuest();
            g.GameFlow().ShowStageBackdrop(change, 1);
            g.GameShop().OpenShop(1, std::move(change));
            break;
        }
        default: {
            CScreenChange change;
            g.GameFlow().StartNewQuest();
            g.GameFlow().ShowStageBackdrop(change, 1);
            g.GameFlow().SetLevel(6);
            g.GameFlow().StartLevel(std::move(change));
            break;
        }
        }
        if (scene_ == kMainMenu || scene_ == kMap || scene_ == kShop)
            return StepsUntil(kMenuSteps, [this] { return OnScreen(); });
        // Each step gives the workers a moment for the level's pictures.
        for (int i = 0; i < kMaxStartSteps &&
                        !(g.GameFlow().Mode() == kModeLevel && g.GameFlow().SubState() == kSubPlay);
             ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The level's card waits for a click, given once it has been read.
            if (g.GameFlow().Mode() == kModeLevelIntro && g.GameFlow().ModeTime() > kCardRead) {
                g.OnLButtonDown(0, 0);
                g.OnLButtonUp(0, 0);
            }
            g.Update(kStep);
        }
        if (scene_ == kBonus) {
            g.GameChallenges().StartBonusLevel(1, 1); // the first of the schedule: the Accuracy challenge
            Steps(30);
            g.GameChallenges().BeginBonusRounds();
        }
        return OnScreen();
    }

    Scene scene_ = kLevel1;
    std::unique_ptr<GameRun> run_;
    std::vector<CMatchMove> moves_;
};

} // namespace bench
