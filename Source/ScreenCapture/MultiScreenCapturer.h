#pragma once

#include "Source/ScreenCapture/CaptureLoop.h"
#include "Source/ScreenCapture/CapturerEnvironment.h"
#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/ScreenCapture/IScreenCaptureSink.h"
#include "Source/ScreenCapture/SinkList.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace ScreenCapture {

class ScreenCapturer;

// Keeps one display capturer per display, captures them all per pass and calls its sinks once
// per complete frame set, with the display capturer's lock and then its own sink lock held.
class MultiScreenCapturer : public IMultiScreenCapturer,
                            public IScreenCaptureSink,
                            public std::enable_shared_from_this<MultiScreenCapturer> {
public:
    // Makes the display capturers; the default makes ScreenCapturer objects from the environment.
    using CapturerFactory = std::function<std::shared_ptr<IScreenCapturer>()>;

    static std::shared_ptr<MultiScreenCapturer> Create(const CapturerEnvironment& environment);
    static std::shared_ptr<MultiScreenCapturer> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess);
    // The capture passes run on the own thread when `passesOnOwnThread` is set, or when the Core
    // setting ScreenCaptureIsAsync is set and the capture method needs polling. On the own thread a
    // pass runs when the displays' capture methods announce new frames, where they can, and
    // otherwise every interval of `clock` (the steady clock when empty).
    static std::shared_ptr<MultiScreenCapturer> Create(CapturerFactory createCapturer, bool screenCaptureIsAsync,
                                                       std::function<void(std::function<void()>)> queueOnMainThread,
                                                       bool passesOnOwnThread = false,
                                                       std::shared_ptr<ICaptureClock> clock = nullptr);

    MultiScreenCapturer() = default;
    ~MultiScreenCapturer() override;
    void Init(CapturerFactory createCapturer, bool screenCaptureIsAsync,
              std::function<void(std::function<void()>)> queueOnMainThread, bool passesOnOwnThread = false,
              std::shared_ptr<ICaptureClock> clock = nullptr);

    void GetDisplays(std::vector<Util::Display>& displays) override;
    CaptureError SetDisplays(const std::vector<Util::Display>& displays) override;
    CaptureError Capture(const Util::TRect<int>& zone) override;
    std::shared_ptr<Graphics::IBitmap> CapturePrivate(int& error, const Util::TRect<int>& zone) override;
    void SetZone(const Util::TRect<int>& zone) override;
    void SetInterval(const std::int64_t& milliseconds) override;
    bool IsAsync() override;
    void Start(const std::int64_t& interval, const Util::TRect<int>& zone, CaptureErrorCallback callback) override;
    void Stop() override;
    void AddSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink) override;
    void RemoveSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink) override;

    void OnCaptureData(std::shared_ptr<Graphics::IBitmap> frame, const Util::Display& display) override;

    // True when the own thread's passes follow the frames the capture methods announce.
    bool IsFrameDriven() const { return mFrameDriven; }

private:
    std::shared_ptr<IScreenCapturer> NewCapturer(bool keepLastFrame);
    CaptureError CapturePass(const Util::TRect<int>& zone);

    CapturerFactory mCreateCapturer;
    std::vector<std::shared_ptr<IScreenCapturer>> mCapturers;
    SinkList<IMultiScreenCaptureSink> mSinks;
    std::mutex mSinkMutex;
    // Serialises capture passes with display changes; always taken before any capturer's lock.
    std::mutex mPassMutex;
    FrameSet mFrameSet;           // entries are reassigned in place, so a pass allocates nothing
    std::size_t mFrameCount = 0;  // frames delivered in the current pass
    bool mAsync = false;
    bool mFrameDriven = false;
    std::atomic<bool> mStopped{true};
    bool mFirstPass = true;
    std::int64_t mInterval = 16;
    Util::TRect<int> mZone;
    CaptureErrorCallback mErrorCallback;
    std::unique_ptr<CaptureLoop> mLoop;  // the own thread
};

}  // namespace ScreenCapture
