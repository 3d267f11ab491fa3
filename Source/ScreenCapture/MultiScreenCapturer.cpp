#include "Source/ScreenCapture/MultiScreenCapturer.h"

#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/ScreenCapturer.h"

namespace ScreenCapture {

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    return Create(CapturerEnvironment::From(coreAccess));
}

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(const CapturerEnvironment& environment) {
    return Create([environment]() -> std::shared_ptr<IScreenCapturer> { return ScreenCapturer::Create(environment); },
                  environment.screenCaptureIsAsync, environment.queueOnMainThread, environment.passesOnOwnThread,
                  environment.clock);
}

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(
    CapturerFactory createCapturer, bool screenCaptureIsAsync,
    std::function<void(std::function<void()>)> queueOnMainThread, bool passesOnOwnThread,
    std::shared_ptr<ICaptureClock> clock) {
    auto capturer = std::make_shared<MultiScreenCapturer>();
    capturer->Init(std::move(createCapturer), screenCaptureIsAsync, std::move(queueOnMainThread), passesOnOwnThread,
                   std::move(clock));
    return capturer;
}

MultiScreenCapturer::~MultiScreenCapturer() {
    Stop();
}

void MultiScreenCapturer::Init(CapturerFactory createCapturer, bool screenCaptureIsAsync,
                               std::function<void(std::function<void()>)> queueOnMainThread, bool passesOnOwnThread,
                               std::shared_ptr<ICaptureClock> clock) {
    mCreateCapturer = std::move(createCapturer);
    mLoop = std::make_unique<CaptureLoop>("MultiScreenCapture", clock ? std::move(clock) : SteadyCaptureClock::Shared(),
                                          std::move(queueOnMainThread));
    auto first = NewCapturer(false);
    mCapturers.push_back(first);
    mAsync = passesOnOwnThread || (screenCaptureIsAsync && first->NeedsCaptureThread());
    mFrameDriven = mAsync && first->SetFrameListener(mLoop->FrameAnnouncer(0));
    if (mFrameDriven) {
        mLoop->SetFrameSources(1);
    }
}

std::shared_ptr<IScreenCapturer> MultiScreenCapturer::NewCapturer(bool keepLastFrame) {
    auto capturer = mCreateCapturer();
    capturer->AddSink(shared_from_this());
    capturer->SetAsync(false);
    capturer->SetKeepLastFrame(keepLastFrame);
    if (mFrameDriven) {
        capturer->SetFrameListener(mLoop->FrameAnnouncer(mCapturers.size()));
    }
    return capturer;
}

void MultiScreenCapturer::GetDisplays(std::vector<Util::Display>& displays) {
    displays.clear();
    for (const auto& capturer : mCapturers) {
        const Util::Display& display = capturer->GetDisplay();
        if (display.width * display.height != 0) {
            displays.push_back(display);
        }
    }
}

CaptureError MultiScreenCapturer::SetDisplays(const std::vector<Util::Display>& displays) {
    // The pass lock (not the sink lock) keeps capture passes out while the capturers change: a
    // pass takes a display capturer's lock before the sink lock, so holding the sink lock here
    // while taking the capturers' locks could deadlock against a capture thread.
    std::lock_guard<std::mutex> passLock(mPassMutex);
    if (displays.empty()) {
        return NoDisplays;
    }
    if (mCapturers.size() > displays.size()) {
        for (std::size_t i = displays.size(); i < mCapturers.size(); ++i) {
            mCapturers[i]->SetFrameListener({});
        }
        mCapturers.resize(displays.size());
    }
    const bool keepLastFrame = displays.size() >= 2;
    for (const auto& capturer : mCapturers) {
        capturer->Stop();
        capturer->Reset();
        capturer->SetKeepLastFrame(keepLastFrame);
    }
    std::int64_t interval;
    Util::TRect<int> zone;
    CaptureErrorCallback callback;
    {
        std::lock_guard<std::mutex> lock(mSinkMutex);
        interval = mInterval;
        zone = mZone;
        callback = mErrorCallback;
    }
    if (mFrameDriven) {
        mLoop->SetFrameSources(displays.size());
    }
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (i == mCapturers.size()) {
            mCapturers.push_back(NewCapturer(keepLastFrame));
        }
        const CaptureError error = mCapturers[i]->SetDisplay(displays[i]);
        if (!mStopped.load()) {
            mCapturers[i]->Start(interval, zone, callback);
        }
        if (error != None) {
            return error;
        }
    }
    return None;
}

CaptureError MultiScreenCapturer::Capture(const Util::TRect<int>& zone) {
    std::lock_guard<std::mutex> passLock(mPassMutex);
    return CapturePass(zone);
}

CaptureError MultiScreenCapturer::CapturePass(const Util::TRect<int>& zone) {
    if (!mFirstPass && mCapturers.size() >= 2 && mFrameCount != mCapturers.size()) {
        Util::Log(
            "Warning, screen capture sinks were not called because not all capturers returned a bitmap: expected %u "
            "got %u\n",
            static_cast<unsigned>(mCapturers.size()), static_cast<unsigned>(mFrameCount));
    }
    mFrameCount = 0;
    for (const auto& capturer : mCapturers) {
        const CaptureError error = capturer->Capture(zone);
        if (error != None) {
            return error;
        }
    }
    mFirstPass = false;
    return None;
}

void MultiScreenCapturer::OnCaptureData(std::shared_ptr<Graphics::IBitmap> frame, const Util::Display& display) {
    if (mFrameCount < mFrameSet.size()) {
        auto& entry = mFrameSet[mFrameCount];
        std::get<0>(entry) = display;
        std::get<1>(entry) = std::move(frame);
    } else {
        mFrameSet.emplace_back(display, std::move(frame));
    }
    ++mFrameCount;
    if (mFrameCount != mCapturers.size()) {
        return;
    }
    if (mFrameSet.size() > mFrameCount) {
        mFrameSet.resize(mFrameCount);
    }
    std::lock_guard<std::mutex> lock(mSinkMutex);
    mSinks.ForEach([this](IMultiScreenCaptureSink& sink) { sink.OnCaptureData(mFrameSet); });
}

std::shared_ptr<Graphics::IBitmap> MultiScreenCapturer::CapturePrivate(int&, const Util::TRect<int>&) {
    return nullptr;
}

void MultiScreenCapturer::SetZone(const Util::TRect<int>& zone) {
    {
        std::lock_guard<std::mutex> lock(mSinkMutex);
        mZone = zone;
    }
    if (mLoop) {
        mLoop->SetZone(zone);
    }
}

void MultiScreenCapturer::SetInterval(const std::int64_t& milliseconds) {
    {
        std::lock_guard<std::mutex> lock(mSinkMutex);
        mInterval = milliseconds;
    }
    if (mLoop) {
        mLoop->SetInterval(milliseconds);
    }
    // The capture methods that pace their own frames follow the new interval.
    std::lock_guard<std::mutex> passLock(mPassMutex);
    for (const auto& capturer : mCapturers) {
        capturer->SetInterval(milliseconds);
    }
}

bool MultiScreenCapturer::IsAsync() {
    return mAsync;
}

void MultiScreenCapturer::Start(const std::int64_t& interval, const Util::TRect<int>& zone,
                                CaptureErrorCallback callback) {
    {
        std::lock_guard<std::mutex> passLock(mPassMutex);
        mFirstPass = true;
        for (const auto& capturer : mCapturers) {
            capturer->Start(interval, zone, callback);
        }
    }
    if (!mStopped.load()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mSinkMutex);
        mInterval = interval;
        mZone = zone;
        mErrorCallback = callback;
        mStopped.store(false);
    }
    if (!mAsync) {
        return;
    }
    mLoop->Start(
        interval, zone, [this](const Util::TRect<int>& passZone) { return Capture(passZone); }, std::move(callback));
}

void MultiScreenCapturer::Stop() {
    {
        std::lock_guard<std::mutex> passLock(mPassMutex);
        for (const auto& capturer : mCapturers) {
            capturer->Stop();
        }
    }
    if (mStopped.exchange(true) || !mLoop) {
        return;
    }
    mLoop->Stop();
}

void MultiScreenCapturer::AddSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink) {
    std::lock_guard<std::mutex> lock(mSinkMutex);
    mSinks.Add(sink);
}

void MultiScreenCapturer::RemoveSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink) {
    std::lock_guard<std::mutex> lock(mSinkMutex);
    mSinks.Remove(sink);
}

}  // namespace ScreenCapture
