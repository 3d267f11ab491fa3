#include "support/execution/RepetitiveTask.h"

#include <utility>

namespace support {

RepetitiveTask::RepetitiveTask(Executor* executor, std::function<void()> task)
    : executor(executor), task(std::move(task)) {}

RepetitiveTask::operator std::function<void()>() const {
    return [executor = executor, task = task] { RepetitiveTask::execute(executor, task); };
}

void RepetitiveTask::execute(Executor* executor, std::function<void()> task) {
    task();
    std::function<void()> next = RepetitiveTask(executor, std::move(task));
    executor->execute(std::move(next), Executor::OperationType::Cancelable);
}

}  // namespace support
