#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace support {

enum class NotifyMode : std::int32_t {
    All = 0,
    One = 1,
};

namespace operations {

template <typename T>
void increment(T& value) {
    ++value;
}

template <typename T>
void decrement(T& value) {
    --value;
}

}  // namespace operations

// A value, typically a counter of work in flight, that threads wait on. Every change goes
// through perform(), which applies it under the lock and wakes the waiters.
template <typename T>
class ConditionVariable {
public:
    using Handler = std::function<void()>;

    explicit ConditionVariable(const T& initial) : value(initial) {}
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void perform(const std::function<void(T&)>& modification, NotifyMode mode) {
        std::vector<Handler> handlers;
        {
            std::unique_lock<std::mutex> lock(mutex);
            modification(value);
            handlers = take_fulfilled_expectations_handlers(mode);
            if (mode == NotifyMode::All) {
                condition.notify_all();
            } else if (handlers.empty()) {
                condition.notify_one();
            }
        }
        for (auto& handler : handlers) {
            handler();
        }
    }

    // Blocks until the value equals the expected one; no time limit.
    void wait(const T& expected) {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return value == expected; });
    }

private:
    using Expectation = std::pair<std::function<bool(const T&)>, Handler>;

    // Called with mutex held: removes and returns the handlers whose predicate holds now.
    std::vector<Handler> take_fulfilled_expectations_handlers(NotifyMode mode) {
        std::vector<Handler> fulfilled;
        for (auto it = expectations.begin(); it != expectations.end();) {
            if (!it->first(value)) {
                ++it;
                continue;
            }
            fulfilled.push_back(it->second);
            it = expectations.erase(it);
            if (mode == NotifyMode::One) {
                break;
            }
        }
        return fulfilled;
    }

    std::mutex mutex;
    T value;
    std::condition_variable condition;
    std::vector<Expectation> expectations;
};

}  // namespace support
