#include "AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONVALE_COUNT_ALLOCATIONS 0
#else
#define SONVALE_COUNT_ALLOCATIONS 1
#endif

namespace {
thread_local bool tCounting = false;
thread_local uint64_t tCount = 0;
} // namespace

#if SONVALE_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

__attribute__((visibility("default"))) void* malloc(size_t size) {
    if (tCounting) {
        ++tCount;
    }
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    if (tCounting) {
        ++tCount;
    }
    return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* pointer, size_t size) {
    if (tCounting) {
        ++tCount;
    }
    return __libc_realloc(pointer, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    if (tCounting) {
        ++tCount;
    }
    return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    if (tCounting) {
        ++tCount;
    }
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
}
#endif

namespace SonvaleTest {

bool AllocationCounter::Available() { return SONVALE_COUNT_ALLOCATIONS != 0; }

AllocationCounter::AllocationCounter() {
    tCount = 0;
    tCounting = true;
}

AllocationCounter::~AllocationCounter() { tCounting = false; }

uint64_t AllocationCounter::Count() const { return tCount; }

} // namespace SonvaleTest

void SonvaleTest::AllocationCounter::Reset() { tCount = 0; }
