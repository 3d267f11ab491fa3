#pragma once

#include <cstdint>
#include <memory>

namespace qirstream {

// The clock of a light script: the current position of its timeline in milliseconds.
class ITimeline {
public:
    virtual ~ITimeline() = default;
    virtual int64_t GetPosition() = 0;
};

using ITimelinePtr = std::shared_ptr<ITimeline>;

} // namespace qirstream
