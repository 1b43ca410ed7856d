#pragma once
// An allocator that leaves the elements a container makes room for as they
// come, where std::allocator would zero them: for buffers whose every byte is
// written before it is read (a file read into it, levels of a picture made
// into it). Zeroing them first only cost the start a pass over every byte.
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace os {

template <class T>
class UninitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() noexcept = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}

    // Made without a value: left as the memory holds it.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Bytes whose room is not zeroed when it grows.
using ByteBuffer = std::vector<uint8_t, UninitAllocator<uint8_t>>;

} // namespace os
