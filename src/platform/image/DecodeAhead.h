#pragma once
// Pictures decoded ahead of their use on the worker pool, while the main
// thread makes textures of the ones before them. While a DecodeAhead lives,
// DecodeFile hands out its pictures (waiting for one still being decoded)
// instead of reading the file again, so the code that loads them, the order
// it goes in, its results and what it logs stay as they are. A file listed
// twice is handed out twice; a file not listed is read as ever.
#include <condition_variable>
#include <cstddef>
#include <future>
#include <string>
#include <vector>

#include "platform/image/Image.h"

namespace os {
class WorkerPool;
}

namespace img {

class DecodeAhead {
public:
    // `paths` as DecodeFile will be given them, in the order they will be
    // asked for. On a pool of one nothing is decoded ahead.
    DecodeAhead(os::WorkerPool& pool, const std::vector<std::string>& paths);
    // Waits for the decodes under way; the pictures not asked for go.
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // DecodeFile's side: true with the picture and its result when a living
    // DecodeAhead holds `path`, decoding it on the caller when no worker has
    // begun it.
    static bool Take(const std::string& path, Image& out, DecodeError& result);

    // Pictures decoded but not yet asked for, per thread of the pool: the
    // workers wait beyond it, so a slow taker never holds many decoded at once.
    static constexpr size_t kAheadPerThread = 1;

private:
    enum class State { Waiting, Decoding, Done };
    struct Item {
        std::string path;
        State state = State::Waiting;
        bool claimed = false; // a taker has it, or waits for it
        DecodeError result = DecodeError::None;
        Image image;
    };
    void Work();

    std::vector<Item> items_;
    size_t taken_ = 0;
    size_t ahead_ = 0;
    bool closing_ = false;
    std::condition_variable changed_;
    std::vector<std::future<void>> workers_;
};

} // namespace img
