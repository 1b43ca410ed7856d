/*
 * Decodes listed picture files on pool workers ahead of the thread that will ask for them, and
 * hands each result to Take so the file is not read a second time. Workers take the first Waiting
 * item, decode it with the lock released and mark it Done. Take claims the first unclaimed item
 * with the path in any living object, decoding it itself if it is still Waiting, and raises
 * taken_, which lets workers go further. One lock guards all of it, and changed_ signals each
 * change.
 */
#include "platform/image/DecodeAhead.h"

#include <algorithm>
#include <mutex>

#include "platform/image/DecodeUtil.h"
#include "platform/os/WorkerPool.h"

namespace img {
namespace {

// One lock for every DecodeAhead and the list of the living ones: a start
// decodes about a hundred pictures, each many times longer than a turn of it.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::vector<DecodeAhead*>& Living() {
    static std::vector<DecodeAhead*> living;
    return living;
}

} // namespace

DecodeAhead::DecodeAhead(os::WorkerPool& pool, const std::vector<std::string>& paths) {
    // With fewer than two pool threads or no paths, nothing is registered, so Take never finds
    // these paths.
    if (pool.Count() < 2 || paths.empty())
        return;
    items_.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        items_[i].path = paths[i];
    ahead_ = kAheadPerThread * pool.Count();
    {
        std::lock_guard<std::mutex> lock(Lock());
        Living().push_back(this);
    }
    // One pool thread is left free of workers: a pool of 4 runs 3 workers, or fewer when there are
    // fewer paths.
    const size_t workers = std::min<size_t>(pool.Count() - 1, items_.size());
    for (size_t w = 0; w < workers; ++w)
        workers_.push_back(pool.Submit([this] { Work(); }));
}

DecodeAhead::~DecodeAhead() {
    {
        std::lock_guard<std::mutex> lock(Lock());
        closing_ = true;
        std::erase(Living(), this);
    }
    changed_.notify_all();
    for (std::future<void>& w : workers_)
        w.wait();
}

void DecodeAhead::Work() {
    std::unique_lock<std::mutex> lock(Lock());
    for (;;) {
        auto next = std::find_if(items_.begin(), items_.end(),
                                 [](const Item& it) { return it.state == State::Waiting; });
        if (closing_ || next == items_.end())
            return;
        // The items ahead of the taker's, decoded and held, stay few.
        const auto index = static_cast<size_t>(next - items_.begin());
        // With a pool of 4, ahead_ is 4, so while nothing is taken items 0 to 3 may start and item
        // 4 waits until a Take raises taken_.
        if (index >= taken_ + ahead_) {
            changed_.wait(lock);
            continue;
        }
        Item& item = *next;
        item.state = State::Decoding;
        lock.unlock();
        Image image;
        const DecodeError result = detail::ReadAndDecode(item.path, image);
        lock.lock();
        item.image = std::move(image);
        item.result = result;
        item.state = State::Done;
        changed_.notify_all();
    }
}

bool DecodeAhead::Take(const std::string& path, Image& out, DecodeError& result) {
    std::unique_lock<std::mutex> lock(Lock());
    for (DecodeAhead* ahead : Living()) {
        auto it = std::find_if(ahead->items_.begin(), ahead->items_.end(),
                               [&](const Item& i) { return !i.claimed && i.path == path; });
        if (it == ahead->items_.end())
            continue;
        Item& item = *it;
        item.claimed = true;
        if (item.state == State::Waiting) {
            item.state = State::Decoding;
            lock.unlock();
            Image image;
            const DecodeError r = detail::ReadAndDecode(path, image);
            lock.lock();
            item.image = std::move(image);
            item.result = r;
        } else {
            ahead->changed_.wait(lock, [&] { return item.state == State::Done; });
        }
        out = std::move(item.image);
        item.image = Image{};
        result = item.result;
        ++ahead->taken_;
        ahead->changed_.notify_all();
        return true;
    }
    return false;
}

} // namespace img
