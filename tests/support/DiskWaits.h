#pragma once
// The files the game replaced on the thread that made this object (the
// frames' thread, where a click's call runs), each a wait for the disk to
// take it, by their last path part, while it lives. Writes on other threads
// (the decoded sounds' cache) are not the click's and are left out.
#include <string>
#include <thread>
#include <utility>

#include "platform/os/SafeWrite.h"

namespace testsupport {

class DiskWaits {
public:
    DiskWaits() {
        os::BeforeEachSync([this, thread = std::this_thread::get_id()](const std::string& path) {
            if (std::this_thread::get_id() == thread)
                names_ += (names_.empty() ? "" : " ") + path.substr(path.find_last_of('/') + 1);
        });
    }
    ~DiskWaits() { os::BeforeEachSync(nullptr); }
    DiskWaits(const DiskWaits&) = delete;
    DiskWaits& operator=(const DiskWaits&) = delete;

    // The names since the object was made or the last Take, in order, joined by blanks.
    std::string Take() { return std::exchange(names_, std::string()); }

private:
    std::string names_;
};

} // namespace testsupport
