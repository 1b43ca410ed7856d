// The shipped levels played on the real play field by the same bot as the
// model: the field builds the level board from the file, drops gems, chains
// and steel, makes and fires bonuses, rebuilds dead boards; the bot picks its
// swaps from the field's own move list. Every level must reach its gem count
// within a generous multiple of the level time; the numbers are printed.
// Two more reports (gem-blind bot, hard mode) are disabled: see README.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FieldPlayer.h"
#include "LevelCatalog.h"
#include "engine/ObjectLog.h"
#include "playfield/PlayField.h"

using namespace levels;

namespace {

constexpr int kFieldGames = 3;
constexpr double kFieldMultiple = 3.0;

// Plays every level kFieldGames times and prints a line per level; with
// `enforce` every game must reach the level's gem count within the limit.
void Report(const char* title, bool hard, SimBot bot, bool enforce) {
    const double limit = kFieldMultiple * kBaseLevelSeconds;
    std::printf("\n%s (bot: best move by the field's move list, %d games per level, "
                "level time %.0f s)\n",
                title, kFieldGames, kBaseLevelSeconds);
    std::printf("%-10s %5s %4s %4s %6s %5s %9s %9s %7s %6s %8s\n", "level", "stage", "gems", "chn", "steel",
                "start", "slowest s", "x limit", "gem/min", "moves", "rebuilds");
    for (const LoadedLevel* lp : AllLevels()) {
        const LoadedLevel& l = *lp;
        double slowest = 0.0, perMinute = 0.0, moves = 0.0, rebuilds = 0.0;
        SimResult first;
        for (int g = 0; g < kFieldGames; ++g) {
            FieldPlayer player(7000u + 100u * static_cast<uint32_t>(l.Level) + static_cast<uint32_t>(g));
            ASSERT_EQ(player.Start(l, hard), 1) << l.Name;
            const SimResult r = player.Play(limit, SimTiming{}, bot);
            EXPECT_EQ(player.Trouble(), "") << l.Name << " game " << g;
            if (enforce) {
                EXPECT_GE(r.SecondsToGoal, 0.0)
                    << l.Name << " game " << g << " collected " << r.GemsCollected << " of "
                    << r.GemsGoal << " gems in " << limit << " simulated seconds; it ended on\n"
                    << player.Describe();
            }
            slowest = std::max(slowest, r.SecondsToGoal < 0.0 ? limit : r.SecondsToGoal);
            perMinute += r.GemsPerMinute() / kFieldGames;
            moves += static_cast<double>(r.Moves) / kFieldGames;
            rebuilds += static_cast<double>(r.Rebuilds) / kFieldGames;
            if (g == 0)
                first = r;
        }
        std::printf("%-10s %5d %4d %4d %6d %5d %9.0f %9.2f %7.2f %6.0f %8.1f\n", l.Name.c_str(), l.Stage,
                    first.GemsGoal, first.StartChains, first.StartSteel, first.StartGems, slowest,
                    slowest / kBaseLevelSeconds, perMinute, moves, rebuilds);
    }
    std::fflush(stdout);
}

} // namespace

TEST(FieldPlay, EveryLevelIsWinnableOnThePlayField) {
    Report("Play field", false, SimBot::GemAware, true);
}

// Reports for level design, not run by the test suite (see README):
// the bot that ignores the gems shows how much of a level comes by itself;
// hard mode is meant to need the shop's upgrades, which the bot lacks.
TEST(LevelReport, DISABLED_GemBlindBot) {
    Report("Normal mode, gem-blind bot", false, SimBot::Plain, false);
}

TEST(LevelReport, DISABLED_HardMode) {
    Report("Hard mode", true, SimBot::GemAware, false);
}

TEST(FieldPlay, LevelBoardsComeOutAsDrawn) {
    // What the file settles must be on the first board: the colour digits,
    // the steel, the chains and the gems where the rows put them.
    for (const LoadedLevel* lp : AllLevels()) {
        const LoadedLevel& l = *lp;
        FieldPlayer player(31u + static_cast<uint32_t>(l.Level));
        ASSERT_EQ(player.Start(l, false), 1) << l.Name;
        CPlayField& f = player.Field();
        // The first refill builds the level board; let the caps land.
        for (int i = 0; i < 200; ++i) {
            f.Update(FieldPlayer::kDt, 10000.0f, 10000.0f);
            f.DropEvents();
        }
        const CLevelDesc& d = l.Desc;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const CSharedPtr<CCap>& cap = f.CapAt(c, r);
                ASSERT_FALSE(cap.IsNull()) << l.Name << " cell " << c << "," << r;
                const char code = d.BoardCode(c, r);
                const std::string at = l.Name + " cell " + std::to_string(c) + "," + std::to_string(r);
                if (code >= '0' && code <= '6') {
                    EXPECT_EQ(cap->Colour, code - '0') << at;
                }
                if (code == 's') {
                    EXPECT_TRUE(cap->IsSteel()) << at;
                }
                const char lock = d.LockCode(c, r);
                if (lock >= '1' && lock <= '9') {
                    EXPECT_EQ(cap->LockCount, lock - '0') << at;
                }
                // A gem cell the file leaves to chance may come out as steel,
                // which never carries a gem.
                if (d.GemCode(c, r) == 'g' && !cap->IsSteel()) {
                    EXPECT_NE(cap->Gem, 0) << at;
                }
                EXPECT_EQ(cap->Fixed != 0, d.FixedCode(c, r) == 'f') << at;
            }
    }
}
