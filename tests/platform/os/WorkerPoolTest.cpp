#include "platform/os/WorkerPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/HeldCores.h"

namespace {

// Every item runs exactly once, whatever the pool's size and however many
// items there are: fewer than the threads, as many, many more. The counters
// are plain: when the call returns, every helper has written its own and the
// caller sees them all (ThreadSanitizer reports a return that does not wait).
TEST(WorkerPool, EveryItemRunsOnce) {
    for (uint32_t threads : {1u, 2u, 4u, 7u}) {
        os::WorkerPool pool(threads);
        EXPECT_EQ(pool.Count(), threads);
        for (size_t count : {0u, 1u, 3u, 4u, 1000u}) {
            std::vector<int> runs(count);
            pool.ParallelFor(count, [&](size_t i) { ++runs[i]; });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i], 1)
                    << threads << " threads, item " << i << " of " << count;
        }
    }
}

// The items of one call run side by side: each waits for all the others to
// have started, which only threads working at the same time can satisfy. What
// each item writes last, in plain memory, the caller reads as the call returns:
// a return that does not wait for the helpers is a race ThreadSanitizer reports.
// The workers are nicer than the caller, which a frame's threads then come before.
TEST(WorkerPool, ItemsRunSideBySide) {
    constexpr uint32_t kThreads = 3;
    os::WorkerPool pool(kThreads);
    std::atomic<uint32_t> started{0};
    std::vector<int> metAll(kThreads, 0), nice(kThreads, 0);
    pool.ParallelFor(kThreads, [&](size_t i) {
        nice[i] = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        started.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < kThreads && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        metAll[i] = started.load() == kThreads ? 1 : 0;
    });
    EXPECT_EQ(metAll, std::vector<int>(kThreads, 1));
    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    const int theirs = std::min(mine + os::WorkerPool::kNiceAbove, 19);
    std::sort(nice.begin(), nice.end());
    EXPECT_EQ(nice, (std::vector<int>{mine, theirs, theirs}));
}

// Submitted work runs on a worker while the caller goes on; on a pool of one
// it has run when Submit returns; a ParallelFor from inside submitted work,
// with every worker busy, still ends; the pool's end lets the work under way
// finish and drops the rest, so that a quit is not held up by pictures queued
// for screens that will not open, and a waiter on a dropped job is not left
// hanging.
TEST(WorkerPool, SubmittedWorkEnds) {
    {
        os::WorkerPool single(1);
        bool ran = false;
        std::future<void> done = single.Submit([&] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    }
    std::atomic<int> sum{0};
    {
        os::WorkerPool pool(3);
        std::vector<std::future<void>> jobs;
        for (int j = 0; j < 4; ++j)
            jobs.push_back(pool.Submit([&pool, &sum] {
                pool.ParallelFor(10, [&](size_t i) { sum.fetch_add(static_cast<int>(i)); });
            }));
        for (std::future<void>& job : jobs)
            job.get();
        EXPECT_EQ(sum.load(), 4 * 45);
    }
    // Work handed over with SubmitFirst is taken before the work queued
    // ahead of it: a picture a screen waits for is not made after the
    // sounds of the start.
    {
        os::WorkerPool pool(2);
        std::promise<void> go;
        std::shared_future<void> gate = go.get_future().share();
        std::atomic<bool> holding{false};
        std::future<void> held = pool.Submit([&] {
            holding = true;
            gate.wait();
        });
        while (!holding.load())
            std::this_thread::yield();
        std::mutex mutex;
        std::string order;
        const auto mark = [&](char c) {
            std::lock_guard<std::mutex> lock(mutex);
            order += c;
        };
        std::vector<std::future<void>> jobs;
        jobs.push_back(pool.Submit([&] { mark('a'); }));
        jobs.push_back(pool.Submit([&] { mark('b'); }));
        jobs.push_back(pool.SubmitFirst([&] { mark('P'); }));
        jobs.push_back(pool.SubmitFirst([&] { mark('Q'); }));
        go.set_value();
        held.get();
        for (std::future<void>& job : jobs)
            job.get();
        EXPECT_EQ(order, "PQab");
    }

    constexpr int kJobs = 60;
    constexpr auto kJobTime = std::chrono::milliseconds(200);
    std::atomic<int> started{0}, finished{0};
    auto pool = std::make_unique<os::WorkerPool>(3);
    std::vector<std::future<void>> jobs;
    // A third in the first lane, as the pictures of a screen about to open.
    for (int j = 0; j < kJobs; ++j) {
        auto job = [&] {
            started.fetch_add(1);
            std::this_thread::sleep_for(kJobTime);
            finished.fetch_add(1);
        };
        jobs.push_back(j % 3 == 0 ? pool->SubmitFirst(job) : pool->Submit(job));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (started.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_GE(started.load(), 2) << "both workers at work";
    const auto ending = std::chrono::steady_clock::now();
    pool.reset();
    // Done one by one, the queue would take (kJobs / 2) * kJobTime, 6 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(2));
    EXPECT_EQ(finished.load(), started.load()) << "the jobs under way finished";
    EXPECT_LT(started.load(), 6) << "the others were never begun";
    int dropped = 0;
    for (std::future<void>& job : jobs) {
        ASSERT_EQ(job.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        try {
            job.get();
        } catch (const std::future_error& e) {
            EXPECT_EQ(e.code(), std::future_errc::broken_promise);
            ++dropped;
        }
    }
    EXPECT_EQ(dropped, kJobs - started.load());
}

// GLORVANE_LOAD_THREADS sets the pool's size; a value out of range is ignored.
// Unasked, the pool has a thread for each core the game may run on (held to
// two, as `taskset -c 6,7` holds it), not for each of the machine's.
TEST(WorkerPool, ThreadsFromTheEnvironment) {
    const char* was = std::getenv("GLORVANE_LOAD_THREADS");
    const std::string saved = was ? was : "";
    setenv("GLORVANE_LOAD_THREADS", "1", 1);
    EXPECT_EQ(os::WorkerPool::DefaultCount(), 1u);
    EXPECT_EQ(os::WorkerPool().Count(), 1u);
    setenv("GLORVANE_LOAD_THREADS", "5", 1);
    EXPECT_EQ(os::WorkerPool::DefaultCount(), 5u);
    setenv("GLORVANE_LOAD_THREADS", "0", 1);
    const uint32_t fallback = os::WorkerPool::DefaultCount();
    EXPECT_GE(fallback, 1u);
    EXPECT_LE(fallback, os::WorkerPool::kDefaultMax);
    setenv("GLORVANE_LOAD_THREADS", "99", 1);
    EXPECT_EQ(os::WorkerPool::DefaultCount(), fallback);
    {
        const testsupport::ScopedHeldCores two(2);
        if (two.Held()) {
            unsetenv("GLORVANE_LOAD_THREADS");
            EXPECT_EQ(os::WorkerPool::DefaultCount(), 2u) << "held to two cores";
            EXPECT_EQ(os::WorkerPool().Count(), 2u);
            setenv("GLORVANE_LOAD_THREADS", "5", 1);
            EXPECT_EQ(os::WorkerPool::DefaultCount(), 5u) << "asked for, on two cores";
        }
    }
    if (was)
        setenv("GLORVANE_LOAD_THREADS", saved.c_str(), 1);
    else
        unsetenv("GLORVANE_LOAD_THREADS");
}

} // namespace
