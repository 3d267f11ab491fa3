#include "Source/Platform/SignalAlternateStack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace Util {
namespace {

// Large enough for the crash handler's frames plus the unwinder's.
constexpr std::size_t kStackSize = 64 * 1024;

// Owns the calling thread's alternate stack; switches it off before freeing it at thread exit.
class ThreadAlternateStack {
public:
    void Install() {
        if (mMemory != nullptr) {
            return;
        }
        void* memory = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = kStackSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, kStackSize);
            return;
        }
        mMemory = memory;
    }

    bool Installed() const { return mMemory != nullptr; }

    ~ThreadAlternateStack() {
        if (mMemory == nullptr) {
            return;
        }
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(mMemory, kStackSize);
    }

private:
    void* mMemory = nullptr;
};

thread_local ThreadAlternateStack tAlternateStack;

}  // namespace

void InstallSignalAlternateStack() {
    tAlternateStack.Install();
}

bool HasSignalAlternateStack() {
    stack_t current{};
    return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
}

}  // namespace Util

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_SANITIZER_OWNS_PTHREAD_CREATE 1
#endif

#ifndef CORVANE_SANITIZER_OWNS_PTHREAD_CREATE
namespace {

struct ThreadStart {
    void* (*function)(void*);
    void* argument;
};

void* StartWithAlternateStack(void* opaque) {
    const ThreadStart start = *static_cast<ThreadStart*>(opaque);
    std::free(opaque);
    Util::InstallSignalAlternateStack();
    return start.function(start.argument);
}

using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

PthreadCreate RealPthreadCreate() {
    static const PthreadCreate real = reinterpret_cast<PthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    return real;
}

}  // namespace

// Every thread of the process (std::thread, Qt, the SDK pools) is started here, so each gets its
// alternate signal stack before it runs anything.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*function)(void*),
                              void* argument) {
    const PthreadCreate real = RealPthreadCreate();
    if (real == nullptr) {
        return EAGAIN;
    }
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (start == nullptr) {
        return real(thread, attributes, function, argument);
    }
    *start = ThreadStart{function, argument};
    const int result = real(thread, attributes, StartWithAlternateStack, start);
    if (result != 0) {
        std::free(start);
    }
    return result;
}
#endif
