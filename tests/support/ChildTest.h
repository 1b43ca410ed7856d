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
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

struct ChildEnd {
    bool ended = false; // within its time, else killed
    int status = 0;     // waitpid's
    // Seen ended: its end of a pipe closed (EndSeen, the files an end closes
    // first), not its process's teardown, which a sanitizer's or a loaded
    // machine's makes long.
    std::chrono::steady_clock::time_point at;
    std::string output; // its stdout and stderr
    bool Exited(int code) const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// The child's end of the pipe its parent watches.
constexpr int kChildEndFd = 99;
// Tells the parent the child's part has ended.
inline void EndSeen() { close(kChildEndFd); }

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
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        ends[0] = ends[1] = -1;
    posix_spawn_file_actions_adddup2(&actions, ends[1], kChildEndFd);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        end.output = "the child could not be started";
        return end;
    }
    const auto until = std::chrono::steady_clock::now() + most;
    end.ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) < 0) {
            if (left.count() > 0 && errno == EINTR)
                continue;
            break;
        }
        char byte;
        if (p.revents != 0 && read(ends[0], &byte, 1) <= 0) {
            end.ended = true;
            break;
        }
    }
    end.at = std::chrono::steady_clock::now();
    close(ends[0]);
    while (end.ended && waitpid(child, &end.status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!end.ended || waitpid(child, &end.status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &end.status, 0);
        end.ended = false;
    }
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    end.output = text.str();
    return end;
}

} // namespace testsupport
