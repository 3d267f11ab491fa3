#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace support::detail {

// Delayed work by due time. It has no lock: its owner's lock guards it.
class TaskSchedule {
public:
    using Task = std::pair<std::function<void()>, bool>;  // the work and whether it is cancelable

    void add_task(std::chrono::steady_clock::time_point time_point, std::function<void()> function, bool cancelable);
    // Removes and returns the work due at or before `now`: earliest first, and in the order of
    // `add_task` within one time point.
    std::vector<Task> filter_and_erase_tasks(std::chrono::steady_clock::time_point now);

    bool empty() const { return tasks.empty(); }

private:
    std::map<std::chrono::steady_clock::time_point, std::vector<Task>> tasks;
};

}  // namespace support::detail
