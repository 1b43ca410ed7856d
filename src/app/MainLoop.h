#pragma once
// The main loop: a message pump that runs one frame tick whenever no message
// waits. The tick counts frames, refreshes the frames-per-second figure every
// 250 ms and hands the elapsed milliseconds to the game's frame step. A screen
// that stands (frames that show nothing new, CGame::Standing) is not drawn at
// the display's rate: the loop waits for the player's next message, the next
// step of its slow drifts or a quarter of a second, and the game steps the time
// waited as its frames would have stepped it. While the window is minimised
// the sound pauses and nothing is updated; after more than 100 idle passes the
// loop blocks until a message arrives.
#include <cstdint>
#include <functional>

#include "platform/os/InputWitness.h"

class CGame;

namespace os {
class SingleInstance;
class Window;
struct Message;
}

// Frame timing of the loop: elapsed milliseconds per tick and the FPS figure.
class CFrameClock {
public:
    static constexpr uint64_t kFpsPeriodMs = 250;

    explicit CFrameClock(uint64_t nowMs = 0) { Reset(nowMs); }
    void Reset(uint64_t nowMs);
    // The milliseconds since the previous tick, the clock brought to `nowMs`
    // without counting a frame (a clock that went backwards gives 0).
    uint32_t Elapse(uint64_t nowMs);
    // One frame at `nowMs`: the milliseconds since the previous tick (a clock
    // that went backwards gives 0). Counts the frame and, once 250 ms have
    // passed since the last refresh, refreshes the figure.
    uint32_t Tick(uint64_t nowMs);
    float Fps() const { return fps_; }
    // True on the tick that refreshed the figure.
    bool Refreshed() const { return refreshed_; }

private:
    uint64_t last_ = 0;
    uint64_t periodStart_ = 0;
    uint32_t framesInPeriod_ = 0;
    float fps_ = 0.0f;
    bool refreshed_ = false;
};

struct MainLoopLimits {
    // Leave the loop after this many frame ticks (0: run until the window
    // closes). Tests and benchmarks only; the shipped game never sets it.
    int64_t exitAfterFrames = 0;
    // Frames shorter than this are padded with a sleep, so that the game draws
    // no more frames than the display shows (60 a second when its rate is
    // unknown).
    uint32_t minFrameMs = 16;
    // Leave the loop once this many milliseconds have passed on the system's
    // clock, the game left as it stands (0: never). Tests only.
    uint32_t exitAfterMs = 0;
    // The clock the game's time is stepped by, in milliseconds (none: the
    // system's). Tests only: a clock in the test's hands.
    std::function<uint64_t()> clock;

    // `frames` frames as fast as the game draws them.
    static MainLoopLimits Unheld(int64_t frames) {
        MainLoopLimits limits;
        limits.exitAfterFrames = frames;
        limits.minFrameMs = 0;
        return limits;
    }
};

// The frame period in whole milliseconds for a display of `hz` refreshes a
// second (rounded down, so the cap never falls below the display's rate); 60
// when the rate is unknown (0 or absurd).
uint32_t FrameMsForRefresh(int hz);

class CMainLoop {
public:
    static constexpr int kIdlePassesBeforeWait = 100;
    // Frames in a row that showed nothing new before the loop waits, and the
    // longest wait, a drift's step: what passes unseen and says nothing of when
    // (a tip due after a while) shows at most this late. What comes in a
    // rhythm (a blinking window) tells the drifts' clock when it is due.
    static constexpr int kStandingFramesBeforeWait = 2;
    static constexpr uint32_t kLongestStandMs = 250;

    CMainLoop(os::Window& window, CGame& game, MainLoopLimits limits = MainLoopLimits());

    // Runs until the window closes (or the frame limit). 0 for a normal end; 4
    // when the game's Init failed (at the end of the splash).
    int Run();
    // Handles one message; false when the loop must end. A press made before
    // what the screens now show was on show, and its release, are dropped
    // (os::InputWitness).
    bool Dispatch(const os::Message& message);
    // A frame has been presented: what it shows is what the presses made from
    // now on are aimed at. Where the screens it shows changed, the window's
    // queue is read here, so that what the player does while the loop waits
    // out the frame's period counts as made on this frame.
    void Presented();
    // One pass while the window is minimised: sound paused, nothing updated, and
    // after kIdlePassesBeforeWait such passes a blocking wait for the next message.
    void MinimisedPass();

    int64_t Frames() const { return frames_; }
    // Passes that waited for the player on a screen that stood.
    int64_t Waits() const { return waits_; }

    // A second start of the game brings this window to the front: the guard's
    // requests are looked at once a second.
    void WatchSecondStarts(const os::SingleInstance* guard) { guard_ = guard; }
    static constexpr uint64_t kSecondStartCheckMs = 1000;

    // SIGINT and SIGTERM end the loop the way closing the window does, so the
    // quest is saved. The handler only raises a flag; the loop's next pass
    // acts on it (and takes it down again).
    static void InstallStopSignals();
    static bool StopRequested();
    // StopRequested, taking the flag down: a stop is acted on once.
    static bool TakeStopRequest();

private:
    void Close();
    void CheckSecondStart();
    // After a frame: on a screen that stands (or whose frame showed only the
    // drifts' step, `driftsOnly`), waits for a message (and dispatches it)
    // until the next thing due; true when it waited.
    bool WaitWhileStanding(uint64_t frameStart, bool driftsOnly);
    // The frame after a wait: the time waited stepped with the drifts held,
    // so that it shows only what else moves. Where it shows nothing new, the
    // drifts take their step alone in a frame of no time (`driftsOnly`) and
    // the loop waits on for the next; where it shows something, the frames
    // run at the display's rate again. The render result of the last frame.
    int32_t FrameAfterWait(uint32_t ms, bool* driftsOnly);
    // The `ms` waited stepped a display's period at a time, all steps but
    // the last here (game updates, nothing drawn); the last step's ms.
    uint32_t StepWaited(uint32_t ms);
    // The message answered; a press once the time since the last step is stepped.
    void Answer(const os::Message& message);
    // The milliseconds to step from the last tick to `now`: what a frame
    // stepped ahead of the clock is paid back first. Counts a frame when `tick`.
    uint32_t Elapsed(uint64_t now, bool tick);
    uint64_t Now() const;

    os::Window& window_;
    CGame& game_;
    MainLoopLimits limits_;
    CFrameClock clock_;
    os::InputWitness witness_;
    bool running_ = true;
    int idlePasses_ = 0;
    int standingFrames_ = 0;
    bool waited_ = false;
    uint32_t lent_ = 0; // ms a frame stepped ahead of the clock, to the step a wait fell short of
    int64_t frames_ = 0;
    int64_t waits_ = 0;
    const os::SingleInstance* guard_ = nullptr;
    uint64_t lastSecondStartCheck_ = 0;
};
