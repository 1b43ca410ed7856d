#pragma once
// The files the game replaced on the thread that made this object (the
// frames' thread, where a click's call runs), each a wait for the disk to
// take it, named by their last path part, in order, while it lives. Writes on
// other threads (the decoded sounds' cache) are not the click's and are left
// out.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/SafeWrite.h"

namespace testsupport {

class DiskWaits {
public:
    DiskWaits() : state_(std::make_shared<State>()) {
        os::BeforeEachSync(
            [state = state_, thread = std::this_thread::get_id()](const std::string& path) {
                if (std::this_thread::get_id() != thread)
                    return;
                std::lock_guard<std::mutex> lock(state->mutex);
                state->names.push_back(path.substr(path.find_last_of("/\\") + 1));
            });
    }
    ~DiskWaits() { os::BeforeEachSync(nullptr); }
    DiskWaits(const DiskWaits&) = delete;
    DiskWaits& operator=(const DiskWaits&) = delete;

    // The names since the object was made or the last Take, joined by blanks.
    std::string Take() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        std::string joined;
        for (const std::string& n : state_->names)
            joined += (joined.empty() ? "" : " ") + n;
        state_->names.clear();
        return joined;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> names;
    };
    std::shared_ptr<State> state_;
};

} // namespace testsupport
