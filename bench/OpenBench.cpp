// The frames in which each screen first opens, as a new player walks through
// them one after the other in one game: the main menu (the new-player form put
// away), Options, High Scores, How to Play, Trophies, then a new quest's story,
// map, level 1's card and play, the won level's results, the shop, the map
// again and a bonus level (its rules, then its play). A screen's pictures may
// be made only when it first opens; a player must not feel it in any frame.
//
// Each screen is opened through the game's own operations and then stepped and
// drawn at 1/60 s until it stands fully shown and for 1.5 s of game time
// after, each frame padded to 16 ms as the game's own loop pads it (the worker
// pool decodes in wall time). A button is clicked as a player's pointer clicks
// it: having rested on it for a quarter of a second first (those frames count
// as the step's). A frame's wall time runs from before its Update to after the back
// end's Finish; the opening call's wall time is added to the first frame.
// BM_FirstOpen reports the worst frame of each screen as worst_ms_<screen> and
// of them all as worst_ms, the main thread's CPU time in the frame that cost
// it most as worst_cpu_ms_<screen> and worst_cpu_ms, and the process's
// resident memory at the main menu and after the walk as MB_resident_menu
// and MB_resident_tour, on the back end GLORVANE_RENDERER asks for (the label
// names it). One walk per run: repeat it (--benchmark_repetitions), the
// machine's load makes single walks wander; scripts/measure-openings takes
// each frame's least time over the walks from the frame log. Needs the
// assembled game folder: $GLORVANE_GAME_DIR, else "build/game" or the working
// directory when it holds the data.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchGame.h"
#include "app/GameTutorial.h"
#include "playerdata/QuestState.h"
#include "screens/ControlIds.h"
#include "screens/ShopScreen.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kShownFrames = 90;      // 1.5 s once the screen stands
constexpr int kMaxFrames = 60 * 20;   // a screen that never comes fails the run
constexpr float kUntilClicked = 0.5f; // past the card's and the rules' guard
constexpr int kRestFrames = 15;       // the pointer on the button before the click
constexpr auto kFramePeriod = std::chrono::milliseconds(16); // the main loop's least frame

bool Ready(const CSharedPtr<CUxForm>& f) {
    return f->Visible && f->Active && f->Alpha >= 1.0f;
}

// The window pixel under the centre of the form's shown control `id`.
bool ControlPixel(const CSharedPtr<CUxForm>& form, int32_t id, int32_t* px, int32_t* py) {
    using bench::GameRun;
    constexpr float kPixels = GameRun::kHeight / CRenderer::kVirtualHeight;
    for (const CSharedPtr<CUxWindow>& c : form->Children)
        if (!c.IsNull() && c->Id == id && c->Visible) {
            *px = static_cast<int32_t>(GameRun::kWidth / 2 + c->Position.X * kPixels);
            *py = static_cast<int32_t>(GameRun::kHeight / 2 - c->Position.Y * kPixels);
            return true;
        }
    return false;
}

// Help, High Scores and the message box are the screens' own: their buttons
// are clicked where they stand, as the pointer would.
void Press(CGame& g, const CSharedPtr<CUxForm>& form, int32_t id) {
    int32_t px = 0, py = 0;
    if (ControlPixel(form, id, &px, &py)) {
        g.OnLButtonDown(px, py);
        g.OnLButtonUp(px, py);
    }
}

// The pointer moved onto the control, as the window reports it to the frames.
void PointAt(bench::GameRun& run, const CSharedPtr<CUxForm>& form, int32_t id) {
    int32_t px = 0, py = 0;
    if (!ControlPixel(form, id, &px, &py))
        return;
    float cx = 0.0f, cy = 0.0f;
    run.Window().BackBufferToClient(static_cast<float>(px), static_cast<float>(py), &cx, &cy);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(run.Window().Sdl());
    e.motion.x = static_cast<int32_t>(cx);
    e.motion.y = static_cast<int32_t>(cy);
    SDL_PushEvent(&e);
    for (os::Message m; run.Window().PollMessage(&m);) {
    }
}

// A click anywhere: the level's card and a bonus level's rules wait for one.
void ClickAway(CGame& g) {
    g.OnLButtonDown(0, 0);
    g.OnLButtonUp(0, 0);
}

bool InPlay(const CGame& g, int32_t sub) {
    return g.GameFlow().Mode() == kModeLevel && g.GameFlow().SubState() == sub;
}

// One step of the walk: what opens the screen and when it stands. Steps that
// only lead back or on (to a screen seen before) are not reported.
struct Step {
    const char* name;
    bool firstOpen;
    std::function<void(CGame&)> open;
    std::function<bool(const CGame&)> shown;
    // The button the pointer rests on before `open`, if any (kFormCount: none).
    CScreensManager::FormNumber form = CScreensManager::kFormCount;
    int32_t button = 0;
};

std::vector<Step> Walk() {
    auto menu = [](int32_t id) { return [id](CGame& g) { g.GameMenus().OnMenuClick(id); }; };
    auto form = [](CScreensManager::FormNumber f) {
        return [f](const CGame& g) { return Ready(g.Screens->Form(f)); };
    };
    auto press = [](CScreensManager::FormNumber f, int32_t id) {
        return [f, id](CGame& g) { Press(g, g.Screens->Form(f), id); };
    };
    const auto mainMenu = form(CScreensManager::kMainMenu);
    // The level's card once it can be clicked away.
    const auto card = [](const CGame& g) {
        return g.GameFlow().Mode() == kModeLevelIntro && g.GameFlow().ModeTime() > kUntilClicked;
    };
    const auto play = [](const CGame& g) { return InPlay(g, kSubPlay); };
    return {
        {"mainmenu", true,
         [](CGame& g) {
             // The menu's fade-out under it is turned round.
             bench::PutAway(g, {EScreen::kNewPlayer});
             g.GameMenus().ShowMainMenu();
         },
         mainMenu},
        {"options", true, menu(ctl::kMainMenuOptions), form(CScreensManager::kOptions),
         CScreensManager::kMainMenu, ctl::kMainMenuOptions},
        {"options' OK", false, menu(ctl::kOptionsOk), mainMenu},
        {"highscores", true, press(CScreensManager::kMainMenu, ctl::kMainMenuHighScores),
         form(CScreensManager::kHighScores), CScreensManager::kMainMenu, ctl::kMainMenuHighScores},
        {"high scores' Back", false, press(CScreensManager::kHighScores, ctl::kHighScoresBack),
         mainMenu},
        {"help", true, press(CScreensManager::kMainMenu, ctl::kMainMenuHelp),
         form(CScreensManager::kHelp), CScreensManager::kMainMenu, ctl::kMainMenuHelp},
        {"help's Back", false, press(CScreensManager::kHelp, ctl::kHelpBack), mainMenu},
        {"trophies", true, menu(ctl::kMainMenuTrophies), form(CScreensManager::kTrophies),
         CScreensManager::kMainMenu, ctl::kMainMenuTrophies},
        {"trophies' Close", false, menu(ctl::kTrophiesClose), mainMenu},
        {"story", true, menu(ctl::kMainMenuPlay), form(CScreensManager::kIntro),
         CScreensManager::kMainMenu, ctl::kMainMenuPlay},
        {"map", true, menu(ctl::kIntroSkip), form(CScreensManager::kMap), CScreensManager::kIntro,
         ctl::kIntroSkip},
        {"card", true, menu(ctl::kMapPlay), card, CScreensManager::kMap, ctl::kMapPlay},
        {"level1", true, ClickAway, play},
        // Won at once as a resumed save with no gem left is: the board taken
        // up again from its own capture.
        {"results", true,
         [](CGame& g) {
             // A tip the first level put up waits for its OK and holds the
             // play: it is read first, as the flows read it.
             g.Field->CloseTutorialTip(0);
             g.GameTutorial().DropTip();
             static CQuestState board;
             g.Field->CaptureBoard(board);
             g.Field->RestoreSavedBoard(board, 0, g.Field->GetGemPool());
         },
         form(CScreensManager::kStatistics)},
        // Level 1 wins a new player an award, shown before the shop.
        {"the level's awards", false, menu(ctl::kStatisticsContinue),
         form(CScreensManager::kTrophies)},
        {"shop", true, menu(ctl::kTrophiesClose),
         [](const CGame& g) {
             return Ready(g.Screens->Form(CScreensManager::kShop)) && g.Shop->FadeLevel() >= 1.0f;
         },
         CScreensManager::kTrophies, ctl::kTrophiesClose},
        // The star won is left unspent: the shop asks first.
        {"the shop's question", false, menu(ctl::kShopDone), form(CScreensManager::kMsgBox)},
        {"map_again", true, press(CScreensManager::kMsgBox, ctl::kMsgBoxYes),
         form(CScreensManager::kMap), CScreensManager::kMsgBox, ctl::kMsgBoxYes},
        // The first bonus level started from level 2's play, as a fifth
        // level's win starts it.
        {"level 2's card", false, menu(ctl::kMapPlay), card},
        {"level 2", false, ClickAway, play},
        {"bonus", true, [](CGame& g) { g.GameChallenges().StartBonusLevel(1, 1); },
         [](const CGame& g) {
             return InPlay(g, kSubBonus) && g.GameFlow().ModeTime() > kUntilClicked;
         }},
        {"bonus_play", true, ClickAway,
         [](const CGame& g) { return InPlay(g, kSubBonus) && !g.GameChallenges().BonusIntro(); }},
    };
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU time of this thread in ms: what a frame cost the main thread itself,
// which a busy machine's other work stretches far less than the wall time.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// A step's worst frame: its wall time and its main thread's CPU time.
struct Worst {
    double wall = 0.0, cpu = 0.0;
};

// Where each frame's wall time is written, a line each, when
// GLORVANE_OPEN_FRAMES names a file (appended to: one walk after another).
FILE* FrameLog() {
    static FILE* log = [] {
        const char* path = std::getenv("GLORVANE_OPEN_FRAMES");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return log;
}

// The step's worst frames in ms; a negative wall time when its screen never stood. Each
// frame of a first opening is named "<step> <frame>" ("<step> rest <frame>"
// while the pointer rests), the opening call's with the first frame; the
// frame log holds "<walk> <name> <ms> <start>" (the start in seconds of the
// monotonic clock, to find the frame in a `perf sched` record), and under
// callgrind each is dumped apart under its name: scripts/measure-openings
// reads both.
Worst RunStep(bench::GameRun& run, const Step& step, int walk) {
    CGame& g = run.Game();
    Worst worst;
    int counted = 0;
    const char* phase = "rest ";
    auto frame = [&](double carried, double carriedCpu) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        g.Update(kStep);
        run.Draw();
        const double ms = MsSince(start) + carried;
        worst.cpu = std::max(worst.cpu, ThreadCpuMs() - cpuStart + carriedCpu);
        if (step.firstOpen) {
            const std::string name = std::string(step.name) + " " + phase + std::to_string(counted++);
            CALLGRIND_DUMP_STATS_AT(name.c_str());
            if (FILE* log = FrameLog())
                std::fprintf(log, "%d\t%s\t%.3f\t%.6f\n", walk, name.c_str(), ms,
                             std::chrono::duration<double>(start.time_since_epoch()).count());
        }
        worst.wall = std::max(worst.wall, ms);
        std::this_thread::sleep_until(start + kFramePeriod);
    };
    CALLGRIND_ZERO_STATS; // what came before is not this step's
    if (step.form != CScreensManager::kFormCount) {
        PointAt(run, g.Screens->Form(step.form), step.button);
        for (int i = 0; i < kRestFrames; ++i)
            frame(0.0, 0.0);
    }
    phase = "";
    counted = 0;
    Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    step.open(g);
    double carried = MsSince(start); // the opening call, charged to the first frame
    double carriedCpu = ThreadCpuMs() - cpuStart;
    int shownFor = -1;
    for (int i = 0; i < kMaxFrames && shownFor < kShownFrames; ++i) {
        frame(carried, carriedCpu);
        carried = carriedCpu = 0.0;
        if (shownFor >= 0 || step.shown(g))
            ++shownFor;
    }
    if (FILE* log = FrameLog())
        std::fflush(log);
    if (shownFor < kShownFrames)
        worst.wall = -1.0;
    return worst;
}

void BM_FirstOpen(benchmark::State& state) {
    const std::string dir = bench::FindGameDir();
    if (dir.empty()) {
        state.SkipWithError("no game folder (set GLORVANE_GAME_DIR)");
        return;
    }
    // A new game for every run (its screens have never opened), started
    // before the one timed walk.
    bench::GameRun run(dir);
    if (!run.Start() || !run.DrawStatesReady()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    Rand15::Global().Seed(6); // the same boards and awards on every run
    if (const gpu::FrameProbe* d = run.Renderer().Probe())
        state.SetLabel(d->BackEndName());
    static int walks = 0; // this process's, each repetition one
    const int walk = walks++;
    for (auto _ : state) {
        double worstAll = 0.0, worstCpu = 0.0;
        bool first = true;
        for (const Step& step : Walk()) {
            const Worst worst = RunStep(run, step, walk);
            if (worst.wall < 0.0) {
                const std::string why = std::string("did not come: ") + step.name;
                state.SkipWithError(why.c_str());
                return;
            }
            // Resident memory at the main menu, and after the whole walk.
            if (std::exchange(first, false))
                state.counters["MB_resident_menu"] =
                    static_cast<double>(bench::ResidentBytes()) / (1024.0 * 1024.0);
            if (!step.firstOpen)
                continue;
            state.counters[std::string("worst_ms_") + step.name] = worst.wall;
            state.counters[std::string("worst_cpu_ms_") + step.name] = worst.cpu;
            worstAll = std::max(worstAll, worst.wall);
            worstCpu = std::max(worstCpu, worst.cpu);
        }
        state.counters["worst_ms"] = worstAll;
        state.counters["worst_cpu_ms"] = worstCpu;
        state.counters["MB_resident_tour"] =
            static_cast<double>(bench::ResidentBytes()) / (1024.0 * 1024.0);
    }
}

BENCHMARK(BM_FirstOpen)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
