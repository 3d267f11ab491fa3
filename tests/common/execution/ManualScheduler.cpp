#include "ManualScheduler.h"

#include "support/helpers/TimePoint.h"

#include <utility>

namespace corvane::test {

ManualScheduler::ManualScheduler()
    : Scheduler(1, [this] { return now_ms(); }),
      clock_ms(support::time::TimePoint().milliseconds_since_epoch().count()) {}

void ManualScheduler::start() {
    running = true;
}

void ManualScheduler::stop() {
    running = false;
}

bool ManualScheduler::is_running() {
    return running;
}

void ManualScheduler::advance(std::chrono::milliseconds by) {
    clock_ms += by.count();
    if (running) {
        run_due_tasks();
    }
}

std::int64_t ManualScheduler::now_ms() const {
    return clock_ms;
}

std::function<std::unique_ptr<support::Scheduler>(unsigned int)> ManualScheduler::factory(Created created) {
    return [created = std::move(created)](unsigned int) {
        auto scheduler = std::make_unique<ManualScheduler>();
        created(*scheduler);
        return scheduler;
    };
}

}  // namespace corvane::test
