#pragma once

#include <cstdint>

namespace bench {

// The number of heap allocations made through operator new by the whole
// process so far (the bench binary replaces the global operator new).
uint64_t allocation_count();

// The same count for the calling thread alone (a loopback peer's thread does not show).
uint64_t thread_allocation_count();

} // namespace bench
