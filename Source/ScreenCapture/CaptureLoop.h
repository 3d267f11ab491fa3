#pragma once

#include "Source/ScreenCapture/ICaptureClock.h"
#include "Source/ScreenCapture/IScreenCapturer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ScreenCapture {

// The capture thread of a capturer. It runs the capturer's capture pass either on a steady grid
// one interval apart, or, once frame sources are set, whenever the sources have announced new
// frames: then nothing is captured or analysed twice, and a frame is taken as soon as it is ready
// instead of at the next tick of a timer of its own. A pass whose error is neither 0 nor Busy is
// reported through the main-thread queue, one report at a time: until the report has run, the
// loop makes no pass.
class CaptureLoop {
public:
    // One capture pass of the zone.
    using Pass = std::function<CaptureError(const Util::TRect<int>& zone)>;
    using MainThreadQueue = std::function<void(std::function<void()>)>;

    // With frame sources, a pass runs at least this often even when no frame comes, so that
    // errors of a source that stopped delivering still surface.
    static constexpr std::chrono::milliseconds kIdlePass{250};

    CaptureLoop(std::string threadName, std::shared_ptr<ICaptureClock> clock, MainThreadQueue queueOnMainThread);
    ~CaptureLoop();
    CaptureLoop(const CaptureLoop&) = delete;
    CaptureLoop& operator=(const CaptureLoop&) = delete;

    // Starts the thread with the interval, the zone of the passes, the pass and the error callback
    // (nothing when it runs already).
    void Start(std::int64_t interval, const Util::TRect<int>& zone, Pass pass, CaptureErrorCallback callback);
    // Ends the thread after the pass in progress and waits for it. Not from the pass itself.
    void Stop();
    bool IsRunning() const { return mThread.joinable(); }

    // Milliseconds between passes; 0 or less: passes back to back. A value too large for the
    // clock waits for the stop.
    void SetInterval(std::int64_t milliseconds);
    void SetZone(const Util::TRect<int>& zone);
    // 0: passes on the interval grid. n: a pass once each of the n sources has announced a new
    // frame since the last pass, or half an interval after the first of them did.
    void SetFrameSources(std::size_t count);
    // What source `index` calls, on any thread, when it has a new frame. Safe to call after the
    // loop is gone.
    std::function<void()> FrameAnnouncer(std::size_t index);

private:
    struct State;
    struct ErrorReport;

    void Run();
    // Waits for the next pass; false on a stop.
    bool WaitForTurn(bool firstPass, ICaptureClock::TimePoint& next);
    void RunPass(const Util::TRect<int>& zone);

    const std::string mThreadName;
    const std::shared_ptr<ICaptureClock> mClock;
    const MainThreadQueue mQueueOnMainThread;
    const std::shared_ptr<State> mState;
    const std::shared_ptr<ErrorReport> mReport;
    Pass mPass;
    std::thread mThread;
};

}  // namespace ScreenCapture
