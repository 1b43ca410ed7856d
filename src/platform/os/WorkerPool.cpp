#include "platform/os/WorkerPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <memory>

#include "platform/os/Cores.h"

namespace os {
namespace {

// Blocks from this size up (a picture of 512 x 512 and more) are the system's
// pages of their own.
constexpr size_t kOwnPagesFrom = size_t{1} << 20;

// One ParallelFor: the items are claimed one by one, by whichever thread is
// free, so a big picture does not hold up the small ones queued behind it.
// Shared with the helpers, which may start only after the call has returned:
// they then find nothing left to claim and never touch `fn`.
struct Spread {
    size_t count = 0;
    const std::function<void(size_t)>* fn = nullptr;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;

    void Run() {
        size_t ran = 0;
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*fn)(i);
            ++ran;
        }
        if (ran == 0)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        done += ran;
        if (done == count)
            finished.notify_all();
    }
};

} // namespace

WorkerPool::WorkerPool(uint32_t threads) {
    const uint32_t n = std::min(threads ? threads : DefaultCount(), kMaxThreads);
    for (uint32_t t = 1; t < n; ++t)
        threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
    DropQueued();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

uint32_t WorkerPool::DefaultCount() {
    if (const char* asked = std::getenv("GLORVANE_LOAD_THREADS")) {
        const long n = std::strtol(asked, nullptr, 10);
        if (n >= 1 && n <= static_cast<long>(kMaxThreads))
            return static_cast<uint32_t>(n);
    }
    return std::clamp(CoresAllowed(), 1u, kDefaultMax);
}

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool = [] {
        // A picture decoded on a worker and freed on the main thread would
        // go back to the worker's own heap, which keeps it: a start on six
        // threads ended with a third more resident memory than on one. Big
        // blocks are taken from and given back to the system instead, on
        // every thread alike (the threshold no longer rises after a free).
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFrom));
        return WorkerPool{};
    }();
    return pool;
}

void WorkerPool::ReturnFreeMemory() {
    malloc_trim(0);
}

void WorkerPool::ReturnFreeMemoryAside() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (trimQueued_)
            return;
        trimQueued_ = true;
    }
    Submit([this] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            trimQueued_ = false;
        }
        ReturnFreeMemory();
    });
}

void WorkerPool::Work() {
    // The workers make pictures ahead of the screens and decode sounds while
    // the main thread draws: where they share a core, a frame comes first.
    // Niced, not idle: they still get their share beside busy programs.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + kNiceAbove, 19));
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock,
                       [this] { return stop_ || !jobs_.empty() || !firstJobs_.empty(); });
            std::deque<std::function<void()>>& from = firstJobs_.empty() ? jobs_ : firstJobs_;
            if (from.empty())
                return;
            job = std::move(from.front());
            from.pop_front();
        }
        job();
    }
}

void WorkerPool::ParallelFor(size_t count, const std::function<void(size_t)>& fn) {
    if (count == 0)
        return;
    if (threads_.empty() || count == 1) {
        for (size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    auto spread = std::make_shared<Spread>();
    spread->count = count;
    spread->fn = &fn;
    const size_t helpers = std::min(threads_.size(), count - 1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t h = 0; h < helpers; ++h)
            jobs_.emplace_back([spread] { spread->Run(); });
    }
    if (helpers == 1)
        wake_.notify_one();
    else
        wake_.notify_all();
    spread->Run();
    std::unique_lock<std::mutex> lock(spread->mutex);
    spread->finished.wait(lock, [&] { return spread->done == count; });
}

void WorkerPool::DropQueued() {
    std::deque<std::function<void()>> dropped, droppedFirst;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(jobs_);
        droppedFirst.swap(firstJobs_);
    }
    // Destroyed outside the lock: a dropped task readies its future, whose
    // waiter may at once hand the pool new work.
    droppedFirst.clear();
    dropped.clear();
}

std::future<void> WorkerPool::Submit(std::function<void()> fn) {
    return Hand(std::move(fn), false);
}

std::future<void> WorkerPool::SubmitFirst(std::function<void()> fn) {
    return Hand(std::move(fn), true);
}

std::future<void> WorkerPool::Hand(std::function<void()> fn, bool first) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(fn));
    std::future<void> ready = task->get_future();
    if (threads_.empty()) {
        (*task)();
        return ready;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (first ? firstJobs_ : jobs_).emplace_back([task] { (*task)(); });
    }
    wake_.notify_one();
    return ready;
}

} // namespace os
