#pragma once

namespace support {

// The state of a job, read through `Job::state()` as an int.
enum class JobState : int {
    created = 0,     // made, no task accepted yet
    running = 1,     // a task accepted; the main task's completion not delivered
    finishing = 2,   // the main task's completion is being delivered; nested tasks may be under way
    done = 3,        // every accepted task's completion has been delivered
    cancelling = 4,  // a cancellation is under way
    cancelled = 5,   // the cancellation finished before the job was done
};

constexpr bool operator==(int value, JobState state) {
    return value == static_cast<int>(state);
}

}  // namespace support
