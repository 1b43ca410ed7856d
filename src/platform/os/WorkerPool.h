#pragma once
// A few threads that take work off the main thread: the pictures of a loading
// step decoded side by side while the main thread makes their textures, and
// the sounds the first start decodes into the cache. The pool counts the calling thread as one of its threads: a pool of
// one runs everything at once on the caller, as a single-threaded game would.
// Work handed to it must not throw.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace os {

class WorkerPool {
public:
    // `threads` in all, the caller's one of them; 0 takes DefaultCount().
    explicit WorkerPool(uint32_t threads = 0);
    // Drops the work not yet begun (DropQueued), lets the jobs under way
    // finish, then the threads end.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // What GLORVANE_LOAD_THREADS asks for (1 to kMaxThreads), else the
    // cores the process may run on (CoresAllowed) up to kDefaultMax.
    static uint32_t DefaultCount();
    // The game's own pool, made at first use with DefaultCount() threads.
    static WorkerPool& Shared();

    uint32_t Count() const { return static_cast<uint32_t>(threads_.size()) + 1; }

    // fn(0) ... fn(count - 1), each once, on the workers and the caller;
    // returns when every one has returned. The caller works too, so a call
    // from inside a worker's job, or while the workers are busy, still ends.
    void ParallelFor(size_t count, const std::function<void(size_t)>& fn);
    // fn on a worker; on a pool of one it runs before Submit returns. The
    // future is ready once fn has returned.
    std::future<void> Submit(std::function<void()> fn);
    // Forgets the work handed over that no thread has begun: at the game's
    // end, pictures queued for screens that will not open must not hold up
    // the quit. A dropped Submit's future is ready at once, holding
    // std::future_error (broken_promise) for a get(); a ParallelFor's caller
    // does the items its dropped helpers would have.
    void DropQueued();
    // As Submit, but taken before every job handed over by Submit or
    // ParallelFor and not yet begun: the pictures a screen waits for are made
    // before the sounds and pictures the start decodes ahead.
    std::future<void> SubmitFirst(std::function<void()> fn);

    // Gives the heap's free pages back to the system, those of the workers'
    // own heaps too: after a batch of work whose blocks were freed on
    // another thread than the one that took them.
    static void ReturnFreeMemory();
    // As ReturnFreeMemory, on a worker after the work queued before it (at
    // once on a pool of one), once however often it is asked for meanwhile:
    // the frame's thread does not spend the milliseconds the system takes.
    void ReturnFreeMemoryAside();
    static constexpr uint32_t kMaxThreads = 16;
    // More threads than this gain little on the start's work, which is a few
    // dozen pictures of very different sizes, and cost memory on a small machine.
    static constexpr uint32_t kDefaultMax = 6;
    // How much nicer the workers are than the thread that made the pool.
    static constexpr int kNiceAbove = 5;

private:
    void Work();
    std::future<void> Hand(std::function<void()> fn, bool first);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    bool trimQueued_ = false; // under mutex_
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::deque<std::function<void()>> firstJobs_; // taken before jobs_
    bool stop_ = false;
};

} // namespace os
