#pragma once
// The opens of the files whose paths end in one of `names` held on their
// thread, as a mount that does not answer holds them, until Release (or the
// end of this object, or `most`, so that a game that waits for them fails
// rather than hangs the run). A read on the thread `spared` goes on unheld
// and is counted (Spared): what must never read there (the frames' thread)
// is seen doing it without holding the test. With `nicedOnly`, only reads on
// a thread niced below the one that made this object are held, as a niced
// worker crawls beside busy programs; the others go on.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/TextFile.h"

namespace testsupport {

class HungReads {
public:
    HungReads(std::vector<std::string> names, std::chrono::seconds most,
              std::thread::id spared = std::thread::id(), bool nicedOnly = false)
        : state_(std::make_shared<State>()) {
        os::BeforeEachRead([state = state_, names = std::move(names), most, spared,
                            nicedOnly, nice = NiceOfThisThread()](const std::string& path) {
            if ((nicedOnly && NiceOfThisThread() <= nice) ||
                std::none_of(names.begin(), names.end(), [&](const std::string& n) {
                    return path.size() >= n.size() &&
                           path.compare(path.size() - n.size(), n.size(), n) == 0;
                }))
                return;
            std::unique_lock<std::mutex> lock(state->mutex);
            if (std::this_thread::get_id() == spared) {
                state->spared.push_back(path);
                return;
            }
            ++state->held;
            state->paths.push_back(path);
            state->changed.notify_all();
            state->changed.wait_for(lock, most, [&] { return state->released; });
        });
    }
    ~HungReads() {
        Release();
        os::BeforeEachRead(nullptr);
    }
    HungReads(const HungReads&) = delete;
    HungReads& operator=(const HungReads&) = delete;

    void Release() {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->released = true;
        }
        state_->changed.notify_all();
    }
    // Whether `reads` reads were held within `within`.
    bool Held(std::chrono::milliseconds within, int reads = 1) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        return state_->changed.wait_for(lock, within, [&] { return state_->held >= reads; });
    }
    // The paths read on the spared thread.
    std::vector<std::string> Spared() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->spared;
    }
    // How many of the reads held were of a path ending in `name`.
    int HeldOf(const std::string& name) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return static_cast<int>(std::count_if(
            state_->paths.begin(), state_->paths.end(), [&](const std::string& p) {
                return p.size() >= name.size() &&
                       p.compare(p.size() - name.size(), name.size(), name) == 0;
            }));
    }

private:
    static int NiceOfThisThread() {
        return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }
    // Shared with the hook, which a held read keeps past this object.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int held = 0;
        std::vector<std::string> paths; // of the reads held
        std::vector<std::string> spared;
    };
    std::shared_ptr<State> state_;
};

} // namespace testsupport
