/*
 * Decides whether an input message may act on what the screens show. Presented notes the screen
 * version and the input time from which it counts, Seen and Admit judge each message against them,
 * and Dropped words the log line for one turned away. A button whose press was dropped has its
 * release flagged too, so that pair is skipped together.
 */
#include "platform/os/InputWitness.h"

#include <string>
#include <utility>

#include "platform/os/Window.h"

namespace os {

void InputWitness::Presented(uint32_t readUpTo, uint64_t shown) {
    // Only a new screen version moves the start time: repeated calls for the same version keep the
    // first readUpTo.
    if (shown == onShow_)
        return;
    onShow_ = shown;
    since_ = readUpTo;
}

// Example of the wrap: since_ 4294967290 and time 5 differ by 11 as unsigned, which is not
// negative as int32_t, so the message is Admitted.
InputWitness::Verdict InputWitness::Seen(uint32_t time, uint64_t shown) const {
    if (shown != onShow_)
        return Verdict::ScreensChanged;
    // The window's clock wraps after 49 days: times compare by their distance.
    return static_cast<int32_t>(time - since_) >= 0 ? Verdict::Admitted : Verdict::MadeBefore;
}

InputWitness::Verdict InputWitness::Admit(const Message& m, uint64_t shown) {
    const auto press = [&](bool& dropped) {
        const Verdict v = Seen(m.time, shown);
        // The press's verdict is remembered, since its release carries no time check of its own.
        dropped = v != Verdict::Admitted;
        return v;
    };
    const auto release = [](bool& dropped) {
        // Clears the flag, so only the first release after a dropped press is reported as such.
        return std::exchange(dropped, false) ? Verdict::ReleaseOfDropped : Verdict::Admitted;
    };
    switch (m.kind) {
    case MessageKind::LButtonDown:
        return press(leftDropped_);
    case MessageKind::RButtonDown:
        return press(rightDropped_);
    case MessageKind::LButtonUp:
        return release(leftDropped_);
    case MessageKind::RButtonUp:
        return release(rightDropped_);
    case MessageKind::KeyDown:
    case MessageKind::Char:
        // Keys and letters have no release tracked here: each is judged alone.
        return Seen(m.time, shown);
    default:
        return Verdict::Admitted;
    }
}

std::string InputWitness::Dropped(const Message& m, Verdict v, uint32_t since) {
    std::string what;
    switch (m.kind) {
    case MessageKind::LButtonDown:
    case MessageKind::RButtonDown:
        what = std::string(m.kind == MessageKind::LButtonDown ? "the left" : "the right") +
               " button at " + std::to_string(m.x) + ", " + std::to_string(m.y);
        break;
    case MessageKind::KeyDown:
        what = "key " + std::to_string(m.key);
        break;
    case MessageKind::Char:
        what = "letter " + std::to_string(m.ch);
        break;
    default:
        return {}; // a release goes with its press, told already
    }
    // Every verdict other than ScreensChanged is worded as made before.
    const char* why = v == Verdict::ScreensChanged
                          ? "the screens changed since the frame it was aimed at"
                          : "made before what the screens show was on the screen";
    return "Press dropped (" + what + "): " + why + " (made by " + std::to_string(m.time) +
           " ms, shown since " + std::to_string(since) + " ms).\n";
}

} // namespace os
