#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> allocations{0};
thread_local uint64_t threadAllocations = 0;

} // namespace

namespace bench {

uint64_t allocation_count()
{
    return allocations.load(std::memory_order_relaxed);
}

uint64_t thread_allocation_count()
{
    return threadAllocations;
}

} // namespace bench

// Every heap allocation of the process is counted, so that frames can be
// checked for allocations. (The pairing of malloc and free below is right;
// g++ only sees the replaced operators inlined.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
