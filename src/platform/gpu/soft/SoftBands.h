#pragma once
// The software back end's draws are queued until the frame is needed (shown,
// read, cleared, or a texture it reads is about to change), then drawn at
// once, by the calling thread or a few more (GLORVANE_SOFT_THREADS): the
// target is cut into horizontal bands of rows,
// which the threads take in turn, and each draws every queued triangle that
// reaches its band, in queue order, clipped to it. The bands share no pixel,
// so the picture is the one a single thread draws, to the bit; and the
// threads meet once per frame, not once per draw. What of the queue a frame
// draws at all is SoftDamage's choice: it hands boxes to DrawBoxes.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "platform/gpu/soft/SoftSetup.h"
#include "platform/os/Cores.h"

namespace gpu {

using SoftBox = std::array<int32_t, 4>; // left, top, right, bottom

// One queued draw or clear, as drawn and as the damage tracker signs it.
struct SoftJob {
    enum class Kind : uint8_t { Draw, FillColor, FillDepth };
    size_t first, count; // in the queue's triangles, and their reach (four per triangle)
    SoftPixelState state;
    SoftStageTexture stages[kCombinerStages];
    Viewport vp;
    SoftTarget target;
    uint32_t cull;
    bool rowsKnown; // false: a vertex lies behind the eye
    Kind kind = Kind::Draw;
    int32_t fill[4] = {0, 0, 0, 0}; // a fill's pixels
    uint32_t value = 0;
};

class SoftBands {
public:
    // `threads` draw, the caller's one of them, and share every flush of
    // kMinSpreadPixels or more. 0 takes what GLORVANE_SOFT_THREADS asks for,
    // shared the same way; unasked, DefaultCount() threads share only the
    // frames that draw kLargeShare of their picture or more.
    explicit SoftBands(uint32_t threads = 0);
    ~SoftBands();
    SoftBands(const SoftBands&) = delete;
    SoftBands& operator=(const SoftBands&) = delete;

    // What GLORVANE_SOFT_THREADS asks for (1 to 16), else the cores the
    // process may run on (os::CoresAllowed) up to kLargeThreads.
    static uint32_t DefaultCount();
    uint32_t Count() const { return static_cast<uint32_t>(setups_.size()); }
    // The least pixels a frame is shared over the threads at, in a picture of
    // `picture` pixels.
    double SpreadArea(double picture) const {
        return sharesAll_ ? kMinSpreadPixels : std::max(kMinSpreadPixels, picture * kLargeShare);
    }
    bool Spreads(double area, double picture) const {
        return Count() > 1 && area >= SpreadArea(picture);
    }

    // Queues `count` triangles (three vertices each, in drawing order); the
    // vertices, state, viewport and hidden pixels are copied, the textures
    // and the target's buffers must stay as they are until Flush. Gives the
    // queued draw, or none when it can draw nothing.
    const SoftJob* Queue(const SoftClipVertex* tris, size_t count, const SoftPixelState& state,
                         const SoftStageTexture stages[kCombinerStages], const Viewport& vp,
                         const SoftTarget& target, uint32_t cull);
    // Queues a fill of `fill` (left, top, right, bottom) of the target's
    // colour or depth buffer with `value`.
    void QueueFill(bool depth, const int32_t fill[4], uint32_t value, const SoftTarget& target);
    // Draws what is queued, whole. Frames of fewer than `minSpread` pixels
    // stay on the calling thread; unless given, kMinSpreadPixels where every
    // frame of some size is shared, else none is (a flush before the frame
    // ends, as a texture is about to change, is seldom large).
    void Flush() { Flush(sharesAll_ ? kMinSpreadPixels : INFINITY); }
    void Flush(double minSpread);
    bool Pending() const { return !jobs_.empty(); }
    // Counts the flushes: a texture queued since the last one is read by the next.
    uint64_t Epoch() const { return epoch_; }
    // The pixels shaded so far, over all threads, and those left out as hidden.
    uint64_t Pixels() const;
    uint64_t HiddenPixels() const;

    static constexpr double kMinSpreadPixels = 65536;
    // Drawing a frame on one thread costs the least CPU, and holds 60 frames a
    // second where a frame changes little. A frame that draws most of its
    // picture anew (a screen fading in or out over another) takes that thread
    // 20-25 ms at 1024x768 and is felt as a stutter: unasked, those are shared by up to
    // kLargeThreads. The share leaves out the steps of the backdrops' slow
    // drifts and the menu's sway (a third to a half of the picture, many a
    // second), for which one thread is quick enough.
    static constexpr double kLargeShare = 0.6;
    static constexpr uint32_t kLargeThreads = 3;
    // Rows per band: enough bands for the threads to even out the work of rows
    // that cost differently, few enough that set-up repeated per band stays small.
    static constexpr int32_t kBandRows = 64;
    // The rows of a band here: sharing only large frames over a few threads,
    // bands twice as high set each triangle up half as often and still leave
    // each thread two.
    int32_t BandRows() const { return sharesAll_ ? kBandRows : 2 * kBandRows; }

    // The queue as it stands, for the damage tracker.
    const std::vector<SoftJob>& Jobs() const { return jobs_; }
    const SoftClipVertex* Triangles(const SoftJob& job) const { return &tris_[job.first * 3]; }
    // Per triangle of the job: its top and bottom row, left and right column.
    const float* Reach(const SoftJob& job) const { return &reach_[job.first * 4]; }
    // Draws the queue clipped to `boxes` (`area` pixels in all), or whole,
    // keeping it queued; Forget ends it.
    void DrawBoxes(const std::vector<SoftBox>& boxes, double area, double minSpread);
    void DrawWhole(double minSpread);
    void Forget();

private:
    void DrawRows(uint32_t thread, const SoftBox& box);
    void DrawBands(uint32_t thread);
    void Work(uint32_t thread);
    void AddRows(int32_t top, int32_t bottom);

    std::vector<SoftSetup> setups_; // one per thread
    std::vector<std::thread> threads_;
    std::vector<SoftJob> jobs_;
    std::vector<SoftClipVertex> tris_;
    std::vector<float> reach_;      // each triangle's top and bottom row, left and right column
    std::deque<SoftRowMask> masks_; // the queued draws' hidden pixels
    bool sharesAll_;
    double area_ = 0;
    int32_t top_ = 0, bottom_ = 0; // the rows the queued draws may reach
    std::vector<SoftBox> bands_;           // DrawWhole's
    const std::vector<SoftBox>* boxes_ = nullptr; // what DrawBands draws
    // The cores the drawing thread may use, set with each shared flush, and
    // whether the helpers were held off its core for it.
    os::CoreSet cores_;
    bool heldAway_ = false;
    std::atomic<uint32_t> nextBand_{0};
    std::atomic<uint32_t> generation_{0};
    std::atomic<uint32_t> running_{0};
    uint64_t epoch_ = 1;
    bool stop_ = false;
};

} // namespace gpu
