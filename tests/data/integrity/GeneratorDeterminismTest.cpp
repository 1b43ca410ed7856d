// The data generator writes the same bytes on every run: each of its
// generators, run again here into a fresh folder, gives exactly the files the
// build's own run put into the game folder. One test per generator keeps each
// one short. The tools' tests read those files in the game folder; this is the
// one place that makes them again.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/os/Ini.h"
#include "support/TempDir.h"
#include "tools/gen/ArtBackdrops.h"
#include "tools/gen/CapsGen.h"
#include "tools/gen/FontGen.h"
#include "tools/gen/FxGen.h"
#include "tools/gen/MenuForms.h"
#include "tools/gen/MusicGen.h"
#include "tools/gen/SoundGen.h"
#include "tools/gen/TotemArt.h"

namespace {

namespace fs = std::filesystem;

// Size and FNV-1a hash of every file below `root`, by its path relative to it.
std::map<std::string, std::pair<uintmax_t, uint64_t>> HashTree(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, uint64_t>> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        uint64_t hash = 1469598103934665603ull;
        FILE* f = std::fopen(entry.path().c_str(), "rb");
        if (f) {
            unsigned char buf[1 << 16];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                for (size_t i = 0; i < n; ++i)
                    hash = (hash ^ buf[i]) * 1099511628211ull;
            std::fclose(f);
        }
        out[fs::relative(entry.path(), root).generic_string()] = {entry.file_size(), hash};
    }
    return out;
}

// A game folder that has been played: a wave file the first start converted
// from a sound shipped compressed, and the options file saying conversion is
// done.
void PlantPlayedSounds(const fs::path& root) {
    fs::create_directories(root / "Data" / "Sfx");
    std::ofstream(root / "Data" / "Sfx" / "Hint.wav", std::ios::binary) << "old sound";
    std::ofstream(root / "Data" / "Config" / "Options.ini") << "[Sound]\nSound=1\nConverted=1\n";
}

// The old conversion would shadow the new sound, so it is gone, and the game
// is told to convert again; the player's other options stay.
void CheckPlayedSoundsTidied(const fs::path& root) {
    EXPECT_FALSE(fs::exists(root / "Data" / "Sfx" / "Hint.wav"));
    EXPECT_TRUE(fs::exists(root / "Data" / "Sfx" / "Hint.ogg"));
    const std::string options = (root / "Data" / "Config" / "Options.ini").string();
    EXPECT_EQ(os::GetProfileString("Sound", "Converted", "", options), "0");
    EXPECT_EQ(os::GetProfileString("Sound", "Sound", "", options), "1");
    // The player's options are not the build's: left out of the comparison.
    fs::remove(options);
}

struct Generator {
    const char* name;
    int (*generate)(const fs::path&);
    // A generator that reads what an earlier one wrote (the menus measure the
    // fonts) has it written first, as the build does.
    int (*before)(const fs::path&) = nullptr;
    // What a generator must also clean up when it runs over a folder a game
    // has been played in: `plant` leaves the traces of play before the run,
    // `check` looks at what the run made of them.
    void (*plant)(const fs::path&) = nullptr;
    void (*check)(const fs::path&) = nullptr;
};

class GeneratorDeterminism : public ::testing::TestWithParam<Generator> {};

TEST_P(GeneratorDeterminism, ARunAgainWritesTheGameFoldersBytes) {
    const fs::path game = GV_GAME_DIR;
    if (!fs::exists(game / "Data"))
        GTEST_SKIP() << "no generated game folder at " << game;
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // As the build does it: the hand-written data first, the generator over it.
    const fs::path fresh = dir.Path("game");
    fs::copy(fs::path(GV_SOURCE_DIR) / "data", fresh, fs::copy_options::recursive);
    if (GetParam().before) {
        ASSERT_EQ(GetParam().before(fresh), 0);
    }
    if (GetParam().plant)
        GetParam().plant(fresh);
    const auto data = HashTree(fresh);
    ASSERT_EQ(GetParam().generate(fresh), 0);
    if (GetParam().check)
        GetParam().check(fresh);

    const auto built = HashTree(game);
    int written = 0;
    for (const auto& [name, sizeHash] : HashTree(fresh)) {
        const auto d = data.find(name);
        if (d != data.end() && d->second == sizeHash)
            continue; // hand-written data the generator left alone
        ++written;
        const auto it = built.find(name);
        if (it == built.end()) {
            ADD_FAILURE() << name << " is not in the game folder";
            continue;
        }
        EXPECT_EQ(sizeHash.first, it->second.first) << name << " differs in size";
        EXPECT_EQ(sizeHash.second, it->second.second) << name << " differs in content";
    }
    EXPECT_GT(written, 0) << "the generator wrote nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Generators, GeneratorDeterminism,
    ::testing::Values(Generator{"Fonts", gen::GenerateFonts}, Generator{"Caps", gen::GenerateCaps},
                      Generator{"Sounds", gen::GenerateSounds, nullptr, PlantPlayedSounds,
                                CheckPlayedSoundsTidied},
                      Generator{"Music", gen::GenerateMusic},
                      Generator{"EffectsArt", gen::GenerateEffectsArt},
                      Generator{"TotemArt", gen::GenerateTotemArt},
                      Generator{"Backdrops", gen::GenerateBackdrops},
                      Generator{"Menus", gen::GenerateMenus, gen::GenerateFonts}),
    [](const ::testing::TestParamInfo<Generator>& p) { return p.param.name; });

} // namespace
