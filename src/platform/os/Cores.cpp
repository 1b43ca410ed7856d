#include "platform/os/Cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace os {

uint32_t CoresAllowed() {
    // The kernel refuses a mask smaller than its own (EINVAL), which on a
    // machine of more than CPU_SETSIZE cores cpu_set_t is: a larger one is tried.
    for (int cores = CPU_SETSIZE; cores <= (1 << 16); cores *= 2) {
        cpu_set_t* set = CPU_ALLOC(cores);
        if (set == nullptr)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(cores);
        CPU_ZERO_S(bytes, set);
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const int allowed = read ? CPU_COUNT_S(bytes, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (read)
            return static_cast<uint32_t>(std::max(allowed, 1));
        if (error != EINVAL)
            break;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace os
