#pragma once
// A hook a test sets on a file operation (a read's open, a write's wait for
// the disk), called with the file's path on whatever thread does it. Each call
// copies the hook out first, so a hook replaced or cleared while a call waits
// in it lives on for that call.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace os {

class PathHook {
public:
    using Hook = std::function<void(const std::string&)>;

    // Null: none.
    void Set(Hook hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    }

    void Call(const std::string& path) const {
        std::shared_ptr<const Hook> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook)
            (*hook)(path);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Hook> hook_;
};

} // namespace os
