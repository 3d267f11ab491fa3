#include "ScriptTimeline.h"

namespace qirstream_demo {

ScriptTimeline::ScriptTimeline(std::shared_ptr<qirstream::ITimeProvider> clock, int64_t lengthMs)
    : clock_(std::move(clock))
    , start_(clock_->Now())
    , length_(lengthMs)
{
}

int64_t ScriptTimeline::GetPosition()
{
    const int64_t elapsed = clock_->Now() - start_;
    return length_ > 0 ? elapsed % length_ : elapsed;
}

} // namespace qirstream_demo
