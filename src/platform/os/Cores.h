#pragma once
// How many cores the game may run on, which sizes its thread pools, and the
// set of them, which keeps threads that work side by side apart.
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <vector>

namespace os {

// The cores the calling thread may run on (its affinity mask: what `taskset`
// or a container allows, inherited by the threads it starts), at least 1.
// The machine's own count can be far more, and a thread for each of its cores
// would push the main thread off the few it is given.
uint32_t CoresAllowed();

// A set of cores, as a thread's affinity mask holds them.
class CoreSet {
public:
    // The cores the calling thread may run on now; empty when they cannot be read.
    static CoreSet OfThisThread();
    uint32_t Count() const;
    bool Has(int core) const;
    // This set less the core the calling thread runs on now: where a thread
    // woken to work beside it can run at once. The set as it is when that
    // core is unknown or would leave it empty.
    CoreSet WithoutThisCore() const;
    // Holds `thread` to this set; false when it is empty or refused.
    bool Apply(pthread_t thread) const;

private:
    size_t Bytes() const { return words_.size() * sizeof(unsigned long); }
    // The words as the kernel's mask of Bytes() bytes.
    cpu_set_t* Mask() { return reinterpret_cast<cpu_set_t*>(words_.data()); }
    const cpu_set_t* Mask() const { return reinterpret_cast<const cpu_set_t*>(words_.data()); }
    std::vector<unsigned long> words_;
};

} // namespace os
