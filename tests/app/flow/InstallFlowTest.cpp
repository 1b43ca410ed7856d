// The game installed as a player gets it, with the README's lines into
// ~/.local: the installed executable started from an unrelated working
// directory, then a quest begun, saved and continued on the installed data, an
// option changed, the game installed again, removed, and started again over
// an earlier build's install. The installed tree stays byte for byte as it
// was, and everything the game writes lies in the user folder, which keeps it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/GamePlayerData.h"
#include "app/flow/FlowHarness.h"
#include "platform/os/GameFolders.h"
#include "platform/os/SingleInstance.h"
#include "playerdata/ProfileSettings.h"
#include "screens/ScreensManager.h"
#include "support/TempDir.h"

extern char** environ;

using namespace flowtest;
namespace fs = std::filesystem;

namespace {

// What a folder holds: every entry's path below it, with a digest of the
// bytes of each file ("dir" for a folder, "link:<target>" for a link).
using TreeDigest = std::map<std::string, std::string>;

std::string FileDigest(const fs::path& file) {
    // 64-bit FNV-1a: enough to tell a changed byte, cheap over the whole install.
    uint64_t h = 1469598103934665603ull;
    std::ifstream in(file, std::ios::binary);
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<uint8_t>(buf[i]);
            h *= 1099511628211ull;
        }
    }
    return std::to_string(fs::file_size(file)) + ":" + std::to_string(h);
}

TreeDigest Digest(const fs::path& root, const fs::path& leftOut = {}) {
    TreeDigest out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != decltype(it)(); ++it) {
        const fs::directory_entry& e = *it;
        if (e.path() == leftOut) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_symlink())
            out[rel] = "link:" + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            out[rel] = "dir";
        else
            out[rel] = FileDigest(e.path());
    }
    return out;
}

// The README's lines of its install section that begin with `start`, run as a
// player runs them: in a shell with `home` as his home folder, XDG_DATA_HOME
// unset and this build standing for build/release. Empty, or what went wrong.
std::string RunReadme(const std::string& start, const fs::path& home) {
    std::istringstream readme(testsupport::ReadFile(std::string(GV_SOURCE_DIR) + "/README.md"));
    std::string script =
        "unset XDG_DATA_HOME\nHOME='" + home.string() + "'\nbuild='" + GV_BINARY_DIR + "'\n";
    bool inSection = false, found = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0)
            inSection = line == "## Install and remove";
        if (!inSection || line.rfind("    " + start, 0) != 0)
            continue;
        for (size_t at; (at = line.find("build/release")) != std::string::npos;)
            line.replace(at, 13, "\"$build\"");
        script += line.substr(4) + " >/dev/null || exit 1\n";
        found = true;
    }
    const fs::path file = home.parent_path() / "readme.sh";
    if (!found || !testsupport::WriteFile(file, script))
        return "no README line begins with " + start;
    const int status = std::system(("sh '" + file.string() + "'").c_str());
    return status == 0 ? "" : script + " ended with " + std::to_string(status);
}

// This process's environment without the variables that name the game's
// folders and its single-instance lock, with `extra` added.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    static const char* const kDropped[] = {
        "GLORVANE_DATA_DIR=", "GLORVANE_USER_DIR=",  "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=",
        "XDG_CACHE_HOME=",    "GLORVANE_CACHE_DIR=", "HOME=",          "ASAN_OPTIONS="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const char* d : kDropped)
            dropped = dropped || entry.rfind(d, 0) == 0;
        if (!dropped)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Starts `exe` with `args` in `cwd` with exactly `env`, its standard error
// into `errors` and its standard output into `output` when they are named.
pid_t Spawn(const fs::path& exe, const fs::path& cwd, const std::vector<std::string>& env,
            const fs::path& errors = {}, std::vector<std::string> args = {},
            const fs::path& output = {}) {
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::string program = exe.string();
    std::vector<char*> argv = {program.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [file, stream] :
             {std::pair{&errors, STDERR_FILENO}, std::pair{&output, STDOUT_FILENO}}) {
            if (file->empty())
                continue;
            const int fd = open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, stream) < 0)
                _exit(126);
        }
        if (chdir(cwd.c_str()) == 0)
            execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Whether the process catches SIGTERM (the windowing system's quit handling
// is in place, so that a SIGTERM ends the game like its window's close box).
bool CatchesStop(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

// Waits up to `seconds` for the child to end; its exit code, -1 for a signal,
// -2 when it still runs.
int WaitExit(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return -2;
}

// The WAV files in `sfx` decoded from an Ogg Vorbis file of the same name in
// `shipped` (a few sounds ship as WAV files of their own).
int DecodedSounds(const fs::path& sfx, const fs::path& shipped) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sfx, ec)) {
        fs::path ogg = shipped / e.path().filename();
        n += e.path().extension() == ".wav" && fs::exists(ogg.replace_extension(".ogg"));
    }
    return n;
}

// Every regular file below `root`, relative to it.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
        if (!e.is_directory())
            files.push_back(fs::relative(e.path(), root).string());
    return files;
}

} // namespace

TEST(InstallFlow, InstalledGameStartsAnywhereKeepsItsTreeAndWritesOnlyToTheUserFolder) {
    apptest::TempDir tmp;
    // The README's install into ~/.local, XDG_DATA_HOME unset: the user
    // folder lies below the prefix. A blank in the home folder's name.
    const fs::path home = tmp.Path() / "a home";
    const fs::path prefix = home / ".local";
    const fs::path xdgCache = tmp.Path() / "xdg-cache";
    const fs::path elsewhere = tmp.Path() / "elsewhere";
    const fs::path runtime = tmp.Path() / "runtime";
    const fs::path desktopRuntime = tmp.Path() / "desktop-runtime";
    for (const fs::path& p : {home, elsewhere, runtime, desktopRuntime})
        fs::create_directories(p);
    // A game the same user has open holds the lock in the desktop's runtime
    // folder; the game started here has a lock of its own.
    const os::SingleInstance openGame("GlorvaneCopyCheckMutex32545", desktopRuntime.string());
    ASSERT_TRUE(openGame.Holds());
    ASSERT_EQ(RunReadme("cmake --install", home), "");
    const fs::path exe = prefix / "bin" / "glorvane";
    const fs::path data = prefix / "share/games/glorvane";
    const fs::path user = prefix / "share" / os::kUserFolderName;
    ASSERT_TRUE(fs::is_regular_file(exe));
    ASSERT_TRUE(fs::is_directory(data / "Data"));
    // The menu's entry starts this executable wherever the prefix lies, not
    // whatever "glorvane" the desktop's PATH finds first.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(prefix / "share/applications")) {
        ++entries;
        EXPECT_NE(testsupport::ReadFile(e.path()).find("\nExec=\"" + exe.string() + "\"\n"),
                  std::string::npos)
            << testsupport::ReadFile(e.path());
    }
    EXPECT_EQ(entries, 1);
    // Nothing a game run writes ships in the install.
    for (const char* written : {"Players", "Objects.log", "glorvane"})
        EXPECT_FALSE(fs::exists(data / written)) << written;
    const fs::path shippedSfx = data / "Data" / "Sfx";
    EXPECT_EQ(DecodedSounds(shippedSfx, shippedSfx), 0);
    const TreeDigest installed = Digest(prefix, user);
    // The install's own list names the folders it made as well, and an install
    // after a removal finds those that hold the player's files already there.
    const std::string ownList = "share/games/glorvane/installed.txt";
    const auto expectInstalled = [&](const char* when) {
        const TreeDigest now = Digest(prefix, user);
        for (const auto& [path, digest] : installed) {
            const auto it = now.find(path);
            EXPECT_TRUE(it != now.end() && (it->second == digest || path == ownList))
                << when << ", changed in the install: " << path;
        }
        for (const auto& [path, digest] : now)
            EXPECT_TRUE(installed.count(path)) << when << ", written into the install: " << path;
    };

    // The installed executable, started from an unrelated folder, finds its
    // data below the prefix and its user folder apart from it: it gets as far
    // as decoding its sounds into its cache folder, and a stop signal ends it
    // normally.
    const fs::path decoded = xdgCache / os::kUserFolderName / "Sfx";
    const char* runtimeBefore = std::getenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = runtimeBefore != nullptr;
    const std::string restoreRuntime = hadRuntime ? runtimeBefore : "";
    setenv("XDG_RUNTIME_DIR", desktopRuntime.c_str(), 1);
    const std::vector<std::string> childEnv =
        ChildEnvironment({"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                          "XDG_CACHE_HOME=" + xdgCache.string(), "ASAN_OPTIONS=detect_leaks=0"});
    const pid_t pid = Spawn(exe, elsewhere, childEnv);
    if (hadRuntime)
        setenv("XDG_RUNTIME_DIR", restoreRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_GT(pid, 0);
    int code = -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (code == -2 && !(CatchesStop(pid) && DecodedSounds(decoded, shippedSfx) > 0) &&
           std::chrono::steady_clock::now() < deadline)
        code = WaitExit(pid, 0.1);
    // A second start while it runs leaves at once, and the running game
    // brings its window to the front.
    const std::string raised = "Another start of the game: the window comes to the front";
    if (code == -2) {
        const pid_t second = Spawn(exe, elsewhere, childEnv);
        ASSERT_GT(second, 0);
        EXPECT_EQ(WaitExit(second, 60.0), 0);
        while (testsupport::ReadFile((user / "Objects.log").string()).find(raised) ==
                   std::string::npos &&
               (code = WaitExit(pid, 0.1)) == -2 && std::chrono::steady_clock::now() < deadline) {
        }
    }
    EXPECT_NE(testsupport::ReadFile((user / "Objects.log").string()).find(raised),
              std::string::npos);
    if (code == -2) {
        kill(pid, SIGTERM);
        code = WaitExit(pid, 120.0);
        if (code == -2)
            kill(pid, SIGKILL);
    }
    EXPECT_EQ(code, 0) << testsupport::ReadFile((user / "Objects.log").string());
    int oggs = 0;
    for (const auto& e : fs::directory_iterator(shippedSfx))
        oggs += e.path().extension() == ".ogg";
    EXPECT_EQ(DecodedSounds(decoded, shippedSfx), oggs);
    EXPECT_TRUE(fs::exists(user / "Objects.log"));

    // A quest on the installed data in-process, with the folders found as the
    // installed executable finds them: a player made, level 1 won, level 2
    // saved and quit, the game restarted and the quest continued.
    {
        os::FolderEnvironment env;
        env.home = home.string();
        env.exeFolder = exe.parent_path().string();
        const fs::path foundData = os::ChooseDataFolder(env, os::HoldsGameData);
        const fs::path foundUser = os::ChooseUserFolder(env);
        ASSERT_EQ(fs::canonical(foundData), fs::canonical(data));
        ASSERT_EQ(foundUser, user);
        FlowHarness h(41, FlowHarness::Folders{foundData, foundUser});
        START_GAME(h);
        CGame* g = &h.Game();
        const std::string name = g->GamePlayerData().Profile()->Name;
        ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 4.0f));
        h.CollectAllGems();
        ASSERT_TRUE(h.PlayOnFromMap(15.0f));
        ASSERT_TRUE(h.RunUntil([&] { return g->GameFlow().SubState() == kSubPlay; }, 4.0f));
        ASSERT_TRUE(h.SaveAndQuit());
        ASSERT_TRUE(h.Restart(43));
        g = &h.Game();
        // An option changed: the game's own pointer, from the main menu.
        ASSERT_TRUE(h.ClickControl(g->Screens->Form(CScreensManager::kMainMenu), 2) &&
                    h.ClickControl(g->Screens->Form(CScreensManager::kOptions), 234) &&
                    h.ClickControl(g->Screens->Form(CScreensManager::kOptions), 230));
        std::string offered;
        bool notice = true;
        ASSERT_TRUE(h.ContinueQuest(&offered, &notice));
        EXPECT_FALSE(notice);
        EXPECT_EQ(offered, "1-2\nNormal");
        EXPECT_EQ(g->GameFlow().Level(), 2);
        EXPECT_EQ(g->GamePlayerData().Profile()->Name, name);
        EXPECT_TRUE(fs::is_regular_file(user / "Players" / name / "Quest.sav"));
    }

    // Afterwards: the install as it was, and nothing written beside the user
    // folder (the working directory and the home folder hold nothing else).
    expectInstalled("after a start and a quest");
    EXPECT_EQ(FilesBelow(elsewhere), std::vector<std::string>{});
    for (const std::string& f : FilesBelow(home))
        EXPECT_TRUE(installed.count(fs::relative(home / f, prefix).string()) ||
                    f.starts_with(".local/share/glorvane/"))
            << f;

    // Installed again, removed with the README's lines: the install as it was,
    // then gone but for the folders other programs share; the player's files
    // whole throughout.
    const auto playersFiles = [&] {
        TreeDigest files = Digest(user, user / os::kEarlierInstallFolder);
        files.erase("Objects.log");
        return files;
    };
    const TreeDigest mine = playersFiles();
    EXPECT_NE(testsupport::ReadFile(user / "Data/Config/Options.ini").find("Cursor=GRAPHICAL"),
              std::string::npos);
    ASSERT_EQ(RunReadme("cmake --install", home), "");
    expectInstalled("installed again");
    EXPECT_EQ(playersFiles(), mine);
    ASSERT_EQ(RunReadme("sh ", home), "");
    for (const auto& [path, digest] : Digest(prefix, user))
        EXPECT_TRUE(digest == "dir" && !path.starts_with("share/games/glorvane") &&
                    !path.starts_with("share/doc/glorvane"))
            << "left by the removal: " << path;
    EXPECT_EQ(playersFiles(), mine);

    // The data of an earlier build's install into ~/.local, which lay in the
    // user folder, beside the player's files; then the game installed and
    // started again: nothing of the earlier data stands over the new, the
    // log says so, the player's files are whole and the install as it was.
    const fs::path stage = fs::path(GV_BINARY_DIR) / "stage/data";
    for (const auto& e : fs::recursive_directory_iterator(stage)) {
        const fs::path to = user / fs::relative(e.path(), stage);
        if (e.is_directory())
            fs::create_directories(to);
        else if (!fs::exists(to))
            fs::copy_file(e.path(), to);
    }
    ASSERT_EQ(RunReadme("cmake --install", home), "");
    const pid_t again = Spawn(exe, elsewhere, childEnv);
    ASSERT_GT(again, 0);
    code = -2;
    const auto upBy = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (code == -2 && !CatchesStop(again) && std::chrono::steady_clock::now() < upBy)
        code = WaitExit(again, 0.1);
    if (code == -2) {
        kill(again, SIGTERM);
        code = WaitExit(again, 120.0);
    }
    EXPECT_EQ(code, 0);
    EXPECT_NE(testsupport::ReadFile(user / "Objects.log")
                  .find(" files an earlier install left in the user folder " + user.string()),
              std::string::npos)
        << testsupport::ReadFile(user / "Objects.log");
    for (const auto& [path, digest] : Digest(data))
        EXPECT_TRUE(digest == "dir" || path == "Data/Config/Options.ini" ||
                    !fs::exists(user / path))
            << "an earlier install's file over the data: " << path;
    EXPECT_EQ(playersFiles(), mine);
    expectInstalled("after the upgrade");
}

// Folders the game cannot work with are told as it starts: which folder, what
// is wrong and which variable chooses another, on the terminal and in the log
// (where there can be one, not among the data); without its data, or with a
// user folder that meets it, the game stops with the error box, which says
// so in a player's words first, names the data folder on a line of its own
// and keeps every line to what a screen holds.
TEST(InstallFlow, FolderProblemsAreToldAtStartWithTheVariableToSet) {
    apptest::TempDir tmp;
    const fs::path exe = fs::path(GV_BINARY_DIR) / "glorvane";
    ASSERT_TRUE(fs::is_regular_file(exe));
    // Where a player unpacks a download.
    const fs::path downloads = tmp.Path() / "Downloads/glorvane-1.08-linux-x86_64/share";
    const fs::path emptyData = downloads / "glorvane";
    const fs::path runtime = tmp.Path() / "runtime";
    fs::create_directories(emptyData);
    fs::create_directories(runtime);
    const fs::path plainFile = tmp.Path() / "user-file";
    ASSERT_TRUE(testsupport::WriteFile(plainFile, "not a folder"));
    const fs::path dataFile = downloads / "glorvane.tar";
    ASSERT_TRUE(testsupport::WriteFile(dataFile, "not a folder"));
    // A data folder that the user folder meets: the game stops before it writes
    // anything in it.
    const fs::path shared = tmp.Path() / "shared";
    fs::create_directories(shared / "Data");
    fs::create_directory_symlink(shared, tmp.Path() / "link");
    const TreeDigest sharedBefore = Digest(shared);
    // A user folder whose name is longer than the system takes, in folders
    // that are there as far as a name reaches: the game cannot tell where it
    // lies, and says so; its box still fits a screen.
    const std::string level(200, 'u');
    fs::path tooLong = tmp.Path();
    while ((tooLong / level).string().size() < 4096)
        fs::create_directory(tooLong /= level);
    tooLong /= level;
    struct Row {
        fs::path data, user;
        bool userUsable;
        std::string dataFault, meet;
        std::string says = ""; // how the box begins, when not as the others
    };
    const Row rows[] = {
        {shared, shared, true, "", "is"},
        {shared, tooLong, true, "",
         std::string("cannot be told apart (") + std::strerror(ENAMETOOLONG) + ") from",
         "The game cannot start: it cannot check that it would save the players' files apart"},
        {shared, shared / "Players", true, "", "lies inside"},
        {shared / "games", shared, true, "", "holds"},
        {shared, tmp.Path() / "link", true, "", "is"},
        {emptyData, tmp.Path() / "user", true, "holds no game data (no \"Data\" folder in it)", ""},
        {emptyData, plainFile, false, "holds no game data", ""},
        {downloads / "glorvane-data", tmp.Path() / "user", true, "does not exist", ""},
        {dataFile, tmp.Path() / "user", true, "is a file, not a folder", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data.string() + " " + row.user.string());
        const fs::path errors = tmp.Path() / "stderr.txt";
        const pid_t pid =
            Spawn(exe, tmp.Path(),
                  ChildEnvironment({"GLORVANE_DATA_DIR=" + row.data.string(),
                                    "GLORVANE_USER_DIR=" + row.user.string(),
                                    "XDG_RUNTIME_DIR=" + runtime.string(),
                                    "HOME=" + tmp.Path().string(), "ASAN_OPTIONS=detect_leaks=0"}),
                  errors);
        ASSERT_GT(pid, 0);
        int code = WaitExit(pid, 120.0);
        if (code == -2) {
            kill(pid, SIGKILL);
            code = WaitExit(pid, 10.0);
        }
        EXPECT_EQ(code, 4);
        const std::string told = testsupport::ReadFile(errors);
        const std::string dataNote =
            row.meet.empty() ? "The data folder " + row.data.string() + " " + row.dataFault
                             : "The user folder " + row.user.string() + " " + row.meet +
                                   " the data folder " + row.data.string();
        ASSERT_NE(told.find(dataNote), std::string::npos) << told;
        EXPECT_NE(
            told.find(row.meet.empty() ? "Set GLORVANE_DATA_DIR to" : "Set GLORVANE_USER_DIR to"),
            std::string::npos)
            << told;
        EXPECT_EQ(testsupport::ReadFile(emptyData.parent_path() / "glorvane.tar"), "not a folder");

        // The error box, written to the terminal without a display as
        // "Error!: " and its lines.
        const size_t box = told.find("Error!: ");
        ASSERT_NE(box, std::string::npos) << told;
        std::vector<std::string> lines;
        std::istringstream text(told.substr(box + 8));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        ASSERT_GE(lines.size(), 4u) << told;
        // Its OK on a 768-pixel screen: a desktop's dialog takes some 30
        // pixels a line, with its title and its button.
        EXPECT_LE(lines.size(), 20u) << told;
        const std::string says = !row.says.empty() ? row.says
                                 : row.meet.empty()
                                     ? "The game cannot start: its pictures and sounds"
                                     : "The game cannot start: it would save";
        std::string joined;
        for (const std::string& line : lines)
            joined += " " + line;
        EXPECT_EQ(joined.rfind(" " + says, 0), 0u) << told;
        const auto folderLine = std::find(lines.begin(), lines.end(), row.data.string());
        EXPECT_NE(folderLine, lines.end()) << told;
        for (const std::string& line : lines) {
            const bool userLine = row.user.string().find(line) != std::string::npos;
            EXPECT_LE(line.size(), &line == &*folderLine || userLine ? 150u : 72u) << line;
        }
        EXPECT_NE(joined.find(row.dataFault.substr(0, 12)), std::string::npos) << told;
        EXPECT_NE(
            joined.find(row.meet.empty() ? "Set GLORVANE_DATA_DIR to" : "Set GLORVANE_USER_DIR to"),
            std::string::npos)
            << told;
        if (!row.meet.empty()) {
            if (row.user != tooLong) {
                EXPECT_NE(std::find(lines.begin(), lines.end(), row.user.string()), lines.end());
            } else {
                EXPECT_EQ(told.find("would save the players' files among"), std::string::npos)
                    << told;
            }
            EXPECT_EQ(Digest(shared), sharedBefore) << "written among the data";
            continue;
        }
        EXPECT_NE(joined.find("(Unable to load Loading Texture)"), std::string::npos) << told;

        const std::string userNote = "The user folder " + row.user.string() + " is not a folder";
        if (row.userUsable) {
            EXPECT_EQ(told.find("The user folder"), std::string::npos) << told;
            EXPECT_NE(testsupport::ReadFile(row.user / "Objects.log").find(dataNote),
                      std::string::npos);
        } else {
            EXPECT_NE(told.find(userNote), std::string::npos) << told;
            EXPECT_NE(told.find("Set GLORVANE_USER_DIR to"), std::string::npos) << told;
            EXPECT_EQ(testsupport::ReadFile(plainFile), "not a folder");
        }
    }
}

// The command line as a Linux program answers it, before anything of the game
// starts (nothing is written in the home folder): the usage, naming every
// setting the manual page describes, or the version the package carries, on
// standard output and exit 0; an argument the game does not take on
// standard error, and a failure; so is an answer that cannot be written.
TEST(InstallFlow, HelpAndVersionAreAnsweredWithoutStartingTheGame) {
    apptest::TempDir tmp;
    const fs::path exe = fs::path(GV_BINARY_DIR) / "glorvane";
    ASSERT_TRUE(fs::is_regular_file(exe));
    const std::string page =
        testsupport::ReadFile(fs::path(GV_BINARY_DIR) / "packaging/plain/glorvane.6");
    std::smatch version;
    ASSERT_TRUE(std::regex_search(page, version, std::regex("\"(glorvane [0-9.]+)\""))) << page;
    std::vector<std::string> settings;
    const std::regex named("\n\\.B (GLORVANE_[A-Z0-9_]+)\n");
    for (std::sregex_iterator it(page.begin(), page.end(), named), end; it != end; ++it)
        settings.push_back((*it)[1]);
    ASSERT_GE(settings.size(), 10u);
    const fs::path home = tmp.Path() / "home";
    fs::create_directories(home);
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string out, err; // how each begins
        bool full = false;    // standard output on a full disk
    };
    const std::string noSpace = std::strerror(ENOSPC);
    const Row rows[] = {
        {{"--help"}, 0, "Usage: glorvane [--help | --version]\n", ""},
        {{"--version"}, 0, version[1].str() + "\n", ""},
        {{"--frobnicate"}, 2, "", "glorvane: unknown option '--frobnicate'\n"},
        {{"--help", "level1"}, 2, "", "glorvane: unexpected argument 'level1'\n"},
        {{"--help"}, 1, "", "glorvane: cannot write the usage: " + noSpace + "\n", true},
        {{"--version"}, 1, "", "glorvane: cannot write the version: " + noSpace + "\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front());
        const fs::path out = row.full ? "/dev/full" : tmp.Path() / "out.txt",
                       err = tmp.Path() / "err.txt";
        const pid_t pid =
            Spawn(exe, tmp.Path(),
                  ChildEnvironment({"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + home.string(),
                                    "ASAN_OPTIONS=detect_leaks=0"}),
                  err, row.args, out);
        ASSERT_GT(pid, 0);
        int code = WaitExit(pid, 60.0);
        if (code == -2) {
            kill(pid, SIGKILL);
            code = WaitExit(pid, 10.0);
        }
        EXPECT_EQ(code, row.code);
        const std::string said = row.full ? "" : testsupport::ReadFile(out),
                          told = testsupport::ReadFile(err);
        EXPECT_EQ(said.substr(0, row.out.size()), row.out) << said;
        EXPECT_EQ(told.substr(0, row.err.size()), row.err) << told;
        EXPECT_TRUE(row.code == 0 ? told.empty() : said.empty()) << said << told;
        if (row.code == 0 && row.args.front() == "--help") {
            for (const std::string& setting : settings)
                EXPECT_NE(said.find("\n  " + setting + " "), std::string::npos) << setting;
        }
        if (row.args.front() == "--version" && !row.full) {
            EXPECT_EQ(said, row.out);
        }
        EXPECT_EQ(FilesBelow(home), std::vector<std::string>{}) << "the game started";
    }
}
