// scripts/measure-openings leaves a slow frame out of a screen's worst only for
// a stall of the host, seen by a witness at real-time priority beside the game
// more often than chance gives: a witness the machine's other programs delay
// stalls with the game's own slow frames, and its reading is void.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

// What the command prints, run in `dir`.
std::string Output(const testsupport::TempDir& dir, const std::string& command) {
    EXPECT_NE(std::system(("cd " + dir.Path() + " && " + command + " > said 2>&1").c_str()), -1);
    return testsupport::ReadFile(dir.Path("said"));
}

TEST(MeasureOpenings, LeavesOutOnlyFramesARealTimeWitnessSawStallBeyondChance) {
    const struct {
        const char* what;
        const char* priority;
        int every; // the witness's rounds (2 ms apart, from 100 s on) that stall 30 ms
        const char* verdict;
        const char* calm; // the menu's worst frame, those left out
    } rows[] = {
        {"stalls at the slow frames alone", "real-time", 5000, "left out of calm", "12.0"},
        {"the same, the witness refused real-time", "ordinary", 5000, "is VOID", "30.0"},
        {"a stall every fifth round", "real-time", 5, "no more than by chance", "30.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir out;
        // Two walks, from 110 s and 120 s, of a menu whose first frame takes 30 ms.
        std::string frames, rounds = "# priority " + std::string(row.priority) + " core 3\n";
        for (int i = 0; i < 400; ++i)
            frames += std::to_string(1 + i / 200) + "\tMenu " + std::to_string(i % 200) +
                      (i % 200 ? "\t12.0\t" : "\t30.0\t") +
                      std::to_string(110 + i / 200 * 10 + i % 200 * 0.05) + "\n";
        for (int i = 0; i < 20000; ++i)
            rounds += std::to_string(100 + i * 0.002) + (i % row.every ? "\t1\n" : "\t30\n");
        out.Write("frames.tsv", frames);
        out.Write("witness.tsv", rounds);
        const std::string figures =
            Output(out, GV_SOURCE_DIR "/scripts/measure-openings --again .");
        EXPECT_NE(figures.find(row.verdict), std::string::npos) << figures;
        EXPECT_NE(figures.find(std::string(" ") + row.calm + "\nframes over 25 ms: 2"),
                  std::string::npos)
            << figures;
    }
}

// A whole run on a machine that refuses the witness real-time priority, with
// stand-ins for the packages, the build and the game (which only logs a frame).
TEST(MeasureOpenings, AWitnessRefusedRealTimeIsVoidInAWholeRun) {
    testsupport::TempDir tmp;
    const std::string sh = "#!/bin/sh\n";
    for (const auto& [file, script] :
         {std::pair<std::string, std::string>{"scripts/deps", sh + "exit 0"},
          {"bin/cmake", sh + "exit 0"},
          {"bin/chrt",
           sh + "echo 'chrt: failed to set policy: Operation not permitted' >&2; exit 1"},
          {"build/release/bench/gv_bench",
           sh + "printf '1\\tMenu 1\\t30.0\\t1.0\\n' > \"$GLORVANE_OPEN_FRAMES\"; sleep 1"},
          {"scripts/measure-openings",
           testsupport::ReadFile(GV_SOURCE_DIR "/scripts/measure-openings")}})
        std::filesystem::permissions(tmp.Write(file, script), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(tmp.Path("build/game"));
    const std::string figures = Output(
        tmp, "PATH=$PWD/bin:/usr/bin:/bin GLORVANE_OPEN_WALKS=1 GLORVANE_OPEN_WITNESS=$(python3 -c "
             "'import os; print(min(os.sched_getaffinity(0)))') scripts/measure-openings");
    EXPECT_NE(figures.find("ordinary priority"), std::string::npos) << figures;
    EXPECT_NE(figures.find("is VOID"), std::string::npos) << figures;
}

} // namespace
