#pragma once

#include "support/execution/Executor.h"

#include <functional>

namespace support {

// A function that re-posts itself on an executor after every run, as cancelable work, until the
// executor stops running what is posted to it (cancel or shutdown). The executor must outlive
// the repetition.
class RepetitiveTask {
public:
    RepetitiveTask(Executor* executor, std::function<void()> task);

    // A function that runs one repetition.
    operator std::function<void()>() const;

    // Runs the task, then posts the next repetition. A task that throws ends the repetition.
    static void execute(Executor* executor, std::function<void()> task);

private:
    Executor* executor;
    std::function<void()> task;
};

}  // namespace support
