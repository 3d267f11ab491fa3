#include "StopSignal.h"

namespace bridgesim {

bool StopSignal::waitFor(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mMutex);
    const uint64_t resets = resets_;
    return mWake.wait_for(lock, duration, [&] { return mStopping || resets_ != resets; });
}

bool StopSignal::stopping() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mStopping;
}

void StopSignal::stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
    mWake.notify_all();
}

void StopSignal::resetHappened() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++resets_;
    mWake.notify_all();
}

}  // namespace bridgesim
