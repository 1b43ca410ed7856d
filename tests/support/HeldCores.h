#pragma once
// The calling thread held to a few of the cores it may run on, as `taskset`
// holds a process, for a scope; the cores it had come back after.
#include <sched.h>

#include <gtest/gtest.h>

namespace testsupport {

class ScopedHeldCores {
public:
    // Held to the first `cores` of its allowed cores, when it has more.
    explicit ScopedHeldCores(int cores) {
        if (sched_getaffinity(0, sizeof was_, &was_) != 0 || CPU_COUNT(&was_) <= cores)
            return;
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < cores; ++c)
            if (CPU_ISSET(c, &was_)) {
                CPU_SET(c, &held);
                ++taken;
            }
        held_ = sched_setaffinity(0, sizeof held, &held) == 0;
        EXPECT_TRUE(held_);
    }
    ~ScopedHeldCores() {
        if (held_) {
            EXPECT_EQ(sched_setaffinity(0, sizeof was_, &was_), 0);
        }
    }
    ScopedHeldCores(const ScopedHeldCores&) = delete;
    ScopedHeldCores& operator=(const ScopedHeldCores&) = delete;

    // False where the thread had no more cores than asked: nothing to tell apart.
    bool Held() const { return held_; }

private:
    cpu_set_t was_{};
    bool held_ = false;
};

} // namespace testsupport
