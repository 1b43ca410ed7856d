#pragma once
// A 64-bit digest of everything a frame asks of a device that can change a
// pixel, chained in the order it was asked: each clear with its rectangles,
// values and viewport, and each draw with the state it draws with, its
// indices, the vertices they reach and the versions of the textures bound.
// Two frames alike in all of it give the same digest, and two that differ in
// any of it the same one only by a collision. Inline: a draw's words go in
// without a call of their own.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gpu {

class FrameDigest {
public:
    void Restart() { value_ = kStart; }
    void Add(uint64_t word) { value_ = Mix(value_ ^ word); }
    void Add(const void* bytes, size_t size) { value_ = Of(bytes, size, value_); }
    uint64_t Value() const { return value_; }

    // The digest of `size` bytes from `seed`. They go in four words a step,
    // each on a lane of its own, so that a draw's vertices cost about a
    // multiply per 8 bytes rather than a chain of them.
    static uint64_t Of(const void* bytes, size_t size, uint64_t seed) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        uint64_t lane[4] = {seed, seed + kLane, seed + 2 * kLane, seed + 3 * kLane};
        size_t i = 0;
        for (; i + 32 <= size; i += 32)
            for (int k = 0; k < 4; ++k) {
                uint64_t w;
                std::memcpy(&w, p + i + 8 * k, 8);
                lane[k] = (lane[k] ^ w) * kPrime;
                lane[k] ^= lane[k] >> 32;
            }
        uint64_t h = size;
        for (uint64_t l : lane)
            h = Mix(h ^ l);
        for (; i < size; ++i)
            h = (h ^ p[i]) * kPrime;
        return Mix(h);
    }
    // One state's part of a digest of many, as its key and value: the parts
    // of all states added up (exclusive or) give the state as it is, however
    // it was set, one part taken out and another put in at each change.
    static uint64_t Part(uint64_t key, uint64_t value) { return Mix(Mix(key + kLane) ^ value); }

private:
    static constexpr uint64_t kStart = 0x243F6A8885A308D3ull;
    static constexpr uint64_t kLane = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t kPrime = 0xD6E8FEB86659FD93ull; // odd
    static uint64_t Mix(uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }

    uint64_t value_ = kStart;
};

} // namespace gpu
