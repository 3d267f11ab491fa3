#pragma once

#include "Source/Audio/MainThreadQueue.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace corvane::test {

// The main thread's list of queued functions, drained by the test as the update pass would.
class MainThreadList {
public:
    MainThreadList() = default;
    MainThreadList(const MainThreadList&) = delete;
    MainThreadList& operator=(const MainThreadList&) = delete;

    // A function still queued may hold the last reference to the object that queued it: that object
    // goes while the list lets go of it, and its thread may queue more until it has been joined. The
    // list is emptied outside its lock until nothing comes any more, then goes itself.
    ~MainThreadList()
    {
        for (;;) {
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard<std::mutex> lock(mutex);
                batch.swap(pending);
            }
            if (batch.empty()) {
                return;
            }
        }
    }

    Audio::MainThreadQueue Queue()
    {
        return [this](std::function<void()> function) {
            std::lock_guard<std::mutex> lock(mutex);
            pending.push_back(std::move(function));
            changed.notify_all();
        };
    }

    // Runs what is queued; returns how many ran.
    int RunPending()
    {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(pending);
        }
        for (auto& function : batch) {
            function();
        }
        return static_cast<int>(batch.size());
    }

    // Runs queued functions as they come until `done` holds or the time is up.
    template <typename Predicate>
    bool RunUntil(Predicate done, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            RunPending();
            if (done()) {
                return true;
            }
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                                 std::chrono::milliseconds(50)),
                                    [this] { return !pending.empty(); }) &&
                std::chrono::steady_clock::now() >= deadline) {
                lock.unlock();
                RunPending();
                return done();
            }
        }
    }

    std::size_t Queued()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pending.size();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void()>> pending;
};

}  // namespace corvane::test
