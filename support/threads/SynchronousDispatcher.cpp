#include "support/threads/SynchronousDispatcher.h"

#include <utility>

namespace support {

namespace {

// Leaves the dispatcher also when the posted function throws.
template <typename Leave>
class ScopeExit {
public:
    explicit ScopeExit(Leave leave) : leave(std::move(leave)) {}
    ~ScopeExit() { leave(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Leave leave;
};

}  // namespace

Operation SynchronousDispatcher::post(std::function<void()> function) {
    if (!enter()) {
        return {};
    }
    ScopeExit guard([this] { leave(); });
    function();
    return {};
}

// The running test and the in-flight increment happen under one lock, which shutdown() also
// takes to clear running: a run either is counted before shutdown looks, or never starts.
bool SynchronousDispatcher::enter() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!running) {
        return false;
    }
    in_flight.perform(operations::increment<unsigned long>, NotifyMode::All);
    ++active_threads[std::this_thread::get_id()];
    return true;
}

void SynchronousDispatcher::leave() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = active_threads.find(std::this_thread::get_id());
        if (it != active_threads.end() && --it->second == 0) {
            active_threads.erase(it);
        }
    }
    in_flight.perform(operations::decrement<unsigned long>, NotifyMode::All);
}

void SynchronousDispatcher::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = false;
        if (active_threads.count(std::this_thread::get_id()) != 0) {
            return;
        }
    }
    in_flight.wait(0);
}

}  // namespace support
