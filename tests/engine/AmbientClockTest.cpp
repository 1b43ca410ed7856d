// The ambient clock releases the frame times in steps: at any frame rate a
// step comes on the frame that completes it (however the floats round their
// sum), and no time is lost over a run.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/AmbientClock.h"

TEST(AmbientClock, StepsComeOnTimeAtEveryFrameRate) {
    // Frame rates whose frames make up the step exactly, in decimals.
    const struct {
        float step;
        int hz;
    } rows[] = {{kAmbientStep, 60}, {kAmbientStep, 144}, {kAmbientStep, 200}, {kAmbientStep, 240},
                {kSwayStep, 60},    {kSwayStep, 120},    {kSwayStep, 240}};
    for (const auto& [step, hz] : rows) {
        CAmbientClock clock(step);
        const float dt = 1.0f / static_cast<float>(hz);
        double released = 0;
        int steps = 0;
        for (int frame = 0; frame < 2 * hz; ++frame)
            if (const float out = clock.Tick(dt); out > 0) {
                EXPECT_NEAR(out, step, dt / 2) << hz << " Hz, step " << step << ", frame " << frame;
                released += out;
                ++steps;
            }
        // Two seconds of steps, the last on the last frame.
        const int want = static_cast<int>(std::lround(2.0f / step));
        EXPECT_EQ(steps, want) << hz << " Hz, step " << step;
        EXPECT_NEAR(released, want * step, 1e-3) << hz << " Hz, step " << step;
    }
}

TEST(AmbientClock, AStepHeldBackComesWholeOnceLetGo) {
    // Held across a step, the clock releases nothing and says a step is due;
    // let go, its next tick releases all it gathered, none of it lost.
    CAmbientClock clock(kAmbientStep);
    CAmbientClock::Hold(true);
    float out = 0.0f;
    for (int frame = 0; frame < 20; ++frame)
        out += clock.Tick(1.0f / 60.0f);
    EXPECT_EQ(out, 0.0f);
    EXPECT_TRUE(CAmbientClock::HeldDue());
    CAmbientClock::Hold(false);
    EXPECT_NEAR(clock.Tick(0.0f), 20.0f / 60.0f, 1e-5f);
    CAmbientClock::Hold(true);
    EXPECT_FALSE(CAmbientClock::HeldDue()) << "a new hold starts with nothing due";
    CAmbientClock::Hold(false);
}
