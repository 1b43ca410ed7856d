// The start of the game as a player meets it, headless on the offscreen GL
// back end: window, renderer and device, PreInit, Init behind its loading
// screen and the flow's frames until the main menu is fully shown, then on
// into level 1. BM_StartUpToMainMenu/<threads> loads on 1, 2 and every core it may use
// (GLORVANE_LOAD_THREADS, set for the loading's worker pool) and reports
//   - ms_step<NN>: the wall time of each loading step, from one loading
//     screen to the next (the last: to the end of Init), and ms_menu, the
//     wall time until the main menu is fully shown (the manual time);
//   - cpu_ms: the whole process's CPU time until then;
//   - heap_peak_MB and heap_MB at the main menu and in level 1 (every malloc
//     of the process, the libraries' too), MB_resident at each.
// scripts/measure-start runs it, once more under callgrind for the
// instructions until the main menu (the client requests below). Needs the
// assembled game folder: $GLORVANE_GAME_DIR, else "build/game" or the
// working directory when it holds the data.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchGame.h"
#include "app/GamePlayerData.h"
#include "platform/os/Cores.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

// ---- the heap, counted where the process allocates ----
// glibc's own allocator under the names the program and its libraries call;
// each block counts its usable size from its allocation to its free.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<int64_t> heapNow{0}, heapPeak{0};

void* Counted(void* p) {
    if (p) {
        const int64_t now = heapNow.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                            static_cast<int64_t>(malloc_usable_size(p));
        int64_t peak = heapPeak.load(std::memory_order_relaxed);
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now))
            ;
    }
    return p;
}

void Uncount(void* p) {
    if (p)
        heapNow.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

} // namespace

extern "C" {
void* malloc(size_t size) {
    return Counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
    return Counted(__libc_calloc(count, size));
}
void free(void* p) {
    Uncount(p);
    __libc_free(p);
}
void* realloc(void* p, size_t size) {
    Uncount(p);
    void* q = __libc_realloc(p, size);
    if (!q && p && size)
        return Counted(p); // the old block stays
    return Counted(q);
}
void* memalign(size_t alignment, size_t size) {
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = Counted(p);
    return 0;
}
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMB = 1024.0 * 1024.0;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The main menu as the start leaves it, faded in whole: a game without a
// player (as the bench's copy is) shows it under the new player's form, which
// then stands in front.
bool MainMenuShown(CGame& g) {
    const CSharedPtr<CUxForm>& front = g.GamePlayerData().Profile() == nullptr
                                           ? g.Screens->Form(CScreensManager::kNewProfile)
                                           : g.Screens->Form(CScreensManager::kMainMenu);
    return g.GameFlow().Mode() == kModeMenu && !front.IsNull() && front->Visible && front->Active &&
           front->Alpha >= 1.0f;
}

void BM_StartUpToMainMenu(benchmark::State& state) {
    const std::string dir = bench::FindGameDir();
    if (dir.empty()) {
        state.SkipWithError("no game folder (set GLORVANE_GAME_DIR)");
        return;
    }
    const auto threads = static_cast<unsigned>(state.range(0));
    setenv("GLORVANE_LOAD_THREADS", std::to_string(threads).c_str(), 1);
    std::vector<double> steps;
    double cpu = 0, menuMs = 0, frames = 0;
    double peakMenu = 0, heapMenu = 0, rssMenu = 0, peakLevel = 0, heapLevel = 0, rssLevel = 0;
    for (auto _ : state) {
        bench::GameRun run(dir); // the folder's copy is not counted
        std::vector<Clock::time_point> marks;
        run.OnLoadingScreen = [&marks] { marks.push_back(Clock::now()); };
        heapPeak = heapNow.load();
        CALLGRIND_ZERO_STATS;
        const auto start = Clock::now();
        const double cpuStart = bench::ProcessCpuSeconds();
        if (!run.Start()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        const auto loaded = Clock::now();
        CGame& g = run.Game();
        int n = 0;
        for (; !MainMenuShown(g) && n < 2000; ++n)
            g.Frame(16);
        g.Frame(16); // the menu's first whole frame on screen
        if (gpu::FrameProbe* device = run.Renderer().Probe())
            device->Finish();
        const auto shown = Clock::now();
        CALLGRIND_DUMP_STATS_AT("start to main menu");
        if (n == 2000) {
            state.SkipWithError("the main menu never showed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        cpu += bench::ProcessCpuSeconds() - cpuStart;
        menuMs += Ms(start, shown);
        frames += n + 1;
        // Step k runs from its loading screen to the next (the first from the
        // start, the last to the end of Init).
        marks.push_back(loaded);
        steps.resize(std::max(steps.size(), marks.size()));
        for (size_t k = 0; k < marks.size(); ++k)
            steps[k] += Ms(k == 0 ? start : marks[k - 1], marks[k]);
        peakMenu = heapPeak.load() / kMB;
        heapMenu = heapNow.load() / kMB;
        rssMenu = bench::ResidentBytes() / kMB;

        bench::StartLevelFromMenus(g, 1);
        for (int i = 0; !bench::InLevel(g) && i < 1000; ++i)
            g.Frame(16);
        g.Frame(16);
        if (gpu::FrameProbe* device = run.Renderer().Probe())
            device->Finish();
        peakLevel = heapPeak.load() / kMB;
        heapLevel = heapNow.load() / kMB;
        rssLevel = bench::ResidentBytes() / kMB;
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["threads"] = threads;
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0, avg);
    state.counters["ms_menu"] = benchmark::Counter(menuMs, avg);
    state.counters["frames_to_menu"] = benchmark::Counter(frames, avg);
    for (size_t k = 0; k < steps.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "ms_step%02zu", k);
        state.counters[name] = benchmark::Counter(steps[k], avg);
    }
    state.counters["heap_peak_MB_menu"] = peakMenu;
    state.counters["heap_MB_menu"] = heapMenu;
    state.counters["MB_resident_menu"] = rssMenu;
    state.counters["heap_peak_MB_level1"] = peakLevel;
    state.counters["heap_MB_level1"] = heapLevel;
    state.counters["MB_resident_level1"] = rssLevel;
}

int Rounds() {
    const char* env = std::getenv("GLORVANE_START_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 3;
}

BENCHMARK(BM_StartUpToMainMenu)
    ->Arg(1)
    ->Arg(2)
    ->Arg(static_cast<int64_t>(os::CoresAllowed()))
    ->UseManualTime()
    ->Iterations(Rounds())
    ->Unit(benchmark::kMillisecond);

} // namespace
