#pragma once
// Every worker of the game's pool held busy, as other work on a loaded
// machine holds it, until Release or until `most` has passed (so that code
// that waits on the pool is held no longer). Whether the hold lasted until
// Release tells, without timing anything, that nothing waited for the pool
// meanwhile: what did was held until `most`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/WorkerPool.h"

namespace testsupport {

class PoolHeld {
public:
    // Which workers: all; only those at the game's priority, the niced ones
    // left free (the pictures waited for, which those never take, stand
    // queued meanwhile); or only the niced ones (the work staged ahead stands
    // queued).
    enum class Threads { kAll, kGame, kNiced };
    explicit PoolHeld(std::chrono::milliseconds most, Threads threads = Threads::kAll) {
        // Those at the game's priority take the first half; the niced ones,
        // free while all of those are busy, the rest.
        os::WorkerPool& pool = os::WorkerPool::Shared();
        const size_t workers = (threads == Threads::kAll ? 2 : 1) * (pool.Count() - 1);
        for (size_t w = 0; w < workers; ++w) {
            const auto job = [hold = hold_, most] {
                std::unique_lock<std::mutex> lock(hold->mutex);
                ++hold->started;
                hold->changed.notify_all();
                if (!hold->changed.wait_for(lock, most, [&] { return hold->released; }))
                    hold->expired = true;
            };
            workers_.push_back(threads == Threads::kGame    ? pool.SubmitFirst(job)
                               : threads == Threads::kNiced ? pool.SubmitAhead(job)
                                                            : pool.Submit(job));
        }
        // Each holds a worker of its own only once all have begun.
        std::unique_lock<std::mutex> lock(hold_->mutex);
        hold_->changed.wait_for(lock, std::chrono::minutes(1),
                                [&] { return hold_->started == workers; });
    }
    ~PoolHeld() { Release(); }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

    // Whether every worker was still held when Release came (or is now).
    bool Held() {
        std::lock_guard<std::mutex> lock(hold_->mutex);
        return !hold_->expired;
    }

    void Release() {
        {
            std::lock_guard<std::mutex> lock(hold_->mutex);
            hold_->released = true;
        }
        hold_->changed.notify_all();
        for (std::future<void>& w : workers_)
            w.wait();
        workers_.clear();
    }

private:
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        size_t started = 0;
        bool released = false;
        bool expired = false;
    };
    std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();
    std::vector<std::future<void>> workers_;
};

// Returns once every job given to the worker pool before it has ended: each
// of the pool's threads takes one of ours only after those queued before. The
// work waited for first, which every thread takes (the niced ones while the
// others are busy); then the work staged ahead, which only the niced threads
// take, after the work waited for. A pool of one's own thread takes the work
// staged ahead after all else.
inline void WaitForThePool() {
    os::WorkerPool& pool = os::WorkerPool::Shared();
    const uint32_t niced = pool.Count() - 1;
    for (const bool ahead : {false, true}) {
        const uint32_t threads = niced == 0 ? (ahead ? 1 : 0) : ahead ? niced : 2 * niced;
        std::atomic<uint32_t> started{0};
        const auto ours = [&] {
            ++started;
            // Slept, not spun: a dozen threads yielding to each other on a
            // loaded machine starved the thread still handing the jobs out.
            while (started.load() < threads)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        std::vector<std::future<void>> jobs;
        for (uint32_t i = 0; i < threads; ++i)
            jobs.push_back(ahead ? pool.SubmitAhead(ours) : pool.Submit(ours));
        for (std::future<void>& f : jobs)
            f.wait();
    }
}

} // namespace testsupport
