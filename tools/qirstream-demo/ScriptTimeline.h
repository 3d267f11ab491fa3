#pragma once

#include "qirstream/effects/ITimeline.h"
#include "qirstream/model/ITimeProvider.h"

#include <cstdint>
#include <memory>

namespace qirstream_demo {

// The timeline of a light script played in a loop: milliseconds since the start, wrapped at the
// script's length, read from the clock that drives the players (the stream's time manager).
class ScriptTimeline : public qirstream::ITimeline {
public:
    // A length of 0 or less plays the timeline once, without wrapping.
    ScriptTimeline(std::shared_ptr<qirstream::ITimeProvider> clock, int64_t lengthMs);

    int64_t GetPosition() override;

private:
    std::shared_ptr<qirstream::ITimeProvider> mClock;
    int64_t start_;
    int64_t length_;
};

}  // namespace qirstream_demo
