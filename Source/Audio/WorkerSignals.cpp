#include "Source/Audio/WorkerSignals.h"

#include <utility>

namespace Audio {

void WorkerSignals::Raise(Bits raise) {
    std::lock_guard<std::mutex> lock(mutex);
    raised |= raise;
    changed.notify_all();
}

std::optional<WorkerSignals::Bits> WorkerSignals::Take(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, timeout, [this] { return stopping || raised != 0; });
    if (stopping) {
        return std::nullopt;
    }
    return std::exchange(raised, 0U);
}

void WorkerSignals::Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    changed.notify_all();
}

}  // namespace Audio
