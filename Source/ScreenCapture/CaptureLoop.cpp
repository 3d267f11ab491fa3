#include "Source/ScreenCapture/CaptureLoop.h"

#include "Source/Platform/Installation.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace ScreenCapture {
namespace {

using TimePoint = ICaptureClock::TimePoint;

// `from` plus the milliseconds, or the end of time when that is beyond what the clock holds.
TimePoint SaturatedAdd(TimePoint from, std::int64_t milliseconds) {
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
    : mThreadName(std::move(threadName)),
      mClock(std::move(clock)),
      mQueueOnMainThread(std::move(queueOnMainThread)),
      mState(std::make_shared<State>()),
      mReport(std::make_shared<ErrorReport>()) {}

CaptureLoop::~CaptureLoop() {
    Stop();
}

void CaptureLoop::Start(std::int64_t interval, const Util::TRect<int>& zone, Pass pass, CaptureErrorCallback callback) {
    if (mThread.joinable()) {
        return;
    }
    SetInterval(interval);
    SetZone(zone);
    {
        std::lock_guard<std::mutex> lock(mReport->mutex);
        mReport->callback = std::move(callback);
    }
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->stopping = false;
    }
    mPass = std::move(pass);
    mThread = std::thread([this] { Run(); });
}

void CaptureLoop::Stop() {
    if (!mThread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->stopping = true;
    }
    mState->wake.notify_all();
    mThread.join();
}

void CaptureLoop::SetInterval(std::int64_t milliseconds) {
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->interval = milliseconds;
    }
    mState->wake.notify_all();
}

void CaptureLoop::SetZone(const Util::TRect<int>& zone) {
    std::lock_guard<std::mutex> lock(mState->mutex);
    mState->zone = zone;
}

void CaptureLoop::SetFrameSources(std::size_t count) {
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->announced.assign(count, false);
        mState->announcedCount = 0;
    }
    mState->wake.notify_all();
}

std::function<void()> CaptureLoop::FrameAnnouncer(std::size_t index) {
    return [state = mState, clock = mClock, index] {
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

void CaptureLoop::Run() {
    Util::SetThreadName(nullptr, mThreadName.c_str());
    TimePoint next = mClock->Now();
    for (bool firstPass = true;; firstPass = false) {
        if (!WaitForTurn(firstPass, next)) {
            return;
        }
        Util::TRect<int> zone;
        {
            std::lock_guard<std::mutex> lock(mState->mutex);
            zone = mState->zone;
        }
        RunPass(zone);
    }
}

bool CaptureLoop::WaitForTurn(bool firstPass, TimePoint& next) {
    State& state = *mState;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.announced.empty()) {
        // Frame-driven: every source announced, or the late ones have had half an interval.
        const TimePoint idle = mClock->Now() + kIdlePass;
        const std::int64_t grace = std::clamp<std::int64_t>(state.interval / 2, 0, kIdlePass.count());
        while (!state.stopping && state.announcedCount < state.announced.size()) {
            const std::size_t seen = state.announcedCount;
            const TimePoint deadline =
                seen == 0 ? idle : std::min(idle, state.firstAnnouncement + std::chrono::milliseconds(grace));
            if (mClock->Now() >= deadline) {
                break;
            }
            mClock->WaitUntil(state.wake, lock, deadline, [&] {
                return state.stopping || state.announcedCount != seen || state.announced.empty();
            });
            if (state.announced.empty()) {
                break;
            }
        }
        std::fill(state.announced.begin(), state.announced.end(), false);
        state.announcedCount = 0;
        next = mClock->Now();
        return !state.stopping;
    }
    if (firstPass || state.interval <= 0) {
        next = mClock->Now();
        return !state.stopping;
    }
    // Passes start on a steady grid one interval apart (at once after a pass that overran).
    next = std::max(SaturatedAdd(next, state.interval), mClock->Now());
    mClock->WaitUntil(state.wake, lock, next, [&] { return state.stopping; });
    return !state.stopping;
}

void CaptureLoop::RunPass(const Util::TRect<int>& zone) {
    if (!mReport->armed.load()) {
        return;
    }
    const CaptureError error = mPass(zone);
    if (error == None || error == Busy) {
        return;
    }
    mReport->armed.store(false);
    if (!mQueueOnMainThread) {
        return;
    }
    mQueueOnMainThread([report = mReport, error] {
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
