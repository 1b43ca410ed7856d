#include "platform/os/WorkerPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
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
// The work a player waits for runs at the caller's priority, beside busy
// programs as the frame does; only the work staged ahead runs nicer, which a
// frame and the pictures a screen waits for then come before.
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
    EXPECT_EQ(nice, std::vector<int>(kThreads, mine));
    using Hand = std::future<void> (os::WorkerPool::*)(std::function<void()>);
    for (const auto& [hand, lane, expected] :
         {std::tuple<Hand, const char*, int>{&os::WorkerPool::Submit, "Submit", mine},
          {&os::WorkerPool::SubmitFirst, "SubmitFirst", mine},
          {&os::WorkerPool::SubmitAhead, "SubmitAhead", theirs}}) {
        os::WorkerPool two(2);
        int ran = -100;
        (two.*hand)([&] { ran = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }).get();
        EXPECT_EQ(ran, expected) << lane;
    }
    // The heap's trim holds the heap's lock, which every allocation of the
    // frame's thread waits for: never on a niced thread, which busy programs
    // could keep from letting it go. With the niced thread held, it runs.
    {
        os::WorkerPool two(2);
        std::promise<void> go;
        std::future<void> held = two.SubmitAhead([gate = go.get_future().share()] { gate.wait(); });
        std::future<void> trim = two.ReturnFreeMemoryAside();
        ASSERT_TRUE(trim.valid());
        EXPECT_EQ(trim.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "the trim waited for a niced thread";
        go.set_value();
    }
}

// Submitted work runs on a worker while the caller goes on; on a pool of one
// it has run when Submit returns, but for the pictures; a ParallelFor from inside submitted work,
// with every worker busy, still ends; the pool's end drops the work not begun,
// so that a quit is not held up by pictures queued for screens that will not
// open, and a waiter on a dropped job is not left hanging; it lets the jobs
// under way finish, but waits only a short while for them: a job that never
// returns does not keep the game from ending.
TEST(WorkerPool, SubmittedWorkEnds) {
    {
        os::WorkerPool single(1);
        bool ran = false;
        std::future<void> done = single.Submit([&] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        // Its pictures go to a thread of its own, a read that never returns
        // held there: those asked for now before those staged ahead.
        std::promise<void> go;
        std::thread::id on;
        std::vector<int> order;
        std::future<void> held = single.SubmitFirst([&, gate = go.get_future().share()] {
            on = std::this_thread::get_id();
            gate.wait_for(std::chrono::seconds(5)); // run by the caller: not for ever
        });
        std::future<void> ahead = single.SubmitAhead([&] { order.push_back(2); });
        std::future<void> first = single.SubmitFirst([&] { order.push_back(1); });
        EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        go.set_value();
        held.get();
        ahead.get();
        first.get();
        EXPECT_NE(on, std::this_thread::get_id());
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_EQ(single.SubmitAhead([] {}).wait_for(std::chrono::seconds(5)),
                  std::future_status::ready)
            << "a picture staged ahead never woke the idle thread";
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
    // ahead of it, and the work staged ahead after everything else: a
    // picture a screen waits for is not made after those staged on a hint.
    // The niced thread, free while the other is held, takes the work waited
    // for too rather than leave it queued, but for the pictures a screen
    // waits for: beside busy programs it would crawl there.
    {
        os::WorkerPool pool(2);
        std::promise<void> goGame, goNiced;
        std::atomic<int> holding{0};
        std::future<void> heldGame = pool.Submit([&, gate = goGame.get_future().share()] {
            ++holding;
            gate.wait();
        });
        std::future<void> heldNiced = pool.SubmitAhead([&, gate = goNiced.get_future().share()] {
            ++holding;
            gate.wait();
        });
        while (holding.load() < 2)
            std::this_thread::yield();
        std::mutex mutex;
        std::string order;
        const auto mark = [&](char c) {
            std::lock_guard<std::mutex> lock(mutex);
            order += c;
        };
        std::vector<std::future<void>> jobs;
        jobs.push_back(pool.SubmitAhead([&] { mark('x'); }));
        jobs.push_back(pool.Submit([&] { mark('a'); }));
        jobs.push_back(pool.Submit([&] { mark('b'); }));
        jobs.push_back(pool.SubmitFirst([&] { mark('P'); }));
        jobs.push_back(pool.SubmitFirst([&] { mark('Q'); }));
        goNiced.set_value();
        for (size_t j : {0, 1, 2})
            jobs[j].wait();
        EXPECT_EQ(order, "abx") << "the pictures waited for went to the niced thread";
        goGame.set_value();
        for (std::future<void>& job : jobs)
            job.wait();
        EXPECT_EQ(order, "abxPQ");
        heldGame.get();
        heldNiced.get();
    }

    // RunAside: the items a caller waits for run on the workers, each once,
    // what they write in plain memory the caller's when it returns. (An item
    // whose read never returns: AppEntry.ClosingTheWindowOrAStopSignalWhileLoading...)
    {
        os::WorkerPool pool(2);
        std::vector<int> written(8, 0);
        EXPECT_TRUE(pool.RunAside(written.size(), [&](size_t i) { written[i] += int(i) + 1; }, {}));
        EXPECT_EQ(written, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

        // The loading's checks and sound reads while every other thread is
        // busy (a picture under way, the niced thread on one staged ahead):
        // the thread kept for them begins them at once, never behind the
        // pictures, and the caller, whose read may never return, does none
        // itself.
        std::promise<void> goGame, goNiced, goReader;
        std::atomic<int> holding{0};
        const auto hold = [&](std::promise<void>& go) {
            return [&, gate = go.get_future().share()] {
                ++holding;
                gate.wait();
            };
        };
        const auto within = [](const char* what) {
            return [what, until = std::chrono::steady_clock::now() + std::chrono::seconds(20)] {
                const bool late = std::chrono::steady_clock::now() > until;
                EXPECT_FALSE(late) << what;
                return late;
            };
        };
        // Whether `held` holds were taken; else every hold is let go.
        const auto reach = [&](int held, const char* what) {
            for (const auto late = within(what); holding.load() < held;)
                if (late()) {
                    for (std::promise<void>* go : {&goGame, &goNiced, &goReader})
                        go->set_value();
                    return false;
                }
            return true;
        };
        std::future<void> heldGame = pool.SubmitFirst(hold(goGame)),
                          heldNiced = pool.SubmitAhead(hold(goNiced));
        if (!reach(2, "the threads at the game's priority and the niced one never took their holds"))
            return;
        std::vector<std::thread::id> ranOn(3);
        EXPECT_TRUE(pool.RunAside(
            ranOn.size(), [&](size_t i) { ranOn[i] = std::this_thread::get_id(); },
            within("the items waited behind the pictures")));
        EXPECT_EQ(std::count(ranOn.begin(), ranOn.end(), std::this_thread::get_id()), 0)
            << "the caller did items itself";
        // The kept thread held in a read that never returns: the items go to
        // the niced thread once it is free, more of them queued than threads
        // at the caller's priority idle; a lone one goes to such a thread.
        std::thread reading([&] { pool.RunAside(1, [hold = hold(goReader)](size_t) { hold(); }, {}); });
        if (!reach(3, "the kept thread never took the read")) {
            reading.join();
            return;
        }
        goNiced.set_value();
        heldNiced.get();
        const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        const int theirs = std::min(mine + os::WorkerPool::kNiceAbove, 19);
        std::vector<int> nice(2, -100);
        const auto priority = [&](size_t i) {
            nice[i] = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        };
        EXPECT_TRUE(pool.RunAside(2, priority, within("no free thread took the items")));
        EXPECT_EQ(nice, std::vector<int>(2, theirs));
        goGame.set_value();
        heldGame.get();
        // (Which thread takes it is not asked: the freed thread counts itself
        // idle only after its job's end is told, so a niced one may be first.)
        EXPECT_TRUE(pool.RunAside(1, priority, within("the idle threads left an item")));
        goReader.set_value();
        reading.join();

        // A pool of one (one core): its items still run off the caller, which
        // hears its give-up while one never returns.
        os::WorkerPool one(1);
        std::thread::id ranAside;
        EXPECT_TRUE(one.RunAside(1, [&](size_t) { ranAside = std::this_thread::get_id(); }, {}));
        EXPECT_NE(ranAside, std::this_thread::get_id()) << "the caller ran the item itself";
        // Nor when its thread begins it late (busy, or not given the core on
        // a loaded machine): the caller, whose read may never return, waits.
        std::promise<void> late, taken;
        std::future<void> busy = one.SubmitFirst([&, gate = late.get_future().share()] {
            taken.set_value();
            gate.wait();
        });
        taken.get_future().wait();
        const auto begun = std::chrono::steady_clock::now();
        bool freed = false;
        const auto unhold = [&] { return freed ? false : (late.set_value(), freed = true); };
        EXPECT_TRUE(one.RunAside(1, [&](size_t) { ranAside = std::this_thread::get_id(); },
                                 [&] {
                                     if (std::chrono::steady_clock::now() - begun >=
                                         std::chrono::milliseconds(40))
                                         unhold();
                                     return false;
                                 }));
        EXPECT_NE(ranAside, std::this_thread::get_id()) << "the caller took back an item begun late";
        unhold();
        busy.get();
        std::promise<void> release;
        int asked = 0;
        EXPECT_FALSE(one.RunAside(
            1, [gate = release.get_future().share()](size_t) { gate.wait_for(std::chrono::seconds(10)); },
            [&] { return ++asked > 3; }))
            << "the caller waited for an item that does not return";
        // Dropped at the game's end behind it, the next is not the caller's.
        EXPECT_FALSE(one.RunAside(1, [](size_t) {}, [&] { return one.DropQueued(), false; }))
            << "the caller did the item dropped";
        release.set_value();
    }

    // What the tasks touch is the heap's, and never freed while a thread may
    // still be inside one: a job left to its thread by the pool's end.
    struct Tally {
        std::atomic<int> started{0}, finished{0};
        std::mutex mutex;
        std::condition_variable never; // never signalled
    };
    const auto shared = std::make_shared<Tally>();
    constexpr int kJobs = 60;
    constexpr auto kJobTime = std::chrono::milliseconds(50);
    auto pool = std::make_unique<os::WorkerPool>(3);
    // A picture read from a mount that never answers.
    std::future<void> hung = pool->Submit([shared] {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->started.fetch_add(1);
        shared->never.wait(lock, [] { return false; });
    });
    while (shared->started.load() < 1)
        std::this_thread::yield();
    shared->started = 0;
    std::vector<std::future<void>> jobs;
    // In every lane, as a screen's pictures, a step's and those staged ahead.
    for (int j = 0; j < kJobs; ++j) {
        auto job = [shared, kJobTime] {
            shared->started.fetch_add(1);
            std::this_thread::sleep_for(kJobTime);
            shared->finished.fetch_add(1);
        };
        jobs.push_back(j % 3 == 0   ? pool->SubmitFirst(job)
                       : j % 3 == 1 ? pool->Submit(job)
                                    : pool->SubmitAhead(job));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shared->started.load() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_GE(shared->started.load(), 3) << "the other three threads at work";
    // The game's quit: the queue dropped, then the pool's end, on a thread of
    // its own so that an end that waits for the hung job fails here.
    std::promise<void> endedPromise;
    std::future<void> ended = endedPromise.get_future();
    std::thread([ending = pool.release(), done = std::move(endedPromise)]() mutable {
        ending->DropQueued();
        delete ending;
        done.set_value();
    }).detach();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the pool's end waited for a job that never returns";
    EXPECT_EQ(hung.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    const int started = shared->started.load();
    EXPECT_EQ(shared->finished.load(), started) << "the jobs under way finished";
    EXPECT_LT(started, 12) << "the others were never begun";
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
    EXPECT_EQ(dropped, kJobs - started);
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
