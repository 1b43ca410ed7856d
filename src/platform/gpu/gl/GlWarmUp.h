#pragma once
// The GL device's warm-up: each draw state the game's screens use
// (GlWarmStates) drawn once with a triangle of no area, so that a software GL
// compiles it ahead of the screen that needs it. It draws through the
// device's shadowed state, which so stays true: the next draw of the game
// sets only what differs. A share at a time (MakeReady), so that no frame
// waits for many compiles: the splash's frames and the loading's end ask.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gl/GlWarmStates.h"

namespace gpu {

class GlDevice;

class GlWarmUp {
public:
    explicit GlWarmUp(GlDevice& device) : device_(device) {}
    GlWarmUp(const GlWarmUp&) = delete;
    GlWarmUp& operator=(const GlWarmUp&) = delete;
    // Its GL objects go (the device's context current).
    void Release();

    // Makes the next states ready, one and then more while `ms` have not
    // passed (a state takes a software GL milliseconds to tens of them); true
    // once none is left.
    bool MakeReady(double ms);
    // The states still to be made ready.
    size_t Left() const;

    // ---- tests ----
    // A call's time at most this, whatever it is given (0: one state a call).
    void SetMsCap(double ms) { msCap_ = ms; }
    // When on, each draw's state is looked up in the list (Check); Misses
    // holds those it lacks, each once, as rows ready to paste into it.
    void SetCheck(bool on) { check_ = on; }
    bool Checking() const { return check_; }
    void Check();
    const std::vector<std::string>& Misses() const { return misses_; }

private:
    void MakeNext();
    void MakeObjects();

    GlDevice& device_;
    size_t made_ = 0;
    double msCap_ = 1e9;
    uint32_t textures_[GlWarmState::kTextureKinds] = {};
    uint32_t vao_ = 0, buffer_ = 0;
    bool check_ = false;
    std::vector<std::string> misses_;
};

} // namespace gpu
