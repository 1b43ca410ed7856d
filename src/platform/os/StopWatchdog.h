#pragma once
// While nothing of the player's is open (the start, until the game's flow
// begins), a stop asked (SIGINT, SIGTERM: the session ending, a kill) ends
// the game within a second whatever its main thread waits on: a read of the
// data folder that never returns (a mount that does not answer) or crawls
// holds the main thread in the kernel, where no handler of ours runs and a
// window's close is never read (unless its reads run aside: Arm). The main
// thread then answers the stop as ever
// (the loading ends, its log ended) or, past kAnswerWithin, a thread of the
// watchdog's own ends the process: nothing of the player's can be lost. Its
// files are closed first, the window's connection with them: a thread held
// in the kernel keeps a process from ending until its read returns, but no
// longer on the screen.
//
// One watchdog for the process, armed and disarmed by the main thread.
#include <chrono>
#include <functional>

namespace os {

class StopWatchdog {
public:
    // Arms the watchdog (again armed: nothing more). The stop signals are
    // blocked on the calling thread meanwhile, so that their handler runs on
    // another one, the watchdog's own at least, and not on a thread held in
    // the kernel, which would never run it. `last` runs on the watchdog's
    // thread just before it ends the process (with code 0): what can still be
    // told (the log's end). With `closeWaiting`, the calling thread's reads
    // run aside (ReadAsideFromThisThread), asking it meanwhile whether the
    // window's close waits: a close heard while a read is held is a stop
    // asked, which the thread answers when the read comes back.
    static void Arm(std::function<void()> last, std::function<bool()> closeWaiting = nullptr);
    // The main thread answered, or from now on something of the player's may
    // be open: the watchdog's thread ends, and the calling thread takes the
    // stop signals again as it took them before Arm, and reads on itself.
    // Nothing when not armed.
    static void Disarm();
    // A stop was asked: from the stop signals' handler (only what a handler
    // may do). Nothing when not armed.
    static void StopAsked();

    // From the stop to the process's end when the main thread does not answer:
    // within the second a stop is allowed.
    static constexpr std::chrono::milliseconds kAnswerWithin{400};
};

} // namespace os
