#pragma once

#include <cstdint>

namespace corvane::bench {

// Heap allocations made through operator new by the whole process so far (app_bench replaces the
// global operator new).
std::uint64_t AllocationCount();

}  // namespace corvane::bench
