#pragma once
// Runs a piece of a test as a player without root's rights would. Root may
// write in any folder, so a folder a player cannot write in is only seen as
// such by another user: as root the piece runs in a forked child that first
// becomes nobody/nogroup; as anyone else it runs here as it is. The piece
// answers with a string (what it saw), which comes back through a pipe: a
// check made inside it would be lost with the child, so check the answer.
// Folders the piece uses must be reachable by that user: a TempDir is made
// 0700, so open it with chmod 0711 (or wider where the piece writes).
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// The user and group "nobody" and "nogroup" have on most systems.
constexpr uid_t kUnprivilegedId = 65534;

// Runs the piece in a forked child, which first runs `prepare` (it fails the
// test when that answers false), and hands back the piece's answer.
inline std::string InChild(const std::function<bool()>& prepare,
                           const std::function<std::string()>& piece) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for the child";
        return {};
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork the child";
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        // _exit: neither the test's exit handlers nor the leak check run twice.
        close(fds[0]);
        if (!prepare())
            _exit(2);
        const std::string said = piece();
        size_t at = 0;
        while (at < said.size()) {
            const ssize_t n = write(fds[1], said.data() + at, said.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(3);
            at += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the child failed (status " << status
                      << "; 2: it could not prepare, such as drop root's rights)";
    return said;
}

inline std::string AsUnprivileged(const std::function<std::string()>& piece) {
    if (geteuid() != 0)
        return piece();
    return InChild(
        [] {
            return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 &&
                   setuid(kUnprivilegedId) == 0;
        },
        piece);
}

} // namespace testsupport
