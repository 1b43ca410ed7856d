#include "engine/AmbientClock.h"

#include <algorithm>
#include <limits>

namespace {

// The soonest release of the clocks ticked since the last forgetting: the
// frame's (the clocks tick on the thread that runs the frames only).
float soonestRelease = std::numeric_limits<float>::infinity();
bool held = false, heldDue = false;

} // namespace

float CAmbientClock::Tick(float dt) {
    Gathered += dt;
    // (Frame times that add up to a step in decimals may fall short of it in
    // floats by a rounding.)
    if (!(Gathered >= Step * (1.0f - 1e-4f))) {
        soonestRelease = std::min(soonestRelease, Step - Gathered);
        return 0.0f;
    }
    if (held) {
        heldDue = true;
        soonestRelease = 0.0f;
        return 0.0f;
    }
    const float released = Gathered;
    Gathered = 0.0f;
    soonestRelease = std::min(soonestRelease, Step);
    return released;
}

float CAmbientClock::TickOn(float released) {
    // Its own "step - gathered" would put a release between the other's
    // steps, where none can come: a frame waiting on it would wake for nothing.
    const float soonest = soonestRelease;
    const float out = Tick(released);
    soonestRelease = soonest;
    return out;
}

void CAmbientClock::ForgetReleases() {
    soonestRelease = std::numeric_limits<float>::infinity();
}

void CAmbientClock::NoteDue(float seconds) {
    soonestRelease = std::min(soonestRelease, std::max(seconds, 0.0f));
}

float CAmbientClock::NextRelease() {
    return soonestRelease;
}

void CAmbientClock::Hold(bool hold) {
    if (hold && !held)
        heldDue = false;
    held = hold;
}

bool CAmbientClock::HeldDue() {
    return heldDue;
}
