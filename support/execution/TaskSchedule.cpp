#include "support/execution/TaskSchedule.h"

#include <iterator>

namespace support::detail {

void TaskSchedule::add_task(std::chrono::steady_clock::time_point time_point, std::function<void()> function,
                            bool cancelable) {
    tasks[time_point].emplace_back(std::move(function), cancelable);
}

std::vector<TaskSchedule::Task> TaskSchedule::filter_and_erase_tasks(std::chrono::steady_clock::time_point now) {
    std::vector<Task> due;
    const auto end = tasks.upper_bound(now);
    for (auto it = tasks.begin(); it != end; ++it) {
        std::move(it->second.begin(), it->second.end(), std::back_inserter(due));
    }
    tasks.erase(tasks.begin(), end);
    return due;
}

}  // namespace support::detail
