#include "support/execution/SchedulerTask.h"

#include <utility>

namespace support {

SchedulerTask::SchedulerTask(int id, std::uint32_t interval, std::function<void()> task)
    : id(id), interval(interval), repeat(true), task(std::move(task)) {}

void SchedulerTask::set_task(std::function<void()> value) {
    task = std::move(value);
}

void SchedulerTask::execute() const {
    task();
}

}  // namespace support
