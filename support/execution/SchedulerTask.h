#pragma once

#include <cstdint>
#include <functional>

namespace support {

// One identified task of a scheduler: run once, or every `interval` milliseconds.
class SchedulerTask {
public:
    SchedulerTask() = default;
    // A repeating task.
    SchedulerTask(int id, std::uint32_t interval, std::function<void()> task);

    int get_id() const { return id; }
    void set_id(int value) { id = value; }
    std::uint32_t get_interval() const { return interval; }
    void set_interval(std::uint32_t value) { interval = value; }
    bool get_repeat() const { return repeat; }
    void set_repeat(bool value) { repeat = value; }
    std::function<void()> get_task() const { return task; }
    void set_task(std::function<void()> value);

    void execute() const;

private:
    int id = 0;
    std::uint32_t interval = 0;
    bool repeat = false;
    std::function<void()> task;
};

}  // namespace support
