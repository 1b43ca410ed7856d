#pragma once
// A few threads that take work off the main thread: the pictures a screen
// waits for, those of a loading step decoded side by side while the main
// thread makes their textures, and the sounds the first start decodes into
// the cache; and, below them, the pictures staged ahead for screens not yet
// asked for. The pool counts the calling thread as one of its threads: a pool of
// one runs its work at once on the caller, as a single-threaded game would, but
// for the pictures (SubmitFirst, SubmitAhead), which go to a thread of its
// own. Every pool keeps a thread besides for the items aside (RunAside),
// whose reads may never return.
// Work handed to it must not throw.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace os {

class WorkerPool {
public:
    // `threads` in all, the caller's one of them; 0 takes DefaultCount().
    // Beside the caller, threads - 1 run at its own priority and as many
    // again run niced (kNiceAbove): a thread cannot take back the priority
    // it gave up, so the work a player waits for has threads of its own. One
    // more, at the caller's priority, is kept for RunAside's items (on a
    // pool of one, then for SubmitFirst's, then SubmitAhead's).
    explicit WorkerPool(uint32_t threads = 0);
    // Close().
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // What GLORVANE_LOAD_THREADS asks for (1 to kMaxThreads), else the
    // cores the process may run on (CoresAllowed) up to kDefaultMax.
    static uint32_t DefaultCount();
    // The game's own pool, made at first use with DefaultCount() threads.
    static WorkerPool& Shared();

    // The threads made for the work a player waits for, the caller's one of
    // them, as asked for (1 once closed).
    uint32_t Count() const;

    // The work a player waits for is taken by the threads at the caller's
    // priority; ParallelFor's and Submit's by a niced one too while every one
    // of those is busy, SubmitFirst's (the pictures a screen waits for) never;
    // the work staged ahead (SubmitAhead) only by the niced threads, after all
    // the rest.

    // fn(0) ... fn(count - 1), each once, on the workers and the caller;
    // returns when every one has returned. The caller works too, so a call
    // from inside a worker's job, or while the workers are busy, still ends.
    void ParallelFor(size_t count, const std::function<void(size_t)>& fn);
    // fn on a worker; on a pool of one it runs before Submit returns. The
    // future is ready once fn has returned.
    std::future<void> Submit(std::function<void()> fn);
    // As Submit, but taken before every job handed over by Submit or
    // ParallelFor and not yet begun: the pictures a screen waits for, its
    // frames going on meanwhile, come before all other work. On a pool of
    // one it goes to the pool's own thread too, never run by the caller.
    std::future<void> SubmitFirst(std::function<void()> fn);
    // As Submit, for work nobody waits for yet (the pictures staged for a
    // screen a hint says may come): run niced, and taken only once no other
    // work is queued, so that it never holds up a frame or a picture a
    // screen waits for, on a core shared with busy programs least of all.
    // On a pool of one, by the pool's own thread after all else.
    std::future<void> SubmitAhead(std::function<void()> fn);
    // fn(0) ... fn(count - 1), the caller waiting for them in turn and asking
    // `giveUp` every few milliseconds meanwhile: work whose read may never
    // return (a mount that does not answer) holds a worker, never the caller,
    // which goes on hearing the window and a stop, and never does an item
    // itself, however long it waits. The thread kept for the items takes
    // them, beside it a thread at the caller's priority with nothing else to
    // do, and a niced one when more are queued than those: so the loading,
    // idle while its checks and sound reads run, never waits behind the
    // pictures the other threads make, and its core goes to the thread that
    // reads for it. False once giveUp answered true (or the work was dropped,
    // DropQueued): the items under way are left to their workers, so fn is
    // copied, and what it writes to must be shared with them.
    bool RunAside(size_t count, const std::function<void(size_t)>& fn,
                  const std::function<bool()>& giveUp);
    // Forgets the work handed over that no thread has begun: at the game's
    // end, pictures queued for screens that will not open must not hold up
    // the quit. A dropped job's future is ready at once, holding
    // std::future_error (broken_promise) for a get(); a ParallelFor's caller
    // does the items its dropped helpers would have. Waits for nothing.
    void DropQueued();
    // Drops the work not yet begun (DropQueued), gives the jobs under way
    // kEndWait in all to return, and ends the threads. A thread still inside
    // a job then is left to it, detached, and what it shares with the pool
    // stays alive for it (freed, if ever, when the last such job returns): a
    // picture read from a mount that never answers must not keep the game
    // from ending. False when a thread was left so; the process should then
    // end without running its static destructors, under which the job may
    // yet wake. Work handed over afterwards runs on the caller, as on a pool
    // of one; a second call finds nothing left to end.
    bool Close();
    static constexpr std::chrono::milliseconds kEndWait{250};

    // Gives the heap's free pages back to the system, those of the workers'
    // own heaps too: after a batch of work whose blocks were freed on
    // another thread than the one that took them.
    static void ReturnFreeMemory();
    // As ReturnFreeMemory, on a worker at the caller's priority after the
    // work waited for (at once on a pool of one), once however often it is
    // asked for meanwhile: the frame's thread does not spend the milliseconds
    // the system takes. Never on a niced thread: the trim holds the heap's
    // lock. The future is ready once the trim has run; empty when one was
    // queued already.
    std::future<void> ReturnFreeMemoryAside();
    static constexpr uint32_t kMaxThreads = 16;
    // More threads than this gain little on the start's work, which is a few
    // dozen pictures of very different sizes, and cost memory on a small machine.
    static constexpr uint32_t kDefaultMax = 6;
    // How much nicer the threads taking the work staged ahead are than the
    // thread that made the pool.
    static constexpr int kNiceAbove = 5;

private:
    struct Lanes;
    enum class Lane { First, Waited, Ahead, Trim, Aside };
    // Game: at the caller's priority; Niced; Reader: the thread kept for the
    // items aside (a pool of one's one thread).
    enum class Role { Game, Niced, Reader };
    static void Work(Lanes& lanes, size_t index, Role role);
    std::future<void> Hand(std::function<void()> fn, Lane lane);
    // Queues `copies` of job in `lane` and wakes the threads that take it;
    // false on a pool of one or a closed one, whose caller runs it itself.
    bool Queue(Lane lane, const std::function<void()>& job, size_t copies);

    // Shared with the threads, each of which holds it too.
    std::shared_ptr<Lanes> lanes_;
    std::vector<std::thread> threads_; // those at the caller's priority, the niced, the reader
};

} // namespace os
