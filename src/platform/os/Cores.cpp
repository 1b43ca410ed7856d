#include "platform/os/Cores.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

namespace os {
namespace {

constexpr size_t kWordBits = sizeof(unsigned long) * CHAR_BIT;

} // namespace

uint32_t CoresAllowed() {
    const uint32_t allowed = CoreSet::OfThisThread().Count();
    return allowed ? allowed : std::max(1u, std::thread::hardware_concurrency());
}

CoreSet CoreSet::OfThisThread() {
    // The kernel refuses a mask smaller than its own (EINVAL), which on a
    // machine of more than CPU_SETSIZE cores cpu_set_t is: a larger one is tried.
    CoreSet set;
    for (size_t cores = CPU_SETSIZE; cores <= (1u << 16); cores *= 2) {
        set.words_.assign(cores / kWordBits, 0);
        if (sched_getaffinity(0, set.Bytes(), set.Mask()) == 0)
            return set;
        if (errno != EINVAL)
            break;
    }
    return {};
}

uint32_t CoreSet::Count() const {
    return words_.empty() ? 0 : static_cast<uint32_t>(CPU_COUNT_S(Bytes(), Mask()));
}

bool CoreSet::Has(int core) const {
    return core >= 0 && static_cast<size_t>(core) < words_.size() * kWordBits &&
           CPU_ISSET_S(static_cast<size_t>(core), Bytes(), Mask());
}

CoreSet CoreSet::WithoutThisCore() const {
    const int here = sched_getcpu();
    if (!Has(here) || Count() < 2)
        return *this;
    CoreSet rest = *this;
    CPU_CLR_S(static_cast<size_t>(here), rest.Bytes(), rest.Mask());
    return rest;
}

bool CoreSet::Apply(pthread_t thread) const {
    return Count() > 0 && pthread_setaffinity_np(thread, Bytes(), Mask()) == 0;
}

} // namespace os
