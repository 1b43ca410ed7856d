// The program entry run in-process on the offscreen driver: the single-instance
// guard, the exit code and message of a failed initialisation, the object log
// of a whole run with the icon it gives the window, and the title from
// "appname.txt".
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "app/AppMain.h"
#include "app/Game.h"
#include "app/core/AppTestSupport.h"
#include "platform/backends/WindowManagerModel.h"
#include "platform/image/Image.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/TextFile.h"
#include "support/ChildTest.h"
#include "support/HungReads.h"
#include "support/TempDir.h"

using namespace apptest;

namespace {

constexpr const char* kMutexName = "GlorvaneCopyCheckMutex32545";

// A stop asked of the game as a player's session would: a stop signal, or the
// window's close.
void AskStop(bool bySignal) {
    if (bySignal) {
        kill(getpid(), SIGTERM);
        return;
    }
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
}

} // namespace

TEST(AppEntry, SecondInstanceLeavesAtOnceWithZero) {
    TempDir lock;
    TempDir work;
    EnterDir enter(work.Path());
    os::SingleInstance first(kMutexName, lock.Path().string());
    ASSERT_TRUE(first.Holds());

    AppOptions options;
    options.lockFolder = lock.Path().string();
    options.exitAfterFrames = 1;
    EXPECT_EQ(AppMain(options), 0);
    // It left before opening anything: no window, no log; only its wish that
    // the running game come to the front.
    EXPECT_FALSE(fs::exists(work.Path() / "Objects.log"));
    EXPECT_TRUE(first.TakeRaiseRequest());
    EXPECT_FALSE(first.TakeRaiseRequest());
}

TEST(AppEntry, MissingFontEndsWithCodeFourAndTheMessage) {
    GameCopy game;
    if (!game.Missing().empty())
        GTEST_SKIP() << game.Missing();
    fs::remove(game.Path() / "Data" / "Fonts" / "Font.tga");
    TempDir lock;
    TempDir user; // apart from the data: the entry refuses a user folder that meets it
    EnterDir enter(user.Path(), game.Path());

    AppOptions options;
    options.lockFolder = lock.Path().string();
    options.exitAfterFrames = 5;
    ::testing::internal::CaptureStderr();
    const int code = AppMain(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 4);
    // Without a display the message box goes to stderr, titled "Error!": what
    // is wrong in a player's words, then what failed.
    EXPECT_NE(err.find("Error!: The game cannot start: one of its files is missing or damaged.\n"
                       "\n(Unable to load Font Texture)"),
              std::string::npos)
        << err;
    const std::string log = ReadFile(user.Path() / "Objects.log");
    EXPECT_TRUE(InOrder(log, {"Begin log\n", "Unable to load Font Texture!\n", "End of log\n"}));
}

TEST(AppEntry, InitFailingAfterTheSplashEndsWithCodeFour) {
    // With the splash pictures in place Init runs from the main loop when they
    // end; its failure still ends the program with code 4.
    GameCopy game;
    if (!game.Missing().empty())
        GTEST_SKIP() << game.Missing();
    const fs::path source = GV_GAME_DIR;
    if (!fs::exists(source / "fsdata" / "splash1.jpg") ||
        !fs::exists(source / "fsdata" / "splash2.jpg"))
        GTEST_SKIP() << "the game folder has no splash pictures";
    fs::copy(source / "fsdata", game.Path() / "fsdata", fs::copy_options::recursive);
    fs::remove(game.Path() / "Data" / "Fonts" / "Font.uxd");
    TempDir lock;
    TempDir user;
    EnterDir enter(user.Path(), game.Path());

    AppOptions options;
    options.lockFolder = lock.Path().string();
    options.exitAfterFrames = 2000;  // the splash lasts 8 s at most
    options.minFrameMs = 5;
    ::testing::internal::CaptureStderr();
    const int code = AppMain(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 4);
    EXPECT_NE(err.find("\n(Unable to load Font.uxd)"), std::string::npos) << err;
}

TEST(AppEntry, LogHoldsStartAndShutDownInOrder) {
    GameCopy game;
    if (!game.Missing().empty())
        GTEST_SKIP() << game.Missing();
    TempDir lock;
    TempDir user;
    EnterDir enter(user.Path(), game.Path());
    AppOptions options;
    options.lockFolder = lock.Path().string();
    options.exitAfterFrames = 30;
    options.minFrameMs = 0;
    wmtest::g_wm = {};
    ASSERT_EQ(AppMain(options), 0);

    // The desktop was given the game's own icon, as its picture shows it.
    img::Image icon;
    ASSERT_EQ(img::DecodeFile((game.Path() / "Data/Gfx/Icon.png").string(), icon),
              img::DecodeError::None);
    std::vector<uint32_t> argb;
    for (size_t i = 0; i + 3 < icon.rgba.size(); i += 4)
        argb.push_back(uint32_t{icon.rgba[i + 3]} << 24 | uint32_t{icon.rgba[i]} << 16 |
                       uint32_t{icon.rgba[i + 1]} << 8 | icon.rgba[i + 2]);
    EXPECT_EQ(wmtest::g_wm.iconWidth, icon.width);
    EXPECT_EQ(wmtest::g_wm.iconHeight, icon.height);
    EXPECT_TRUE(wmtest::g_wm.icon == argb) << "the window's icon is not the game's";

    const std::string log = ReadFile(user.Path() / "Objects.log");
    EXPECT_TRUE(InOrder(log, {" Begin log\n", " Ver.1.08", " \n", " Creating Direct3D object...",
                              " Creating Renderer...", "End of log\n"}));
    // The log was truncated at start and the end line is the last entry.
    EXPECT_EQ(log.rfind("Begin log"), log.find("Begin log"));
    const std::string end = "End of log\n";
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
    EXPECT_EQ(log.find("Unable to"), std::string::npos) << log;
    // The video settings went back to the options file.
    const std::string options_ini = ReadFile(user.Path() / "Data" / "Config" / "Options.ini");
    EXPECT_NE(options_ini.find("Width"), std::string::npos) << options_ini;
    // A first start (the size left to the game) opened the window at the size
    // the game chose, never at another one resized after.
    EXPECT_EQ(options_ini.find("Width=640"), std::string::npos) << options_ini;
    EXPECT_EQ(wmtest::g_wm.resizes, 0);
    EXPECT_NE(options_ini.find("Profile"), std::string::npos) << options_ini;
}

// A start on a machine short of what the game would use: no sound device,
// and a runtime folder the user's group may write in. The log a player would
// send says where the lock went instead, and the sound line names the lines
// that follow from it.
TEST(AppEntry, LogTellsWhatTheMachineLacksAndWhatFollowsFromIt) {
    GameCopy game;
    if (!game.Missing().empty())
        GTEST_SKIP() << game.Missing();
    TempDir runtime;
    TempDir state;
    TempDir user;
    fs::permissions(runtime.Path(), fs::perms(0770));
    testsupport::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.Path().c_str());
    testsupport::ScopedEnv stateEnv("XDG_STATE_HOME", state.Path().c_str());
    testsupport::ScopedEnv noSound("SDL_AUDIODRIVER", "no-such-output");
    EnterDir enter(user.Path(), game.Path());
    AppOptions options;
    options.exitAfterFrames = 30;
    options.minFrameMs = 0;
    ASSERT_EQ(AppMain(options), 0);

    const std::string log = ReadFile(user.Path() / "Objects.log");
    EXPECT_NE(log.find("is not kept in XDG_RUNTIME_DIR (" + runtime.Path().string() +
                       "): that folder is not the user's own or others can write in it; it is "
                       "kept in " +
                       (state.Path() / os::kUserFolderName).string() + " instead\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(InOrder(log, {"No sound device could be opened (", "\"Error loading Sfx!\"",
                              "\"Unable to create music stream\"", "follow from it\n",
                              "Error loading Sfx!\n", "Unable to create music stream"}));
}

// In a process of its own: a close the main thread does not answer within the
// stop watchdog's time (a loading step longer than that on a loaded machine)
// ends the process at once, as it ends the game, and would end this
// executable's other tests with it, unseen.
TEST(AppEntry, ClosingTheWindowWhileLoadingEndsTheGame) {
    TempDir folder; // the child's own temporary folders, left by such an end
    const testsupport::ScopedEnv tmp("TMPDIR", folder.Path().c_str());
    const testsupport::ChildEnd child = testsupport::RunTestInChild(
        "AppEntry.DISABLED_ClosingTheWindowWhileLoadingHere", folder.Path() / "output",
        std::chrono::seconds(240));
    ASSERT_TRUE(child.ended) << "the game did not end on the close\n" << child.output;
    EXPECT_TRUE(child.Exited(0)) << child.output;
}

TEST(AppEntry, DISABLED_ClosingTheWindowWhileLoadingHere) {
    GameCopy game;
    if (!game.Missing().empty())
        GTEST_SKIP() << game.Missing();
    TempDir lock;
    TempDir user;
    EnterDir enter(user.Path(), game.Path());
    // The close request waits in the queue the game reads during its loading.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    AppOptions options;
    options.lockFolder = lock.Path().string();
    options.exitAfterFrames = 30;
    options.minFrameMs = 0;
    const int code = AppMain(options);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(code, 0);
    // The loading ended there: the player's options were never written back.
    const std::string options_ini = ReadFile(user.Path() / "Data" / "Config" / "Options.ini");
    EXPECT_EQ(options_ini.find("Profile"), std::string::npos) << options_ini;
    EXPECT_EQ(ReadFile(user.Path() / "Objects.log").find("Unable to"), std::string::npos)
        << ReadFile(user.Path() / "Objects.log");
    // The start over, the main thread reads on itself again.
    {
        testsupport::HungReads after({"appname.txt"}, std::chrono::seconds(0),
                                     std::this_thread::get_id());
        ReadAppTitle();
        EXPECT_EQ(after.Spared().size(), 1u) << "the main thread's reads still run aside";
    }
    // (A stop signal, and a close while a read is held: AStopEndsAStartHeldInARead.)
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

namespace {

// What a start held in a read gets from the test that runs it in a process of
// its own (AStopEndsAStartHeldInARead), through its environment.
constexpr const char* kHeldRead = "GV_TEST_HELD_READ";   // the file whose read hangs
constexpr const char* kHeldOnMain = "GV_TEST_HELD_ON_MAIN"; // "1": on the main thread too
constexpr const char* kHeldStop = "GV_TEST_HELD_STOP";   // "signal" or "close"
constexpr const char* kHeldFolders = "GV_TEST_HELD_FOLDERS"; // game, user, lock: one a line
constexpr const char* kHeldStamp = "GV_TEST_HELD_STAMP"; // the stop's moment, written there
// The child's own ends besides the game's code.
constexpr int kNeverHeld = 5, kReadOnMain = 6;

} // namespace

// A start held in a read of the data folder that never returns (a mount that
// does not answer) and a stop asked meanwhile: the game ends within a second,
// its log ended where it can be, nothing of the player's written. A stop
// signal is heard whatever the main thread waits on, through the game's own
// handlers; so is the window's close, the start's reads running off the main
// thread (on one core too), which hears the window meanwhile. Each row starts
// the game in a process of its own (the test below, run by name): a signal and
// its handlers reach the whole process.
TEST(AppEntry, AStopEndsAStartHeldInARead) {
    GameCopy game;
    if (!game.Missing().empty())
        GTEST_SKIP() << game.Missing();
    struct Row {
        const char* file;
        bool onMain; // held on the main thread too
        const char* stop;
        const char* threads;
    } const rows[] = {
        {"Strings.txt", true, "signal", "2"},    // before the loading
        {"Strings.txt", true, "close", "2"},
        {"Loading.jpg", true, "signal", "2"},    // the loading's own picture
        {"Loading.jpg", true, "close", "2"},
        {"FieldFrame.png", true, "signal", "2"}, // the look whether it is there
        {"FieldFrame.png", true, "close", "1"},
        {"Gems.cfg", true, "signal", "2"},
        {"Gems.cfg", true, "close", "2"},
        {"Map.uxf", true, "signal", "2"},
        {"Map.uxf", true, "close", "1"},
        {"Upgrade.wav", false, "close", "2"},     // the sound step's checks, one read
        {"SkinCorners.png", false, "close", "1"}, // a check of the loading, one core
        {"/Gfx/Flare.jpg", false, "signal", "2"}, // the loading's first game picture
    };
    // Each ends with a thread still held in the read, as the game ends then:
    // no leak of the thread sanitizer's, nor its second's wait for the thread.
    const char* tsan = std::getenv("TSAN_OPTIONS");
    const testsupport::ScopedEnv leaks(
        "TSAN_OPTIONS",
        (std::string(tsan ? tsan : "") + ":report_thread_leaks=0:atexit_sleep_ms=0").c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + ", " + row.stop + ", " + row.threads + " threads");
        TempDir user, lock;
        const fs::path stamp = lock.Path() / "stamp", output = lock.Path() / "output";
        testsupport::ScopedEnv file(kHeldRead, row.file), onMain(kHeldOnMain, row.onMain ? "1" : "0"),
            stop(kHeldStop, row.stop), threads("GLORVANE_LOAD_THREADS", row.threads),
            folders(kHeldFolders, (game.Path().string() + "\n" + user.Path().string() + "\n" +
                                   lock.Path().string())
                                      .c_str()),
            stampAt(kHeldStamp, stamp.c_str()),
            // The game's own handlers, not the video system's (which would
            // turn the signal into a close), hear a signal.
            sdlHandlers("SDL_NO_SIGNAL_HANDLERS", std::string(row.stop) == "signal" ? "1" : nullptr);
        const testsupport::ChildEnd child = testsupport::RunTestInChild(
            "AppEntry.DISABLED_StartHeldInARead", output, std::chrono::seconds(90));
        ASSERT_TRUE(child.ended) << "the start held in the read never ended\n" << child.output;
        const auto ended = child.at;
        ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
        EXPECT_EQ(WEXITSTATUS(child.status), 0)
            << (WEXITSTATUS(child.status) == kNeverHeld  ? "the read was never held off the main thread"
                : WEXITSTATUS(child.status) == kReadOnMain ? "the loading read it on the main thread"
                                                           : "the game failed")
            << "\n"
            << child.output;
        const std::string sent = ReadFile(stamp);
        ASSERT_FALSE(sent.empty()) << "no stop was asked\n" << ReadFile(output);
        const auto stopped = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(std::stoll(sent)));
        EXPECT_GT(ended, stopped) << "its end was seen before the stop";
        EXPECT_LT(ended - stopped, std::chrono::seconds(1)) << "the game waited for the read";
        const std::string log = ReadFile(user.Path() / "Objects.log");
        const std::string end = "End of log\n";
        EXPECT_TRUE(log.size() >= end.size() && log.substr(log.size() - end.size()) == end) << log;
        EXPECT_EQ(ReadFile(user.Path() / "Data" / "Config" / "Options.ini").find("Profile"),
                  std::string::npos)
            << "the loading went on to its end";
    }
}

// One row of the test above, in its own process: the game started with the
// read of one file held until the test ends (or 20 s: a game that waited for
// it ends late rather than never), and a stop asked once it is.
TEST(AppEntry, DISABLED_StartHeldInARead) {
    const char* file = std::getenv(kHeldRead);
    const char* folders = std::getenv(kHeldFolders);
    if (!file || !folders)
        GTEST_SKIP() << "run by AppEntry.AStopEndsAStartHeldInARead";
    std::vector<std::string> paths;
    for (std::string rest = folders; !rest.empty();) {
        const size_t line = rest.find('\n');
        paths.push_back(rest.substr(0, line));
        rest = line == std::string::npos ? std::string() : rest.substr(line + 1);
    }
    ASSERT_EQ(paths.size(), 3u);
    const bool bySignal = std::string(std::getenv(kHeldStop)) == "signal";
    const bool onMain = std::string(std::getenv(kHeldOnMain)) == "1";
    EnterDir enter(paths[1], paths[0]);
    testsupport::HungReads hung({file}, std::chrono::seconds(20),
                                onMain ? std::thread::id() : std::this_thread::get_id());
    std::atomic<bool> over{false};
    std::thread stopper([&] {
        std::ofstream stamp(std::getenv(kHeldStamp)); // opened before the stop's moment
        while (!hung.Held(std::chrono::seconds(0))) {
            if (over.load())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stamp << std::chrono::steady_clock::now().time_since_epoch().count() << std::flush;
        AskStop(bySignal);
    });
    AppOptions options;
    options.lockFolder = paths[2];
    options.exitAfterFrames = 30;
    options.minFrameMs = 0;
    const int code = AppMain(options);
    testsupport::EndSeen(); // the game's end, not the process's teardown
    over = true;
    hung.Release();
    stopper.join();
    // Ended here: what is left of the process (a read still held) is no
    // part of the row.
    std::_Exit(!hung.Spared().empty() ? kReadOnMain
               : !hung.Held(std::chrono::seconds(0)) ? kNeverHeld
               : code);
}

TEST(AppEntry, TitleIsTheFirstLineOfAppName) {
    TempDir dir;
    EnterDir enter(dir.Path());
    EXPECT_EQ(ReadAppTitle(), "The Glorvane of Quolvarin");  // no file

    dir.Write("appname.txt", "Quest of Stones\r\nsecond line\r\n");
    EXPECT_EQ(ReadAppTitle(), "Quest of Stones");
    dir.Write("appname.txt", "\xEF\xBB\xBFWith a mark");
    EXPECT_EQ(ReadAppTitle(), "With a mark");
    dir.Write("appname.txt", "\n\nlater");
    EXPECT_EQ(ReadAppTitle(), "The Glorvane of Quolvarin");  // the first line is empty
    dir.Write("appname.txt", std::string(5000, 'x'));
    EXPECT_EQ(ReadAppTitle(), "The Glorvane of Quolvarin");  // no title is that long
}
