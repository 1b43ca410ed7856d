#pragma once
// Which of the player's presses may act. A press (a mouse button, a key, a
// letter typed) is aimed at the picture the player saw as they made it: one
// made before what the game now shows was on the screen was aimed at
// something else, and is dropped, and the release of a dropped button with it,
// so that no half click reaches a screen. Nothing here knows the game: what
// the screens show is a number the caller hands in, one that changes whenever
// what a press would act on changes.
#include <cstdint>
#include <string>

namespace os {

struct Message;

class InputWitness {
public:
    // A frame has gone to the screen showing `shown`. `readUpTo` is when the
    // window's queue was last read empty, after that frame's present: every
    // message read later was made after it (Window::ReadWaiting).
    void Presented(uint32_t readUpTo, uint64_t shown);
    // Whether `shown` is what a frame already went to the screen showing: a
    // frame that shows it again changes nothing here, and its caller need not
    // read the queue for it.
    bool OnShow(uint64_t shown) const { return shown == onShow_; }
    // What becomes of a message: it acts, or why it does not.
    enum class Verdict {
        Admitted,
        // The screens changed since the frame the press was aimed at (an
        // earlier message read with it changed them).
        ScreensChanged,
        // Made before what the screens show now was on the screen.
        MadeBefore,
        // The release of a dropped press.
        ReleaseOfDropped,
    };
    // Whether the message may act on a game whose screens show `shown` now.
    // Presses are judged by the time the message carries; a release follows
    // its press; every other message passes.
    Verdict Admit(const Message& m, uint64_t shown);
    // When what is on show was first presented (the window's clock).
    uint32_t Since() const { return since_; }
    // The log line of a press dropped (empty for any other message): what
    // it was, why, and when it was made against `since`.
    static std::string Dropped(const Message& m, Verdict v, uint32_t since);

private:
    // Whether a press made at `time` was made while `shown` was on show.
    Verdict Seen(uint32_t time, uint64_t shown) const;

    uint64_t onShow_ = 0;
    // When what is on show was first presented (the window's clock).
    uint32_t since_ = 0;
    bool leftDropped_ = false;
    bool rightDropped_ = false;
};

} // namespace os
