#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qirstream {

// Calls a function on a thread of its own when it has not been stopped
// within the limit. Stopping wakes the thread at once.
//
// Destruction stops and joins the thread; run on that very thread (the
// function dropped the last reference to the owner), it lets the thread end
// by itself instead of waiting for itself.
class StreamWatchdog {
public:
    StreamWatchdog(std::chrono::milliseconds limit, std::function<void()> onTimeout);
    ~StreamWatchdog();

    StreamWatchdog(const StreamWatchdog&) = delete;
    StreamWatchdog& operator=(const StreamWatchdog&) = delete;

    void Stop();
    // True once the thread has nothing left to do.
    bool Finished() const;

private:
    struct Control {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopped = false;
        bool finished = false;
    };

    std::shared_ptr<Control> control;
    std::thread thread;
};

} // namespace qirstream
