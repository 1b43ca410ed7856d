#include "platform/os/StopWatchdog.h"

#include "platform/os/TextFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace os {

namespace {

constexpr char kStop = 's';
constexpr char kDisarm = 'd';

// The pipe the handler writes to, made once and kept (a handler that read
// its number never writes to a descriptor closed or reused since), and
// whether a byte is wanted there.
std::atomic<int> gWriteEnd{-1};
std::atomic<bool> gArmed{false};

struct Watch {
    std::thread thread;
    int readEnd = -1;
    sigset_t before; // the arming thread's mask before Arm
};

// Never destroyed: a thread still watching at the exit is no fault.
Watch& TheWatch() {
    static Watch* watch = new Watch;
    return *watch;
}

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The next byte of the pipe, or 0 when none came within `ms` (-1: wait on).
char NextByte(int fd, int ms) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, ms);
        if (n < 0 && errno == EINTR)
            continue; // the stop's handler ran here: its byte follows
        if (n <= 0)
            return 0;
        char byte = 0;
        const ssize_t got = read(fd, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return kDisarm; // the pipe is broken: nothing to watch
    }
}

void WatchForAStop(int readEnd, const std::function<void()>& last) {
    // This thread takes the stop signals whatever the main thread waits on.
    const sigset_t stops = StopSignals();
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    char byte = NextByte(readEnd, -1);
    if (byte != kStop)
        return;
    const auto until = std::chrono::steady_clock::now() + StopWatchdog::kAnswerWithin;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        byte = left.count() > 0 ? NextByte(readEnd, static_cast<int>(left.count())) : 0;
        if (byte == kDisarm)
            return;
        if (byte == 0)
            break;
    }
    if (last)
        last();
    // A thread held in the kernel (a read a mount took and never answers)
    // holds the process past its exit, with every file it has open: the
    // window, whose connection goes with them, would stay on the screen.
    close_range(3, ~0u, 0);
    _exit(0);
}

} // namespace

void StopWatchdog::Arm(std::function<void()> last, std::function<bool()> closeWaiting) {
    Watch& w = TheWatch();
    if (w.thread.joinable())
        return;
    if (w.readEnd < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        w.readEnd = ends[0];
        gWriteEnd.store(ends[1]);
    }
    // A stop told while disarmed was answered already.
    char stale[64];
    while (read(w.readEnd, stale, sizeof stale) > 0) {
    }
    const sigset_t stops = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stops, &w.before);
    gArmed.store(true);
    w.thread = std::thread(WatchForAStop, w.readEnd, std::move(last));
    if (closeWaiting)
        ReadAsideFromThisThread([closeWaiting = std::move(closeWaiting)] {
            if (closeWaiting())
                StopAsked();
        });
}

void StopWatchdog::Disarm() {
    Watch& w = TheWatch();
    if (!w.thread.joinable())
        return;
    gArmed.store(false);
    const char byte = kDisarm;
    while (write(gWriteEnd.load(), &byte, 1) < 0 && errno == EINTR) {
    }
    w.thread.join();
    pthread_sigmask(SIG_SETMASK, &w.before, nullptr);
    ReadAsideFromThisThread(nullptr);
}

void StopWatchdog::StopAsked() {
    if (!gArmed.load())
        return;
    const int saved = errno; // a handler leaves errno as it found it
    const char byte = kStop;
    [[maybe_unused]] const ssize_t n = write(gWriteEnd.load(), &byte, 1);
    errno = saved;
}

} // namespace os
