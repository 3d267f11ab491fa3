#pragma once

#include <cstdint>

namespace capturebench {

// Heap allocations made through operator new by the whole process so far (app_bench replaces the
// global operator new).
std::uint64_t AllocationCount();

}  // namespace capturebench
