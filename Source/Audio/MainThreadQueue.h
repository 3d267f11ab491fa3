#pragma once

#include <functional>
#include <thread>

namespace Audio {

// Hands a function to the main thread, which runs it at its next update pass (the executor's
// main-thread list in the program; tests drain their own list).
using MainThreadQueue = std::function<void(std::function<void()>)>;

// The main thread's identity, recorded while the program's static data is initialised.
std::thread::id MainThreadId();
bool OnMainThread();
// Tests whose main thread is not the process's first thread name their own.
void SetMainThreadId(std::thread::id id);

}  // namespace Audio
