#pragma once

#include "support/execution/SchedulerTask.h"

#include <cstdint>

namespace support {

// A scheduled task and the earliest wall-clock time (ms since the epoch) at which it may run.
struct SchedulerEntry {
    SchedulerTask task;
    std::int64_t next_run = 0;
};

}  // namespace support
