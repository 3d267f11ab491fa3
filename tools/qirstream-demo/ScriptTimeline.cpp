#include "ScriptTimeline.h"

namespace qirstream_demo {

ScriptTimeline::ScriptTimeline(std::shared_ptr<qirstream::ITimeProvider> clock, int64_t lengthMs)
    : mClock(std::move(clock)), start_(mClock->Now()), length_(lengthMs) {}

int64_t ScriptTimeline::GetPosition() {
    const int64_t elapsed = mClock->Now() - start_;
    return length_ > 0 ? elapsed % length_ : elapsed;
}

}  // namespace qirstream_demo
