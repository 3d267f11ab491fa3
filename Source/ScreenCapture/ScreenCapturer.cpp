#include "Source/ScreenCapture/ScreenCapturer.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/IScreenCaptureMethod.h"

#include <chrono>

namespace ScreenCapture {
namespace {

// The pause between two attempts of a private capture.
constexpr std::chrono::milliseconds kPrivateRetryPause{5};
constexpr int kPrivateAttempts = 50;

}  // namespace

std::shared_ptr<ScreenCapturer> ScreenCapturer::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    return Create(CapturerEnvironment::From(coreAccess));
}

std::shared_ptr<ScreenCapturer> ScreenCapturer::Create(const CapturerEnvironment& environment) {
    auto capturer = std::make_shared<ScreenCapturer>();
    capturer->Init(environment);
    return capturer;
}

void ScreenCapturer::Init(const CapturerEnvironment& environment) {
    mClock = environment.clock ? environment.clock : SteadyCaptureClock::Shared();
    mLoop = std::make_unique<CaptureLoop>("ScreenCapture", mClock, environment.queueOnMainThread);
    mMethod = environment.createMethod ? environment.createMethod() : nullptr;
    mDownsize = environment.downsizeCapture;
    mAsync = environment.screenCaptureIsAsync && NeedsCaptureThread();
}

ScreenCapturer::~ScreenCapturer() {
    if (mMethod) {
        mMethod->Stop();
        mMethod->SetFrameListener({});
    }
    if (mLoop) {
        mLoop->Stop();
    }
}

const Util::Display& ScreenCapturer::GetDisplay() {
    return mDisplay;
}

CaptureError ScreenCapturer::SetDisplay(const Util::Display& display) {
    if (!mDisplayPending) {
        // A delivery in progress ends first.
        std::lock_guard<std::mutex> lock(mMutex);
    }
    if (&display != &mDisplay) {
        mDisplay = display;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLastFrame.reset();
    }
    if (!mMethod) {
        return None;
    }
    const CaptureError error = mMethod->SetDisplay(mDisplay);
    if (error == None) {
        mDisplayPending = false;
    }
    return error;
}

CaptureError ScreenCapturer::Capture(const Util::TRect<int>& zone) {
    if (mBusy.exchange(true)) {
        return Busy;
    }
    if (mDisplayPending) {
        const CaptureError error = SetDisplay(mDisplay);
        if (error != None) {
            EndCapture();
            return error;
        }
    }
    int error = None;
    std::shared_ptr<Graphics::IBitmap> frame = mMethod ? mMethod->Capture(error, zone, mDownsize) : nullptr;
    Deliver(std::move(frame));
    EndCapture();
    return static_cast<CaptureError>(error);
}

void ScreenCapturer::EndCapture() {
    {
        std::lock_guard<std::mutex> lock(mBusyMutex);
        mBusy.store(false);
    }
    mCaptureEnded.notify_all();
}

void ScreenCapturer::Deliver(std::shared_ptr<Graphics::IBitmap> frame) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!frame) {
        if (!mKeepLastFrame || !mLastFrame) {
            return;
        }
        frame = mLastFrame;
        frame->SetView(mLastView);
    }
    mLastFrame = frame;
    mLastView = frame->GetView();
    mSinks.ForEach([&](IScreenCaptureSink& sink) { sink.OnCaptureData(frame, mDisplay); });
}

std::shared_ptr<Graphics::IBitmap> ScreenCapturer::CapturePrivate(int& error, const Util::TRect<int>& zone) {
    {
        // A capture in progress ends first.
        std::unique_lock<std::mutex> lock(mBusyMutex);
        mClock->WaitUntil(mCaptureEnded, lock, ICaptureClock::TimePoint::max(),
                          [this] { return !mBusy.exchange(true); });
    }
    error = None;
    if (mDisplayPending) {
        const CaptureError displayError = SetDisplay(mDisplay);
        if (displayError != None) {
            error = displayError;
            EndCapture();
            return nullptr;
        }
    }
    std::shared_ptr<Graphics::IBitmap> frame;
    for (int attempt = 0; attempt < kPrivateAttempts && mMethod; ++attempt) {
        frame = mMethod->Capture(error, zone, false);
        if (frame || error == CaptureException || attempt + 1 == kPrivateAttempts) {
            break;
        }
        std::unique_lock<std::mutex> lock(mBusyMutex);
        mClock->WaitUntil(mCaptureEnded, lock, mClock->Now() + kPrivateRetryPause, [] { return false; });
    }
    if (!frame) {
        Util::Log("Unable to do a private capture!\n");
    }
    EndCapture();
    return frame;
}

void ScreenCapturer::SetZone(const Util::TRect<int>& zone) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mZone = zone;
    }
    if (mLoop) {
        mLoop->SetZone(zone);
    }
}

void ScreenCapturer::SetInterval(const std::int64_t& milliseconds) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mInterval = milliseconds;
    }
    if (mMethod) {
        mMethod->SetFrameInterval(std::chrono::milliseconds(milliseconds));
    }
    if (mLoop) {
        mLoop->SetInterval(milliseconds);
    }
}

void ScreenCapturer::SetKeepLastFrame(bool keep) {
    std::lock_guard<std::mutex> lock(mMutex);
    mKeepLastFrame = keep;
}

double ScreenCapturer::GetCaptureRate() {
    return mMethod ? mMethod->GetCaptureRate() : 0.0;
}

bool ScreenCapturer::IsAsync() {
    return mAsync;
}

void ScreenCapturer::Start(const std::int64_t& interval, const Util::TRect<int>& zone, CaptureErrorCallback callback) {
    if (mMethod) {
        mMethod->SetFrameInterval(std::chrono::milliseconds(interval));
        mMethod->Start();
    }
    if (!mLoop || mLoop->IsRunning() || !mAsync) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mInterval = interval;
        mZone = zone;
    }
    mLoop->Start(
        interval, zone, [this](const Util::TRect<int>& passZone) { return Capture(passZone); }, std::move(callback));
}

void ScreenCapturer::Stop() {
    if (mMethod) {
        mMethod->Stop();
    }
    if (mLoop) {
        mLoop->Stop();
    }
}

void ScreenCapturer::Reset() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLastFrame.reset();
    }
    if (mMethod) {
        mMethod->Reset();
    }
}

bool ScreenCapturer::NeedsCaptureThread() {
    return mMethod && !mMethod->IsAsynchronous();
}

void ScreenCapturer::SetAsync(bool async) {
    mAsync = async && NeedsCaptureThread();
}

void ScreenCapturer::AddSink(const std::shared_ptr<IScreenCaptureSink>& sink) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSinks.Add(sink);
}

void ScreenCapturer::RemoveSink(const std::shared_ptr<IScreenCaptureSink>& sink) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSinks.Remove(sink);
}

bool ScreenCapturer::SetFrameListener(std::function<void()> listener) {
    return mMethod && mMethod->SetFrameListener(std::move(listener));
}

}  // namespace ScreenCapture
