#include "Source/ScreenCapture/CaptureLoop.h"

#include "Source/Platform/Installation.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace ScreenCapture {
namespace {

using TimePoint = ICaptureClock::TimePoint;

// `from` plus the milliseconds, or the end of time when that is beyond what the clock holds.
TimePoint SaturatedAdd(TimePoint from, std::int64_t milliseconds)
{
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(TimePoint::max() - from).count();
    if (milliseconds >= room) {
        return TimePoint::max();
    }
    return from + std::chrono::milliseconds(milliseconds);
}

}  // namespace

struct CaptureLoop::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::int64_t interval = 16;
    Util::TRect<int> zone;
    std::vector<bool> announced;  // one flag per frame source since the last pass
    std::size_t announcedCount = 0;
    TimePoint firstAnnouncement;
};

struct CaptureLoop::ErrorReport {
    std::mutex mutex;
    CaptureErrorCallback callback;
    std::atomic<bool> armed{true};
};

CaptureLoop::CaptureLoop(std::string threadName, std::shared_ptr<ICaptureClock> clock,
                         MainThreadQueue queueOnMainThread)
    : threadName_(std::move(threadName)),
      clock_(std::move(clock)),
      queueOnMainThread_(std::move(queueOnMainThread)),
      state_(std::make_shared<State>()),
      report_(std::make_shared<ErrorReport>())
{
}

CaptureLoop::~CaptureLoop()
{
    Stop();
}

void CaptureLoop::Start(std::int64_t interval, const Util::TRect<int>& zone, Pass pass, CaptureErrorCallback callback)
{
    if (thread_.joinable()) {
        return;
    }
    SetInterval(interval);
    SetZone(zone);
    {
        std::lock_guard<std::mutex> lock(report_->mutex);
        report_->callback = std::move(callback);
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = false;
    }
    pass_ = std::move(pass);
    thread_ = std::thread([this] { Run(); });
}

void CaptureLoop::Stop()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    thread_.join();
}

void CaptureLoop::SetInterval(std::int64_t milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->interval = milliseconds;
    }
    state_->wake.notify_all();
}

void CaptureLoop::SetZone(const Util::TRect<int>& zone)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->zone = zone;
}

void CaptureLoop::SetFrameSources(std::size_t count)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->announced.assign(count, false);
        state_->announcedCount = 0;
    }
    state_->wake.notify_all();
}

std::function<void()> CaptureLoop::FrameAnnouncer(std::size_t index)
{
    return [state = state_, clock = clock_, index] {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (index >= state->announced.size() || state->announced[index]) {
                return;
            }
            state->announced[index] = true;
            if (state->announcedCount++ == 0) {
                state->firstAnnouncement = clock->Now();
            }
        }
        state->wake.notify_all();
    };
}

void CaptureLoop::Run()
{
    Util::SetThreadName(nullptr, threadName_.c_str());
    TimePoint next = clock_->Now();
    for (bool firstPass = true;; firstPass = false) {
        if (!WaitForTurn(firstPass, next)) {
            return;
        }
        Util::TRect<int> zone;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            zone = state_->zone;
        }
        RunPass(zone);
    }
}

bool CaptureLoop::WaitForTurn(bool firstPass, TimePoint& next)
{
    State& state = *state_;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.announced.empty()) {
        // Frame-driven: every source announced, or the late ones have had half an interval.
        const TimePoint idle = clock_->Now() + kIdlePass;
        const std::int64_t grace = std::clamp<std::int64_t>(state.interval / 2, 0, kIdlePass.count());
        while (!state.stopping && state.announcedCount < state.announced.size()) {
            const std::size_t seen = state.announcedCount;
            const TimePoint deadline =
                seen == 0 ? idle : std::min(idle, state.firstAnnouncement + std::chrono::milliseconds(grace));
            if (clock_->Now() >= deadline) {
                break;
            }
            clock_->WaitUntil(state.wake, lock, deadline, [&] {
                return state.stopping || state.announcedCount != seen || state.announced.empty();
            });
            if (state.announced.empty()) {
                break;
            }
        }
        std::fill(state.announced.begin(), state.announced.end(), false);
        state.announcedCount = 0;
        next = clock_->Now();
        return !state.stopping;
    }
    if (firstPass || state.interval <= 0) {
        next = clock_->Now();
        return !state.stopping;
    }
    // Passes start on a steady grid one interval apart (at once after a pass that overran).
    next = std::max(SaturatedAdd(next, state.interval), clock_->Now());
    clock_->WaitUntil(state.wake, lock, next, [&] { return state.stopping; });
    return !state.stopping;
}

void CaptureLoop::RunPass(const Util::TRect<int>& zone)
{
    if (!report_->armed.load()) {
        return;
    }
    const CaptureError error = pass_(zone);
    if (error == None || error == Busy) {
        return;
    }
    report_->armed.store(false);
    if (!queueOnMainThread_) {
        return;
    }
    queueOnMainThread_([report = report_, error] {
        CaptureErrorCallback callback;
        {
            std::lock_guard<std::mutex> lock(report->mutex);
            callback = report->callback;
        }
        if (callback) {
            callback(error);
        }
        report->armed.store(true);
    });
}

}  // namespace ScreenCapture
