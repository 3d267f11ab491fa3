#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace Util {
class Executor;
}

namespace Audio {

// Hands a function to the main thread, which runs it at its next update pass (the executor's
// main-thread list in the program; tests drain their own list).
using MainThreadQueue = std::function<void(std::function<void()>)>;

// The queue of the executor's main-thread list.
MainThreadQueue QueueOn(std::shared_ptr<Util::Executor> executor);

// The main thread's identity, recorded while the program's static data is initialised.
std::thread::id MainThreadId();
bool OnMainThread();
// Tests whose main thread is not the process's first thread name their own.
void SetMainThreadId(std::thread::id id);

}  // namespace Audio
