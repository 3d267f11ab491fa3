#pragma once

#include <cstdint>

namespace corvane::bench {

// Heap allocations made through operator new by the whole process so far (this binary replaces the
// global operator new to count them).
std::uint64_t AllocationCount();

}  // namespace corvane::bench
