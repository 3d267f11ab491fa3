#pragma once

#include <cstdint>

namespace corvane::bench {

// Heap allocations made through operator new by the whole process so far (a bench binary that
// links bench_common replaces the global operator new).
std::uint64_t AllocationCount();

// The same count for the calling thread alone (a loopback peer's thread does not show).
std::uint64_t ThreadAllocationCount();

}  // namespace corvane::bench
