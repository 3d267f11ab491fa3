#include "support/execution/Scheduler.h"

#include "support/helpers/MakeUnique.h"
#include "support/helpers/TimePoint.h"

#include <algorithm>
#include <utility>

namespace support {

Scheduler::Scheduler(std::uint32_t polling_interval) : Scheduler(polling_interval, &Scheduler::system_now_ms) {}

Scheduler::Scheduler(std::uint32_t polling_interval, Clock clock)
    : now_ms(std::move(clock)),
      timer(
          polling_interval, [this] { run_due_tasks(); }, true, true) {}

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::add(const SchedulerTask& task) {
    const std::int64_t due = now_ms() + static_cast<std::int64_t>(task.get_interval());
    add(task, std::chrono::milliseconds(due));
}

void Scheduler::add(SchedulerTask task, std::chrono::milliseconds time) {
    auto entry = support::make_unique<SchedulerEntry>();
    entry->task = std::move(task);
    entry->next_run = time.count();
    const int id = entry->task.get_id();
    std::lock_guard<std::mutex> lock(mutex);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [id](const std::unique_ptr<SchedulerEntry>& e) { return e->task.get_id() == id; }),
                  entries.end());
    entries.push_back(std::move(entry));
}

std::optional<SchedulerTask> Scheduler::find(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : entries) {
        if (entry->task.get_id() == id) {
            return entry->task;
        }
    }
    return std::nullopt;
}

std::size_t Scheduler::size() {
    std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}

void Scheduler::remove(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [id](const std::unique_ptr<SchedulerEntry>& e) { return e->task.get_id() == id; }),
                  entries.end());
}

void Scheduler::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
}

void Scheduler::start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (state == Stopped) {
        timer.start();
        state = Running;
    }
}

void Scheduler::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (state == Running) {
            state = Stopping;
        }
    }
    timer.stop();
    std::lock_guard<std::mutex> lock(mutex);
    state = Stopped;
}

bool Scheduler::is_running() {
    return state == Running;
}

std::int64_t Scheduler::system_now_ms() {
    return time::TimePoint().milliseconds_since_epoch().count();
}

void Scheduler::run_due_tasks() {
    std::vector<SchedulerEntry> due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::int64_t now = now_ms();
        for (auto it = entries.begin(); it != entries.end() && state != Stopping;) {
            SchedulerEntry& entry = **it;
            if (entry.next_run > now) {
                ++it;
                continue;
            }
            if (entry.task.get_repeat()) {
                entry.next_run = now + static_cast<std::int64_t>(entry.task.get_interval());
                due.push_back(entry);
                ++it;
            } else {
                due.push_back(entry);
                it = entries.erase(it);
            }
        }
    }
    if (state == Stopping) {
        return;
    }
    std::sort(due.begin(), due.end(),
              [](const SchedulerEntry& a, const SchedulerEntry& b) { return a.next_run < b.next_run; });
    for (const auto& entry : due) {
        entry.task.execute();
    }
}

}  // namespace support

std::function<std::unique_ptr<support::Scheduler>(unsigned int)> default_object<
    std::function<std::unique_ptr<support::Scheduler>(unsigned int)>, support::detail::DefaultContext>::get() {
    return [](unsigned int polling_interval) { return support::make_unique<support::Scheduler>(polling_interval); };
}
