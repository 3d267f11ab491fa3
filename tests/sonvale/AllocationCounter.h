// Counts heap allocations made by the calling thread while counting is on. The binary that links
// AllocationCounter.cpp replaces malloc and its relatives with counting forwarders; sanitizer builds
// keep their own allocator and report that counting is unavailable.
#pragma once

#include <cstdint>

namespace SonvaleTest {

class AllocationCounter {
public:
    static bool Available();
    // Starts counting on this thread from zero.
    AllocationCounter();
    ~AllocationCounter();
    uint64_t Count() const;
    void Reset();
};

} // namespace SonvaleTest
