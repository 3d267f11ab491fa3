#pragma once

#include "support/execution/Executor.h"
#include "support/threads/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace execution_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous bound for conditions that must come true; never reached in a passing run.
inline constexpr auto patience = 10s;

// A one-way gate: threads wait until it is opened.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex);
        is_open = true;
        condition.notify_all();
    }

    bool wait(std::chrono::milliseconds limit = std::chrono::duration_cast<std::chrono::milliseconds>(patience)) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, limit, [this] { return is_open; });
    }

    bool opened() {
        std::lock_guard<std::mutex> lock(mutex);
        return is_open;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool is_open = false;
};

// An ordered record of events, written from any thread.
class Journal {
public:
    void add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
        condition.notify_all();
    }

    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    bool wait_for_size(std::size_t size, std::chrono::milliseconds limit = std::chrono::duration_cast<std::chrono::milliseconds>(patience)) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, limit, [&] { return events.size() >= size; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::string> events;
};

inline std::string current_thread_name() {
    return support::Thread::get_current_thread_name();
}

// Number of threads of this process whose system name is exactly `name`.
inline int count_threads_named(const std::string& name) {
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string thread_name;
        std::getline(comm, thread_name);
        count += thread_name == name ? 1 : 0;
    }
    closedir(dir);
    return count;
}

inline long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits until work scheduled on `witness` for `time` has run. Give the witness the pool of the work
// under test and a time a few ticks past that work's: once the witness ran, the pool's tick has
// gone past the work's time, so the work has had its turn (and a test can check it never ran).
template <typename Executor>
bool wait_for_tick_past(Executor& witness, Clock::time_point time) {
    auto passed = std::make_shared<Gate>();
    witness.schedule(time, [passed] { passed->open(); }, support::Executor::OperationType::NonCancelable);
    return passed->wait();
}

}  // namespace execution_test
