#include "platform/os/WorkerPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <malloc.h>
#include <mutex>

#include "platform/os/Cores.h"

namespace os {

// What the pool shares with its threads, each of which holds it as well: a
// thread left inside a job by Close finds it whole when the job returns.
struct WorkerPool::Lanes {
    using Jobs = std::deque<std::function<void()>>;

    std::mutex mutex;
    std::condition_variable gameWake;   // the threads at the caller's priority
    std::condition_variable nicedWake;  // the niced ones
    std::condition_variable readerWake; // the thread kept for the items aside
    std::condition_variable left;       // a thread has ended
    Jobs first, waited, ahead;          // taken in this order
    // The items aside (RunAside), which their caller waits for doing nothing
    // else: the thread kept for them takes them, and a thread at the caller's
    // priority that has nothing else to do. A pool of one's one thread takes
    // them before the pictures (first, then ahead); its caller does all other
    // work itself.
    Jobs aside;
    // The heap's trims: by the threads at the caller's priority alone, after
    // the work waited for (a trim holds the heap's lock, which every
    // allocation of the frame's thread waits for).
    Jobs trims;
    uint32_t gameThreads = 0;          // set before any thread starts
    // The threads at the caller's priority not inside a job: the work waited
    // for that these leave queued is for a niced thread.
    uint32_t gameIdle = 0;
    uint32_t readerIdle = 0; // the thread kept for the items aside, when not inside one
    std::vector<bool> ended; // by thread, in the order of threads_
    bool closed = false;
    bool trimQueued = false;

    Jobs& Of(Lane lane) {
        return lane == Lane::First ? first
               : lane == Lane::Waited ? waited
               : lane == Lane::Trim   ? trims
               : lane == Lane::Aside  ? aside
                                      : ahead;
    }
    bool Spare() const { return first.size() + waited.size() > gameIdle; }
    // The same for the items aside, which the thread kept for them takes, and
    // those at the caller's priority left idle by the work above.
    bool SpareAside() const {
        const size_t before = first.size() + waited.size();
        return aside.size() > (gameIdle > before ? gameIdle - before : 0) + readerIdle;
    }
    // Whether the lane's work goes to the threads (else the caller does it).
    bool Threaded(Lane lane) const {
        if (gameThreads == 0)
            return lane == Lane::Aside || lane == Lane::First || lane == Lane::Ahead;
        return true;
    }
    Jobs* Next(Role role) {
        if (role == Role::Reader)
            return !aside.empty()                      ? &aside
                   : gameThreads != 0                  ? nullptr
                   : !first.empty()                    ? &first
                   : !ahead.empty()                    ? &ahead
                                                       : nullptr;
        // A picture something waits for is never a niced thread's: beside
        // busy programs it crawls there, and the thread cannot be given its
        // priority back. Threads at the game's priority take it as they free.
        const bool niced = role == Role::Niced;
        if (!niced && !first.empty())
            return &first;
        if ((!niced || Spare()) && !waited.empty())
            return &waited;
        if (niced)
            return SpareAside() && !aside.empty() ? &aside : !ahead.empty() ? &ahead : nullptr;
        return !aside.empty() ? &aside : !trims.empty() ? &trims : nullptr;
    }
};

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

WorkerPool::WorkerPool(uint32_t threads) : lanes_(std::make_shared<Lanes>()) {
    const uint32_t n = std::min(threads ? threads : DefaultCount(), kMaxThreads);
    lanes_->gameThreads = lanes_->gameIdle = n - 1;
    lanes_->readerIdle = 1;
    // Last, a thread for the items aside, at the caller's priority: a read
    // that may never return is never the caller's, nor does the caller wait
    // for it behind the pictures the other threads make.
    const uint32_t made = 2 * (n - 1) + 1;
    lanes_->ended.assign(made, false);
    for (uint32_t t = 0; t < made; ++t)
        threads_.emplace_back([lanes = lanes_, t,
                               role = t + 1 == made ? Role::Reader
                                      : t < n - 1   ? Role::Game
                                                    : Role::Niced] { Work(*lanes, t, role); });
}

WorkerPool::~WorkerPool() {
    Close();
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

uint32_t WorkerPool::Count() const {
    std::lock_guard<std::mutex> lock(lanes_->mutex);
    return lanes_->closed ? 1 : lanes_->gameThreads + 1;
}

void WorkerPool::ReturnFreeMemory() {
    malloc_trim(0);
}

std::future<void> WorkerPool::ReturnFreeMemoryAside() {
    {
        std::lock_guard<std::mutex> lock(lanes_->mutex);
        if (lanes_->trimQueued)
            return {};
        lanes_->trimQueued = true;
    }
    // Never niced: a niced thread beside busy programs, preempted inside the
    // trim, held the heap's lock and with it the frames for seconds.
    return Hand(
        [lanes = lanes_] {
            {
                std::lock_guard<std::mutex> lock(lanes->mutex);
                lanes->trimQueued = false;
            }
            ReturnFreeMemory();
        },
        Lane::Trim);
}

void WorkerPool::Work(Lanes& lanes, size_t index, Role role) {
    // The niced threads make the pictures staged ahead for screens not yet
    // asked for: a frame, a picture a screen waits for and busy programs
    // come first on a core they share. Niced, not idle: they still get their
    // share beside busy programs. The others keep the priority of the thread
    // that made the pool: a loading whose pictures were made niced on two
    // cores shared with busy programs took 47 s.
    const bool niced = role == Role::Niced;
    if (niced) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (errno == 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + kNiceAbove, 19));
    }
    std::condition_variable& wake = niced                 ? lanes.nicedWake
                                    : role == Role::Reader ? lanes.readerWake
                                                           : lanes.gameWake;
    const bool game = role == Role::Game;
    std::unique_lock<std::mutex> lock(lanes.mutex);
    for (;;) {
        Lanes::Jobs* from = nullptr;
        wake.wait(lock, [&] { return lanes.closed || (from = lanes.Next(role)) != nullptr; });
        if (lanes.closed)
            break;
        std::function<void()> job = std::move(from->front());
        from->pop_front();
        if (game)
            --lanes.gameIdle;
        else if (!niced)
            --lanes.readerIdle;
        lock.unlock();
        job();
        job = nullptr; // what it holds goes outside the lock too
        lock.lock();
        if (game)
            ++lanes.gameIdle;
        else if (!niced)
            ++lanes.readerIdle;
    }
    lanes.ended[index] = true;
    lanes.left.notify_all();
}

bool WorkerPool::Queue(Lane lane, const std::function<void()>& job, size_t copies) {
    bool spare = false;
    {
        std::lock_guard<std::mutex> lock(lanes_->mutex);
        if (lanes_->closed || !lanes_->Threaded(lane))
            return false;
        Lanes::Jobs& to = lanes_->Of(lane);
        to.insert(to.end(), copies, job);
        spare = lane == Lane::Aside ? lanes_->SpareAside() : lanes_->Spare();
    }
    if (lanes_->gameThreads == 0 || lane == Lane::Aside)
        lanes_->readerWake.notify_one();
    if (lanes_->gameThreads == 0)
        return true;
    if (lane == Lane::Ahead) {
        lanes_->nicedWake.notify_one();
        return true;
    }
    if (copies == 1)
        lanes_->gameWake.notify_one();
    else
        lanes_->gameWake.notify_all();
    if (spare)
        lanes_->nicedWake.notify_all();
    return true;
}

void WorkerPool::ParallelFor(size_t count, const std::function<void(size_t)>& fn) {
    if (count == 0)
        return;
    const size_t helpers = std::min<size_t>(lanes_->gameThreads, count - 1);
    auto spread = std::make_shared<Spread>();
    spread->count = count;
    spread->fn = &fn;
    const std::function<void()> help = [spread] { spread->Run(); };
    if (helpers == 0 || !Queue(Lane::Waited, help, helpers)) {
        for (size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    spread->Run();
    std::unique_lock<std::mutex> lock(spread->mutex);
    spread->finished.wait(lock, [&] { return spread->done == count; });
}

void WorkerPool::DropQueued() {
    Lanes::Jobs dropped[5];
    {
        std::lock_guard<std::mutex> lock(lanes_->mutex);
        dropped[0].swap(lanes_->first);
        dropped[1].swap(lanes_->waited);
        dropped[2].swap(lanes_->ahead);
        dropped[3].swap(lanes_->trims);
        dropped[4].swap(lanes_->aside);
        lanes_->trimQueued = false; // a trim under way has cleared it already
    }
    // Destroyed outside the lock: a dropped task readies its future, whose
    // waiter may at once hand the pool new work.
    for (Lanes::Jobs& queue : dropped)
        queue.clear();
}

bool WorkerPool::Close() {
    if (threads_.empty())
        return true;
    const auto until = std::chrono::steady_clock::now() + kEndWait;
    {
        std::lock_guard<std::mutex> lock(lanes_->mutex);
        lanes_->closed = true; // nothing is queued from now on, nothing taken
    }
    lanes_->gameWake.notify_all();
    lanes_->nicedWake.notify_all();
    DropQueued();
    std::vector<bool> ended;
    {
        std::unique_lock<std::mutex> lock(lanes_->mutex);
        lanes_->left.wait_until(lock, until, [&] {
            return std::find(lanes_->ended.begin(), lanes_->ended.end(), false) ==
                   lanes_->ended.end();
        });
        ended = lanes_->ended;
    }
    bool whole = true;
    for (size_t t = 0; t < threads_.size(); ++t) {
        if (ended[t]) {
            threads_[t].join();
        } else {
            threads_[t].detach(); // it holds lanes_ until its job returns
            whole = false;
        }
    }
    threads_.clear();
    return whole;
}

std::future<void> WorkerPool::Submit(std::function<void()> fn) {
    return Hand(std::move(fn), Lane::Waited);
}

std::future<void> WorkerPool::SubmitFirst(std::function<void()> fn) {
    return Hand(std::move(fn), Lane::First);
}

std::future<void> WorkerPool::SubmitAhead(std::function<void()> fn) {
    return Hand(std::move(fn), Lane::Ahead);
}

bool WorkerPool::RunAside(size_t count, const std::function<void(size_t)>& fn,
                          const std::function<bool()>& giveUp) {
    // Shared with the jobs, which a give-up leaves to their threads.
    const auto items = std::make_shared<std::function<void(size_t)>>(fn);
    std::vector<std::future<void>> done;
    done.reserve(count);
    for (size_t i = 0; i < count; ++i)
        done.push_back(Hand([items, i] { (*items)(i); }, Lane::Aside));
    constexpr auto kAskEvery = std::chrono::milliseconds(5);
    for (std::future<void>& item : done) {
        while (item.wait_for(kAskEvery) != std::future_status::ready)
            if (giveUp && giveUp())
                return false;
        try {
            item.get();
        } catch (const std::future_error&) {
            return false; // dropped without running
        }
    }
    return true;
}

std::future<void> WorkerPool::Hand(std::function<void()> fn, Lane lane) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(fn));
    std::future<void> ready = task->get_future();
    if (!Queue(
            lane, [task] { (*task)(); }, 1))
        (*task)();
    return ready;
}

} // namespace os
