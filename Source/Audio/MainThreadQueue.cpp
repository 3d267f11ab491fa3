#include "Source/Audio/MainThreadQueue.h"

#include "Source/Platform/Executor.h"

#include <atomic>

namespace Audio {
namespace {

std::atomic<std::thread::id>& MainThread() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

// Static data is initialised on the main thread before main runs.
const bool kRecorded = (MainThread(), true);

}  // namespace

std::thread::id MainThreadId() {
    return MainThread().load();
}

bool OnMainThread() {
    return std::this_thread::get_id() == MainThreadId();
}

MainThreadQueue QueueOn(std::shared_ptr<Util::Executor> executor) {
    if (!executor) {
        return {};
    }
    return [executor](std::function<void()> function) { executor->QueueTask(function); };
}

void SetMainThreadId(std::thread::id id) {
    MainThread() = id;
}

}  // namespace Audio
