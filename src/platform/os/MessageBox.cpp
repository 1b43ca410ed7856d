#include "platform/os/MessageBox.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace os {
namespace {

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

// SDL falls back to an X11 dialog even when the offscreen driver is active, so
// a headless run with DISPLAY set would block on an invisible dialog. Decide
// up front whether a dialog can be seen at all.
bool DisplayAvailable() {
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

// The desktop's dialog runs in a process of its own that the toolkit starts
// (on X11 and on Wayland alike): ended, its wait ends as with OK.
void EndChildProcesses() {
    const pid_t self = getpid();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...": the command may hold blanks.
        const size_t close = line.rfind(')');
        char state = 0;
        long parent = 0;
        if (close != std::string::npos &&
            std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 &&
            parent == self)
            kill(static_cast<pid_t>(std::stol(name)), SIGTERM);
    }
}

// Set on the thread that shows the dialog.
thread_local bool tShowsDialog = false;

// SDL shows its X11 dialog from a child forked without a new program, which
// keeps the game's stop handler (a flag no one reads there): the stop sent
// to it by EndChildProcesses would be caught and the dialog would outlive
// the game. A child forked for the dialog ends on a stop, as any program.
void StopsEndTheDialogsChild() {
    if (!tShowsDialog)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

} // namespace

bool WaitForDialog(const std::function<bool()>& dialog, const std::function<bool()>& stopAsked) {
    auto shown = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = shown->get_future();
    static std::once_flag hooked;
    std::call_once(hooked, [] { pthread_atfork(nullptr, nullptr, StopsEndTheDialogsChild); });
    std::thread waiting([shown, dialog] {
        tShowsDialog = true;
        shown->set_value(dialog());
    });
    constexpr auto kLook = std::chrono::milliseconds(50);
    bool stopped = false;
    while (answer.wait_for(kLook) != std::future_status::ready) {
        if (stopped || !stopAsked())
            continue;
        stopped = true;
        EndChildProcesses();
        // A dialog that does not end with its process is left to the
        // program's end.
        if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            waiting.detach();
            return true;
        }
    }
    waiting.join();
    return answer.get() || stopped;
}

bool ShowMessageBox(const std::string& title, const std::string& text,
                    const std::function<bool()>& stopAsked) {
    const auto dialog = [title, text] { // a dialog left to the end outlives this call
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(),
                                        nullptr) == 0;
    };
    if (DisplayAvailable() && (stopAsked ? WaitForDialog(dialog, stopAsked) : dialog()))
        return true;
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    return false;
}

} // namespace os
