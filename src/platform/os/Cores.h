#pragma once
// How many cores the game may run on, which sizes its thread pools.
#include <cstdint>

namespace os {

// The cores the calling thread may run on (its affinity mask: what `taskset`
// or a container allows, inherited by the threads it starts), at least 1.
// The machine's own count can be far more, and a thread for each of its cores
// would push the main thread off the few it is given.
uint32_t CoresAllowed();

} // namespace os
