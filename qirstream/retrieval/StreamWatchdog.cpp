#include "qirstream/retrieval/StreamWatchdog.h"

namespace qirstream {

StreamWatchdog::StreamWatchdog(std::chrono::milliseconds limit, std::function<void()> onTimeout)
    : control(std::make_shared<Control>())
{
    thread = std::thread([control = control, limit, onTimeout = std::move(onTimeout)] {
        bool stopped = false;
        {
            std::unique_lock<std::mutex> lock(control->mutex);
            stopped = control->wake.wait_for(lock, limit, [&] { return control->stopped; });
        }
        if (!stopped) {
            onTimeout();
        }
        std::lock_guard<std::mutex> lock(control->mutex);
        control->finished = true;
    });
}

StreamWatchdog::~StreamWatchdog()
{
    Stop();
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else if (thread.joinable()) {
        thread.join();
    }
}

void StreamWatchdog::Stop()
{
    std::lock_guard<std::mutex> lock(control->mutex);
    control->stopped = true;
    control->wake.notify_all();
}

bool StreamWatchdog::Finished() const
{
    std::lock_guard<std::mutex> lock(control->mutex);
    return control->finished;
}

} // namespace qirstream
