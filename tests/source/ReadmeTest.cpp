// The README is what a newcomer reads first: it must name every setting the game
// reads from the environment, every script, and stay short enough to read in a
// minute. The checks read the README and the sources as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>

#include "platform/os/GameFolders.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxParagraphWords = 120;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first column's `NAME`s of the table under the heading `title`.
std::set<std::string> TableNames(const std::string& readme, const std::string& title,
                                 const std::regex& name) {
    std::set<std::string> names;
    bool inSection = false;
    for (const std::string& line : Lines(readme)) {
        if (line.rfind("#", 0) == 0) {
            inSection = line.find(title) != std::string::npos;
            continue;
        }
        if (!inSection || line.rfind("| `", 0) != 0)
            continue;
        const std::string first = line.substr(0, line.find(" |", 2));
        std::smatch m;
        if (std::regex_search(first, m, name))
            names.insert(m[1]);
    }
    return names;
}

// Each paragraph, list item and table row of the text, code blocks left out.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool fenced = false;
    auto flush = [&] {
        if (!current.empty())
            out.push_back(current);
        current.clear();
    };
    for (const std::string& line : Lines(text)) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            flush();
            continue;
        }
        if (fenced || (line.rfind("    ", 0) == 0 && current.empty()))
            continue;
        if (line.find_first_not_of(" \t") == std::string::npos || line.rfind("#", 0) == 0) {
            flush();
            continue;
        }
        if (line.rfind("- ", 0) == 0 || line.rfind("| ", 0) == 0)
            flush();
        current += line + "\n";
    }
    flush();
    return out;
}

size_t Words(const std::string& text) {
    std::istringstream in(text);
    size_t n = 0;
    for (std::string w; in >> w;)
        ++n;
    return n;
}

TEST(Readme, NamesEverySettingTheGameReadsAndNoOther) {
    const fs::path root(GV_SOURCE_DIR);
    std::set<std::string> read;
    const std::regex literal("\"(GLORVANE_[A-Z0-9_]+)\"");
    for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        const std::string text = ReadAll(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            read.insert((*it)[1]);
    }
    ASSERT_FALSE(read.empty());
    const std::string readme = ReadAll(root / "README.md");
    const std::set<std::string> listed =
        TableNames(readme, "Settings the game reads", std::regex("`(GLORVANE_[A-Z0-9_]+)`"));
    for (const std::string& name : read)
        EXPECT_TRUE(listed.count(name)) << name << " is read by the game but not in the README";
    for (const std::string& name : listed)
        EXPECT_TRUE(read.count(name)) << name << " is in the README but the game never reads it";
}

TEST(Readme, ListsEveryScriptAndLinksOnlyWhatExists) {
    const fs::path root(GV_SOURCE_DIR);
    const std::string readme = ReadAll(root / "README.md");
    const std::set<std::string> listed =
        TableNames(readme, "Scripts", std::regex("`scripts/([a-z-]+)"));
    for (const auto& entry : fs::directory_iterator(root / "scripts"))
        EXPECT_TRUE(listed.count(entry.path().filename().string()))
            << "scripts/" << entry.path().filename().string() << " is not in the README";
    const std::regex link("\\]\\(([^)#:]+)\\)");
    for (std::sregex_iterator it(readme.begin(), readme.end(), link), end; it != end; ++it)
        EXPECT_TRUE(fs::exists(root / (*it)[1].str())) << (*it)[1] << " does not exist";
}

TEST(Readme, TheManualPageNamesEverySettingInTheTable) {
    const fs::path root(GV_SOURCE_DIR);
    const std::string page = ReadAll(root / "packaging" / "glorvane.6");
    const size_t start = page.find(".SH ENVIRONMENT");
    ASSERT_NE(start, std::string::npos);
    const std::string environment = page.substr(start, page.find("\n.SH ", start) - start);
    for (const std::string& name :
         TableNames(ReadAll(root / "README.md"), "Settings the game reads",
                    std::regex("`(GLORVANE_[A-Z0-9_]+)`")))
        EXPECT_TRUE(std::regex_search(environment, std::regex("\n\\.B " + name + "\n")))
            << name << " is in the README's settings but not in the manual page's ENVIRONMENT";
}

// The data folder a player is told of, in the README's settings and install text
// and in the manual page, is the one the install rules put the data in and the
// game looks in: data moved by the install rules, or a default left stale in a
// document, fails here.
TEST(Readme, TheDataFolderTheDocumentsNameIsTheOneTheInstallUses) {
#ifndef GV_INSTALL_DATADIR
    GTEST_SKIP() << "a build without the install rules";
#else
    const std::string fromBin = GV_DATA_FROM_BINDIR, below = GV_INSTALL_DATADIR,
                      packaged = GV_PACKAGE_DATADIR;
    EXPECT_EQ(fromBin, os::kInstalledDataFolder)
        << "the game looks for its data elsewhere than the install puts it";
    const fs::path root(GV_SOURCE_DIR);
    const std::string readme = ReadAll(root / "README.md");
    const std::string page = ReadAll(root / "packaging" / "glorvane.6");
    // The lines of `text` from the first that begins with `start` to the next that
    // begins with `next`.
    const auto part = [](const std::string& text, const std::string& start,
                         const std::string& next) {
        const size_t from = text.find("\n" + start);
        return from == std::string::npos
                   ? std::string()
                   : text.substr(from, text.find("\n" + next, from + 1) - from);
    };
    const struct {
        std::string where, text, names;
    } rows[] = {
        {"the README's settings", part(readme, "| `GLORVANE_DATA_DIR`", "|"),
         "(default: the executable's own folder when it holds the data, as `build/game/` "
         "does, else `" +
             fromBin + "`"},
        {"the README's install", part(readme, "## Install and remove", "## "), "`" + below + "/`"},
        {"the README's install", part(readme, "## Install and remove", "## "),
         "(`" + fromBin + "`)"},
        {"the manual page's ENVIRONMENT", part(page, ".B GLORVANE_DATA_DIR", ".TP"),
         "\n.I " + fromBin + "\n"},
        {"the manual page's FILES", part(page, ".SH FILES", ".SH"), "\n.I " + packaged + "\n"},
        {"the manual page's FILES", part(page, ".SH FILES", ".SH"),
         "\\fI<prefix>/" + below + "\\fR"},
    };
    for (const auto& row : rows)
        EXPECT_NE(row.text.find(row.names), std::string::npos)
            << row.where << " does not name " << row.names << ":\n"
            << row.text;
#endif
}

// The scripts that build on a machine that has none of their packages, with
// stand-ins for dpkg-query, sudo, apt-get and cmake that only note what they are
// asked, in order: each asks for what it builds before it builds (playing gets the
// game alone, never the tests or the benchmarks; counting frames gets Google
// Benchmark), and never for a kit it does not build.
TEST(Readme, ScriptsInstallWhatTheyBuildBeforeBuildingAndNoOtherKit) {
    struct Row {
        const char* script;
        const char* arguments; // folders made for it
        std::vector<std::string> beforeBuilding;
        std::vector<std::string> never;
    };
    const std::vector<std::string> testKit = {"googletest", "libgtest-dev",       "libgmock-dev",
                                              "lintian",    "desktop-file-utils", "appstream"};
    std::vector<std::string> playNever = testKit;
    playNever.push_back("libbenchmark-dev");
    const Row rows[] = {
        {"run",
         "",
         {"libsdl2-dev", "-DGLORVANE_BUILD_TESTS=OFF", "-DGLORVANE_BUILD_BENCH=OFF"},
         playNever},
        {"count-frames", "build game", {"libbenchmark-dev", "-DGLORVANE_BUILD_BENCH=ON"}, testKit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        testsupport::TempDir tmp;
        const std::string note = "echo \"$@\" >> " + tmp.Path("asked");
        for (const auto& [tool, script] :
             {std::pair<std::string, std::string>{"dpkg-query", "exit 1"},
              {"sudo", "exec \"$@\""},
              {"apt-get", note},
              {"cmake", note}})
            fs::permissions(tmp.Write("bin/" + tool, "#!/bin/sh\n" + script + "\n"),
                            fs::perms::owner_all);
        std::string run = "env -i HOME=" + tmp.Path() + " PATH=" + tmp.Path("bin") +
                          ":/usr/bin:/bin '" GV_SOURCE_DIR "/scripts/" + row.script + "'";
        std::istringstream folders(row.arguments);
        for (std::string folder; folders >> folder;) {
            fs::create_directories(tmp.Path(folder));
            run += " " + tmp.Path(folder);
        }
        run += " > /dev/null 2>&1";
        ASSERT_NE(std::system(run.c_str()), -1);
        std::istringstream in(testsupport::ReadFile(tmp.Path("asked")));
        std::vector<std::string> asked;
        for (std::string word; in >> word;)
            asked.push_back(word);
        const auto at = [&](const std::string& word) {
            return std::find(asked.begin(), asked.end(), word) - asked.begin();
        };
        const auto built = at("--build");
        EXPECT_LT(built, static_cast<long>(asked.size())) << "never builds";
        for (const std::string& wanted : row.beforeBuilding)
            EXPECT_LT(at(wanted), built) << "never asks for " << wanted << " before it builds";
        for (const std::string& kit : row.never)
            EXPECT_EQ(at(kit), static_cast<long>(asked.size())) << "installs " << kit;
    }
}

// The test run as CI starts it, in a copy of the scripts with stand-ins for
// scripts/deps, cmake, ctest and a fuzz target that note what they are asked
// and where, spend 0.8 CPU-seconds where the real ones do the work, and fail
// when told to. The run tests everything, then the worker pool, the textures
// and the drawing bands under ThreadSanitizer, then fuzzes; its cost counts
// the CPU of every phase; and a ThreadSanitizer build that fails fails the
// run, though the tests an earlier build left behind still pass.
TEST(Readme, TheTestRunReachesEveryPhaseAndFailsWhenItsThreadsBuildFails) {
    testsupport::TempDir tmp;
    const fs::path source(GV_SOURCE_DIR);
    for (const char* file : {"scripts/test", "scripts/test-cost", "scripts/fuzz", ".ci/run"}) {
        fs::create_directories((tmp.Root() / file).parent_path());
        fs::copy_file(source / file, tmp.Root() / file);
    }
    const std::string standIn = R"(#!/bin/sh
tool=${0##*/}
echo "$tool|$PWD|$*" >> "$NOTES"
if [ "$tool" = cmake ] && [ "$1" = -S ]; then mkdir -p "$4"; fi
if [ "$tool" = ctest ] || [ "$tool" = fuzz_sample ] || [ "$1" = --build ]; then
  while read -r _ _ _ _ _ _ _ _ _ _ _ _ _ user system _ < /proc/$$/stat &&
        [ $((user + system)) -lt "$TICKS" ]; do :; done
fi
case "$tool" in
ctest) printf '  1/1 Test  #1: sample.Test ....   Passed    0.50 sec\n'
       printf '100%% tests passed, 0 tests failed out of 1\n' ;;
fuzz_sample) echo "stat::number_of_executed_units: 7" ;;
esac
case "$tool|$PWD|$*" in *$FAILS*) exit 1 ;; esac
)";
    for (const char* at : {"bin/cmake", "bin/ctest", "scripts/deps", "build/fuzz/fuzz/fuzz_sample"})
        fs::permissions(tmp.Write(at, standIn), fs::perms::owner_all);
    // The run's exit status and output, and the stand-ins' notes.
    auto run = [&](const std::string& fails, int ticks) {
        fs::remove_all(tmp.Root() / "build/test");
        fs::remove_all(tmp.Root() / "build/test-tsan");
        fs::remove(tmp.Root() / "notes");
        const std::string command = "env -i HOME=" + tmp.Path() + " PATH=" + tmp.Path("bin") +
                                    ":/usr/bin:/bin NOTES=" + tmp.Path("notes") +
                                    " TICKS=" + std::to_string(ticks) + " FAILS='" + fails + "' " +
                                    tmp.Path(".ci/run") + " > " + tmp.Path("out") + " 2>&1";
        const int status = std::system(command.c_str());
        return std::tuple(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                          testsupport::ReadFile(tmp.Path("out")),
                          Lines(testsupport::ReadFile(tmp.Path("notes"))));
    };
    // The run counts each phase's CPU to a tenth of a second and prints it
    // rounded: a stand-in's 0.8 s shows as at least one, where half a second
    // could show as none.
    const auto [status, out, notes] = run("no such call", 80);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("\ntests: 3 passed, 0 failed\n"), std::string::npos) << out;
    bool whole = false, threads = false, bands = false;
    for (const std::string& note : notes) {
        const std::string ran = "ctest|" + tmp.Path("build/test");
        whole = whole ||
                (note.rfind(ran + "|", 0) == 0 && !std::regex_search(note, std::regex(" -[RELI]")));
        threads = threads || note.rfind(ran + "-tsan|", 0) == 0;
        if (note.rfind(ran + "-tsan|", 0) == 0 && note.find(" -R ") != std::string::npos)
            bands = std::regex_search("test_platform_gpu.SoftBands.ManyThreadsDrawWhatOneDraws",
                                      std::regex(note.substr(note.find(" -R ") + 4)));
    }
    EXPECT_TRUE(whole) << "never runs every test";
    EXPECT_TRUE(threads) << "never runs the tests under ThreadSanitizer";
    EXPECT_TRUE(bands) << "never runs the drawing bands' tests under ThreadSanitizer";
    // Every phase spent 0.8 CPU-seconds or more in the stand-ins.
    for (const char* phase : {"build", "tests", "threads", "fuzz"}) {
        std::smatch m;
        const bool counted = std::regex_search(out, m,
                                               std::regex("\ncost: " + std::string(phase) +
                                                          " +[0-9]+ s +([0-9]+) CPU-s\n")) &&
                             std::stoi(m[1]) >= 1;
        EXPECT_TRUE(counted) << "the cost leaves out the CPU of " << phase << "\n" << out;
    }
    [[maybe_unused]] const auto [failed, failedOut, failedNotes] =
        run("--build build/test-tsan", 0);
    EXPECT_NE(failed, 0) << failedOut;
    EXPECT_TRUE(
        std::regex_search(failedOut, std::regex("\ntests: [0-9]+ passed, [1-9][0-9]* failed\n")))
        << failedOut;
}

TEST(Readme, NoParagraphRunsOverAHundredAndTwentyWords) {
    const fs::path root(GV_SOURCE_DIR);
    for (const std::string& paragraph : Paragraphs(ReadAll(root / "README.md")))
        EXPECT_LE(Words(paragraph), kMaxParagraphWords) << paragraph;
}

} // namespace
