#include "Source/Audio/WorkerSignals.h"

#include <utility>

namespace Audio {

void WorkerSignals::Raise(Bits raise) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRaised |= raise;
    mChanged.notify_all();
}

std::optional<WorkerSignals::Bits> WorkerSignals::Take(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait_for(lock, timeout, [this] { return mStopping || mRaised != 0; });
    if (mStopping) {
        return std::nullopt;
    }
    return std::exchange(mRaised, 0U);
}

void WorkerSignals::Stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
    mChanged.notify_all();
}

}  // namespace Audio
