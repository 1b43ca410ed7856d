#pragma once
// The GL device's warm-up: each draw state the game's screens use
// (GlWarmStates) drawn once with a triangle of no area, so that a software GL
// compiles it ahead of the screen that needs it. The compiling is done aside:
// two more contexts (one on one core), sharing the device's objects, draw the states between
// them, each on a thread of its own with programs of its own, while the
// frames go on, and the device takes those programs over (with what the
// driver compiled for them) once both are done. Then each state is drawn once
// more here, through the device's shadowed state, which so stays true: what a
// context keeps of its own costs milliseconds, a share at a time (MakeReady):
// every frame asks, from the splash on, and a state a screen draws before it
// is made ready here is compiled at that first draw. Where no context aside can
// be had, the states are compiled here, a share at a time, each taking a
// software GL milliseconds to hundreds of them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/gl/GlWarmStates.h"

namespace gpu {

class GlDevice;

class GlWarmUp {
public:
    explicit GlWarmUp(GlDevice& device);
    ~GlWarmUp();
    GlWarmUp(const GlWarmUp&) = delete;
    GlWarmUp& operator=(const GlWarmUp&) = delete;
    // Its GL objects go, the context aside first (the device's context current).
    void Release();

    // The first calls set the contexts aside to work, one a call. While they
    // work, none is made here; then the next states, one and then more while
    // `ms` have not passed. True once none is left.
    bool MakeReady(double ms);
    // The states still to be made ready here.
    size_t Left() const;
    // Whether the list's first states (kStartStates) and the presenting are
    // compiled aside, or are to be compiled at their first draw (no context
    // aside).
    bool StartReady() const;
    // The states whose compiling was done here, not aside.
    size_t MadeHere() const { return madeHere_; }

    // ---- tests ----
    // A call's time at most this, whatever it is given (0: one state a call).
    void SetMsCap(double ms) { msCap_ = ms; }
    // Off: every state is compiled here, as where no context aside can be had.
    void SetAside(bool on) { asideWanted_ = on; }
    // The contexts aside stop before that row of the list until it is moved.
    void HoldAsidesAt(size_t row) { holdAt_.store(row, std::memory_order_release); }
    // The list's rows every context aside is past (the presenting comes
    // before them), while they work.
    size_t AsidesPast() const;
    // When on, each draw's state is looked up in the list (Check); Misses
    // holds those it lacks, each once, as rows ready to paste into it.
    void SetCheck(bool on) { check_ = on; }
    bool Checking() const { return check_; }
    void Check();
    const std::vector<std::string>& Misses() const { return misses_; }
    // The rows of the list it found, and the draws of a state the contexts
    // aside were not all past yet.
    const std::set<size_t>& Found() const { return found_; }
    size_t DrawsAhead() const { return drawsAhead_; }

private:
    class Aside;
    struct DeviceSet;
    void TakeAsides();
    void MakeNext();

    GlDevice& device_;
    size_t made_ = 0, madeHere_ = 0;
    double msCap_ = 1e9;
    uint32_t textures_[GlWarmState::kTextureKinds] = {};
    uint32_t vao_ = 0, buffer_ = 0;
    bool asideWanted_ = true;
    size_t asideCount_, asidesAsked_ = 0;
    std::atomic<size_t> holdAt_{SIZE_MAX}; // read by the asides: made before them
    std::vector<std::unique_ptr<Aside>> asides_;
    // The programs made aside, by set-up, and whether the device keeps each.
    struct Taken {
        CombinerKey key;
        uint32_t name;
        bool kept;
    };
    std::vector<Taken> fromAside_;
    bool check_ = false;
    std::vector<std::string> misses_;
    std::set<size_t> found_;
    size_t drawsAhead_ = 0;
};

} // namespace gpu
