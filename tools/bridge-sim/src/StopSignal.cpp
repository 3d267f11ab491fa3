#include "StopSignal.h"

namespace bridgesim {

bool StopSignal::waitFor(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t resets = resets_;
  return wake_.wait_for(lock, duration, [&] { return stopping_ || resets_ != resets; });
}

bool StopSignal::stopping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void StopSignal::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
}

void StopSignal::resetHappened() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++resets_;
  wake_.notify_all();
}

}  // namespace bridgesim
