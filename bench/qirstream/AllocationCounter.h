#pragma once

#include <cstdint>

namespace bench {

// The number of heap allocations made through operator new by the whole
// process so far (the bench binary replaces the global operator new).
uint64_t allocation_count();

} // namespace bench
