#pragma once
// One test of this executable (disabled ones too, by name) run in a process of
// its own, with this process's environment: what a signal, a handler or a pool
// made once for the process would share with the other tests stays in it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

struct ChildEnd {
    bool ended = false; // within its time, else killed
    int status = 0;     // waitpid's
    std::chrono::steady_clock::time_point at; // seen ended
    std::string output; // its stdout and stderr
    bool Exited(int code) const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs `test` ("Suite.Name"), its output written to `output`, and kills it
// once `most` has passed.
inline ChildEnd RunTestInChild(const std::string& test, const std::filesystem::path& output,
                               std::chrono::seconds most) {
    ChildEnd end;
    const std::string filter = "--gtest_filter=" + test;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {const_cast<char*>(exe.c_str()),
                    const_cast<char*>("--gtest_also_run_disabled_tests"),
                    const_cast<char*>(filter.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        end.output = "the child could not be started";
        return end;
    }
    const auto until = std::chrono::steady_clock::now() + most;
    end.ended = true;
    while (waitpid(child, &end.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(child, SIGKILL);
            waitpid(child, &end.status, 0);
            end.ended = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.at = std::chrono::steady_clock::now();
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    end.output = text.str();
    return end;
}

} // namespace testsupport
