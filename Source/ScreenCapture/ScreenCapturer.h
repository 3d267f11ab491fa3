#pragma once

#include "Source/ScreenCapture/CaptureLoop.h"
#include "Source/ScreenCapture/CapturerEnvironment.h"
#include "Source/ScreenCapture/IScreenCaptureSink.h"
#include "Source/ScreenCapture/IScreenCapturer.h"
#include "Source/ScreenCapture/SinkList.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ScreenCapture {

class IScreenCaptureMethod;

// Captures one display through its capture method. Overlapping captures answer Busy; a capture
// that yields no frame can re-deliver the previous frame with its previous view, so that a
// multi-display frame set stays complete. A capture thread of its own exists for methods that
// need polling.
class ScreenCapturer : public IScreenCapturer, public std::enable_shared_from_this<ScreenCapturer> {
public:
    static std::shared_ptr<ScreenCapturer> Create(const CapturerEnvironment& environment);
    static std::shared_ptr<ScreenCapturer> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess);

    ScreenCapturer() = default;
    ~ScreenCapturer() override;
    void Init(const CapturerEnvironment& environment);

    const Util::Display& GetDisplay() override;
    CaptureError SetDisplay(const Util::Display& display) override;
    CaptureError Capture(const Util::TRect<int>& zone) override;
    std::shared_ptr<Graphics::IBitmap> CapturePrivate(int& error, const Util::TRect<int>& zone) override;
    void SetZone(const Util::TRect<int>& zone) override;
    void SetInterval(const std::int64_t& milliseconds) override;
    void SetKeepLastFrame(bool keep) override;
    double GetCaptureRate() override;
    bool IsAsync() override;
    void Start(const std::int64_t& interval, const Util::TRect<int>& zone, CaptureErrorCallback callback) override;
    void Stop() override;
    void Reset() override;
    bool NeedsCaptureThread() override;
    void SetAsync(bool async) override;
    void AddSink(const std::shared_ptr<IScreenCaptureSink>& sink) override;
    void RemoveSink(const std::shared_ptr<IScreenCaptureSink>& sink) override;
    bool SetFrameListener(std::function<void()> listener) override;

private:
    void Deliver(std::shared_ptr<Graphics::IBitmap> frame);
    // Marks the capture finished and wakes a private capture that waits for it.
    void EndCapture();

    std::shared_ptr<IScreenCaptureMethod> mMethod;
    std::shared_ptr<ICaptureClock> mClock;
    SinkList<IScreenCaptureSink> mSinks;
    Util::Display mDisplay;
    bool mDisplayPending = true;
    bool mDownsize = true;
    bool mAsync = false;
    Util::TRect<int> mZone;
    std::mutex mMutex;
    std::int64_t mInterval = 16;
    std::atomic<bool> mBusy{false};
    std::mutex mBusyMutex;
    std::condition_variable mCaptureEnded;
    std::unique_ptr<CaptureLoop> mLoop;  // the capture thread of the asynchronous mode
    bool mKeepLastFrame = false;
    std::shared_ptr<Graphics::IBitmap> mLastFrame;
    Util::TRect<int> mLastView;
};

}  // namespace ScreenCapture
