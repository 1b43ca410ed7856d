// The message pump and the frame tick.
#include "app/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <utility>

#include "app/Game.h"
#include "engine/ObjectLog.h"
#include "platform/os/Clock.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/StopWatchdog.h"
#include "platform/os/Window.h"

void CFrameClock::Reset(uint64_t nowMs) {
    last_ = periodStart_ = nowMs;
    framesInPeriod_ = 0;
    fps_ = 0.0f;
    refreshed_ = false;
}

uint32_t CFrameClock::Elapse(uint64_t nowMs) {
    const uint64_t elapsed = nowMs > last_ ? nowMs - last_ : 0;
    if (nowMs > last_)
        last_ = nowMs;
    return elapsed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(elapsed);
}

uint32_t CFrameClock::Tick(uint64_t nowMs) {
    const uint32_t elapsed = Elapse(nowMs);
    ++framesInPeriod_;
    refreshed_ = false;
    const uint64_t span = last_ - periodStart_;
    if (span >= kFpsPeriodMs) {
        fps_ = static_cast<float>(framesInPeriod_) * 1000.0f / static_cast<float>(span);
        framesInPeriod_ = 0;
        periodStart_ = last_;
        refreshed_ = true;
    }
    return elapsed;
}

namespace {

// Lock-free: the handler may run on another thread than the one that reads it.
std::atomic<int> gStopRequested{0};

void OnStopSignal(int) {
    gStopRequested = 1;
    os::StopWatchdog::StopAsked();
}

} // namespace

void CMainLoop::InstallStopSignals() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool CMainLoop::StopRequested() {
    return gStopRequested != 0;
}

bool CMainLoop::TakeStopRequest() {
    const bool asked = gStopRequested != 0;
    gStopRequested = 0;
    return asked;
}

uint32_t FrameMsForRefresh(int hz) {
    constexpr int kDefaultHz = 60, kMaxHz = 1000;
    if (hz <= 0 || hz > kMaxHz)
        hz = kDefaultHz;
    return static_cast<uint32_t>(1000 / hz);
}

CMainLoop::CMainLoop(os::Window& window, CGame& game, MainLoopLimits limits)
    : window_(window), game_(game), limits_(std::move(limits)), clock_(Now()) {}

uint64_t CMainLoop::Now() const {
    return limits_.clock ? limits_.clock() : os::Milliseconds();
}

uint32_t CMainLoop::Elapsed(uint64_t now, bool tick) {
    uint32_t ms = tick ? clock_.Tick(now) : clock_.Elapse(now);
    const uint32_t repaid = std::min(ms, lent_);
    ms -= repaid;
    lent_ -= repaid;
    return ms;
}

void CMainLoop::Close() {
    if (running_)
        game_.SaveOnExit();
    running_ = false;
}

void CMainLoop::Presented() {
    // The queue is read here only for a frame that changed what the presses
    // act on: a frame that shows the same screens leaves the messages to the
    // next pass's read, and each read pumps the window system's events, a
    // second pump a frame where one serves.
    const uint64_t shown = game_.ScreensShown();
    if (!witness_.OnShow(shown))
        witness_.Presented(window_.ReadWaiting(), shown);
}

bool CMainLoop::Dispatch(const os::Message& m) {
    const auto verdict = witness_.Admit(m, game_.ScreensShown());
    if (verdict != os::InputWitness::Verdict::Admitted) {
        if (const std::string why = os::InputWitness::Dropped(m, verdict, witness_.Since());
            !why.empty())
            LogObject(why);
        return running_;
    }
    int32_t result = 0;
    switch (m.kind) {
    case os::MessageKind::Close:
        Close();
        break;
    case os::MessageKind::LButtonDown:
        if (game_.GameFlow().Mode() == kModeSplash && game_.GetInitResult() < 0)
            game_.SkipSplash();
        else if (game_.GetInitResult() == 1)
            result = game_.OnLButtonDown(m.x, m.y);
        else
            LogObject("Press dropped (the left button): the game is still loading.\n");
        break;
    case os::MessageKind::LButtonUp:
        if (game_.GetInitResult() == 1)
            result = game_.OnLButtonUp(m.x, m.y);
        break;
    case os::MessageKind::RButtonDown:
        if (game_.GetInitResult() == 1)
            result = game_.OnRButtonDown(m.x, m.y);
        break;
    case os::MessageKind::KeyDown:
        if (m.key == os::Vk::F5)
            game_.ToggleFpsDisplay();
        else if (game_.GetInitResult() == 1)
            result = game_.OnKeyDown(m.key);
        break;
    case os::MessageKind::Char:
        if (game_.GetInitResult() == 1)
            result = game_.OnChar(m.ch);
        break;
    default:
        break;
    }
    if (result == 1)
        Close();
    return running_;
}

void CMainLoop::CheckSecondStart() {
    const uint64_t now = Now();
    if (!guard_ || now - lastSecondStartCheck_ < kSecondStartCheckMs)
        return;
    lastSecondStartCheck_ = now;
    if (!guard_->TakeRaiseRequest())
        return;
    LogObject("Another start of the game: the window comes to the front\n");
    window_.Raise();
}

bool CMainLoop::WaitWhileStanding(uint64_t frameStart, bool driftsOnly) {
    // Frames not held to the display's rate (tests, measures) never wait.
    const bool held = limits_.minFrameMs > 0;
    // A frame that showed the drifts' step and nothing else stands as one
    // that showed nothing: the loop waits on for their next step.
    if (held && (game_.Standing() || (driftsOnly && game_.Quiet())))
        ++standingFrames_;
    else
        standingFrames_ = 0;
    if (standingFrames_ < kStandingFramesBeforeWait)
        return false;
    // A millisecond past the step: a wait in whole milliseconds that ends short
    // of it leaves the step to one more pass, which shows nothing.
    const float drift = std::ceil(game_.NextDriftSeconds() * 1000.0f) + 1.0f;
    const uint32_t due = drift < static_cast<float>(kLongestStandMs)
                             ? static_cast<uint32_t>(std::max(drift, 0.0f))
                             : kLongestStandMs;
    const uint64_t spent = Now() - frameStart;
    if (due <= limits_.minFrameMs || spent >= due)
        return false;
    waited_ = true;
    ++waits_;
    os::Message m;
    if (!window_.WaitMessage(&m, static_cast<int>(due - spent)))
        return true;
    Answer(m);
    // What the player does is answered at the display's rate, however many
    // messages the pointer sends.
    const uint64_t answered = Now() - frameStart;
    if (answered < limits_.minFrameMs)
        os::Sleep(static_cast<uint32_t>(limits_.minFrameMs - answered));
    return true;
}

int32_t CMainLoop::FrameAfterWait(uint32_t ms, bool* driftsOnly) {
    game_.HoldDrifts(true);
    int32_t drawn = game_.Frame(StepWaited(ms));
    game_.HoldDrifts(false);
    if (drawn < 0 || !game_.Standing())
        return drawn; // the drifts step with the next frame, a display's period on
    // A wait the system's timers ended a millisecond or two short of the step
    // takes the rest of it now, and the next frame steps that much less.
    const float rest = std::ceil(game_.NextDriftSeconds() * 1000.0f);
    const bool due = game_.DriftStepHeld();
    if (!due && !(rest < static_cast<float>(limits_.minFrameMs)))
        return drawn;
    const uint32_t ahead = due ? 0 : static_cast<uint32_t>(std::max(rest, 0.0f));
    lent_ += ahead;
    *driftsOnly = true;
    return game_.Frame(ahead);
}

void CMainLoop::Answer(const os::Message& message) {
    // What a press begins (a screen's fade) starts at its first step in the
    // next frame: the time since the last step, in which the screen stood as
    // the player saw it (a wait for the player, a long frame), is stepped
    // first, where the next frame would have stepped it through the fade.
    using os::MessageKind;
    const MessageKind k = message.kind;
    if (k == MessageKind::LButtonDown || k == MessageKind::LButtonUp ||
        k == MessageKind::RButtonDown || k == MessageKind::KeyDown || k == MessageKind::Char) {
        if (const uint32_t ms = Elapsed(Now(), false); ms > 0)
            game_.Update(static_cast<float>(StepWaited(ms)) / 1000.0f);
    }
    Dispatch(message);
}

uint32_t CMainLoop::StepWaited(uint32_t ms) {
    // (Frames not held to a rate step a millisecond at a time.)
    const uint32_t period = std::max<uint32_t>(limits_.minFrameMs, 1);
    // Never more than the longest frame the game takes at once.
    ms = std::min(ms, static_cast<uint32_t>(CGame::kMaxFrameTime * 1000.0f));
    for (uint32_t steps = ms / period; steps > 1; --steps) {
        const uint32_t step = ms / steps;
        game_.Update(static_cast<float>(step) / 1000.0f);
        ms -= step;
    }
    return ms;
}

void CMainLoop::MinimisedPass() {
    CheckSecondStart();
    game_.PauseAudio(true);
    if (++idlePasses_ > kIdlePassesBeforeWait) {
        os::Message m;
        if (window_.WaitMessage(&m, 500))
            Dispatch(m);
    } else {
        os::Sleep(10);
    }
    if (window_.IsFullScreen())
        game_.Render(); // the unchanged scene
    clock_.Reset(Now());
}

int CMainLoop::Run() {
    running_ = true;
    const uint64_t runStart = os::Milliseconds();
    clock_.Reset(Now());
    while (running_) {
        if (limits_.exitAfterMs > 0 && os::Milliseconds() - runStart >= limits_.exitAfterMs)
            break;
        if (TakeStopRequest()) {
            Close();
            break;
        }
        os::Message m;
        if (window_.PollMessage(&m)) {
            Answer(m);
            continue;
        }
        if (window_.IsMinimized()) {
            MinimisedPass();
            continue;
        }
        idlePasses_ = 0;
        CheckSecondStart();
        game_.PauseAudio(false);

        const uint64_t start = Now();
        const uint32_t ms = Elapsed(start, true);
        if (clock_.Refreshed())
            game_.SetFps(clock_.Fps());
        bool driftsOnly = false;
        const int32_t drawn =
            std::exchange(waited_, false) ? FrameAfterWait(ms, &driftsOnly) : game_.Frame(ms);
        if (game_.GetInitResult() == 0) {
            running_ = false;
            return game_.ClosedWhileLoading() ? 0 : 4;
        }
        if (drawn >= 0)
            Presented();
        ++frames_;
        if (limits_.exitAfterFrames > 0 && frames_ >= limits_.exitAfterFrames) {
            Close();
            break;
        }
        if (WaitWhileStanding(start, driftsOnly))
            continue;
        const uint64_t spent = Now() - start;
        if (spent < limits_.minFrameMs)
            os::Sleep(static_cast<uint32_t>(limits_.minFrameMs - spent));
    }
    return 0;
}
