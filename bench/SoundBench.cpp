// The sound bank's step of the start on the SDL2_mixer back end (dummy output),
// with the game's own sounds: opening the output, checking or filling the cache
// of decoded sounds, reading the volumes and loading every slot. "warm" finds
// the cache whole, as every start after the first does; "cold" decodes every
// compressed sound again. "MB_heap" is what the bank holds on the heap once
// loaded. The CPU column is the calling thread's, as the main thread pays it;
// "ms_cpu_all" is the whole process's per start, the worker threads' share
// included.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "BenchGame.h"
#include "audio/SoundBank.h"
#include "engine/ObjectLog.h"
#include "platform/sound/SdlAudio.h"

namespace {

namespace fs = std::filesystem;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The loader's sound step, as the game runs it; null when it fails.
CSharedPtr<CSoundBank> LoadBank(const std::string& sfx, const std::string& options,
                                const std::string& cache) {
    CSharedPtr<CSoundBank> bank(new CSoundBank(CSharedPtr<snd::Audio>(new snd::SdlAudio)));
    if (bank->InitDevice() != 0)
        return CSharedPtr<CSoundBank>();
    bank->ConvertOggList(options.c_str(), sfx, cache);
    bank->LoadVolumeConfig((sfx + "Vol.cfg").c_str());
    if (bank->LoadSamples(sfx.c_str()) != 0)
        return CSharedPtr<CSoundBank>();
    return bank;
}

void BM_SoundBankStart(benchmark::State& state, bool warm) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string game = bench::FindGameDir();
    if (game.empty()) {
        state.SkipWithError("no game folder (run from build/game or set GLORVANE_GAME_DIR)");
        return;
    }
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path(ec) / "gv_bench_sounds";
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    const std::string sfx = game + "/Data/Sfx/";
    const std::string options = (scratch / "Options.ini").string();
    const std::string cache = (scratch / "Sfx").string() + "/";
    SetObjectLogPath((scratch / "Objects.log").string());
    if (warm)
        LoadBank(sfx, options, cache);

    double heap = 0.0;
    double cpuAll = 0.0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            fs::remove_all(cache, ec);
            fs::remove(options, ec);
            state.ResumeTiming();
        }
        const double before = HeapBytes();
        const double cpuBefore = ProcessCpuMs();
        CSharedPtr<CSoundBank> bank = LoadBank(sfx, options, cache);
        cpuAll += ProcessCpuMs() - cpuBefore;
        if (bank.IsNull()) {
            state.SkipWithError("the sounds did not load");
            break;
        }
        heap = HeapBytes() - before;
        state.PauseTiming();
        bank = CSharedPtr<CSoundBank>(); // closes the output
        state.ResumeTiming();
    }
    state.counters["MB_heap"] = heap / (1024.0 * 1024.0);
    state.counters["ms_cpu_all"] = benchmark::Counter(cpuAll, benchmark::Counter::kAvgIterations);
    fs::remove_all(scratch, ec);
}

BENCHMARK_CAPTURE(BM_SoundBankStart, warm, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundBankStart, cold, false)->Unit(benchmark::kMillisecond);

} // namespace
