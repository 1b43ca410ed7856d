#pragma once
// The clock of a screen's slow ambient drifts (a fan of light turning; dust,
// fog, clouds, a sky or a background scrolling): it gathers the frame times
// and releases all of them at once every kAmbientStep, so that the drifts
// move in steps and, over a long run, exactly as far as if they moved every
// frame. In a quarter of a second they move the picture by a few levels in a
// few hundred pixels or by a pixel or so, too little to see as a jump, and a
// drift that stands still lets the frames in between redraw nothing of it.

constexpr float kAmbientStep = 0.25f;
// Slow sways (vines and a banner swinging, a branch rocking: a pixel or less a
// frame) step fifteen times a second, where a step still moves less than a
// pixel (the fastest, a vine's swing, some 9 pixels a second at most: 0.6 a
// step); the frames in between redraw nothing of them. Stepped twice as
// often they would cost the main menu more drawing, for steps of a tenth of
// a pixel or so that nobody sees. What moves slower still (a few pixels a
// second) steps on every few of these steps.
constexpr float kSwayStep = 1.0f / 15.0f;

class CAmbientClock {
public:
    explicit CAmbientClock(float step = kAmbientStep) : Step(step) {}
    // The time the drifts advance by this frame: everything gathered on a
    // release, else 0 (and they must stay exactly as they are).
    float Tick(float dt);
    // Tick on the releases of another clock (0 between them): this clock's
    // steps fall on some of that clock's, which says when they are due.
    float TickOn(float released);

    // The seconds until the soonest of the releases due on the clocks ticked
    // since ForgetReleases (infinity when none was), on the frames' thread: a
    // frame that drew nothing new draws nothing of the drifts before then.
    static void ForgetReleases();
    static float NextRelease();
    // A change to the picture some other timer makes in `seconds` (a window
    // that blinks): NextRelease is no later, so a frame waiting on the drifts
    // shows it on time.
    static void NoteDue(float seconds);
    // While held, the clocks gather the frame times and release nothing, so
    // that a frame drawn then shows whatever moves besides the drifts; once
    // let go, the next tick of a clock whose step is due releases it.
    // HeldDue: whether a clock held back a due step since the hold began.
    static void Hold(bool held);
    static bool HeldDue();

private:
    float Step;
    float Gathered = 0.0f;
};
