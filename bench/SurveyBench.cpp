// CPU cost of surveying the game's pictures for their opaque and clear parts,
// as the worker threads do beside each picture they make: every picture of the
// game folder's Data/Gfx, read once before the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "engine/DrawClipper.h"
#include "engine/Texture.h"
#include "platform/gpu/Gpu.h"

namespace {

namespace fs = std::filesystem;

void BM_SurveyGamePictures(benchmark::State& state) {
    const std::string dir = bench::FindGameDir();
    if (dir.empty()) {
        state.SkipWithError("no game folder (set GLORVANE_GAME_DIR)");
        return;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(dir) / "Data" / "Gfx")) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.find("_alpha.") == std::string::npos)
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<gpu::Texture*> pictures;
    for (const fs::path& f : files) {
        const bool companion = fs::exists(CTexture::CompanionPath(f.string()));
        if (gpu::Texture* t = CTexture::Stage({f.string(), 1, gpu::Fmt::A8R8G8B8, companion}))
            pictures.push_back(t);
    }
    size_t parts = 0;
    for (auto _ : state) {
        parts = 0;
        for (gpu::Texture* t : pictures) {
            const CDrawClipper::Opacity o = CDrawClipper::SurveyTexels(*t);
            parts += o.parts[0].size() + o.parts[1].size();
        }
    }
    state.counters["pictures"] = static_cast<double>(pictures.size());
    state.counters["parts"] = static_cast<double>(parts);
    for (gpu::Texture* t : pictures)
        t->Release();
}

BENCHMARK(BM_SurveyGamePictures)->Unit(benchmark::kMillisecond);

} // namespace
