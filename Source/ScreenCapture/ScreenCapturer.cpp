#include "Source/ScreenCapture/ScreenCapturer.h"

#include "Source/Platform/Log.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Platform/Installation.h"
#include "Source/ScreenCapture/IScreenCaptureMethod.h"

#include <chrono>

namespace ScreenCapture {
namespace {

// The pause between two attempts of a private capture.
constexpr std::chrono::milliseconds kPrivateRetryPause{5};
constexpr int kPrivateAttempts = 50;

}  // namespace

std::shared_ptr<ScreenCapturer> ScreenCapturer::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess)
{
    return Create(CapturerEnvironment::From(coreAccess));
}

std::shared_ptr<ScreenCapturer> ScreenCapturer::Create(const CapturerEnvironment& environment)
{
    auto capturer = std::make_shared<ScreenCapturer>();
    capturer->Init(environment);
    return capturer;
}

void ScreenCapturer::Init(const CapturerEnvironment& environment)
{
    clock_ = environment.clock ? environment.clock : SteadyCaptureClock::Shared();
    loop_ = std::make_unique<CaptureLoop>("ScreenCapture", clock_, environment.queueOnMainThread);
    method_ = environment.createMethod ? environment.createMethod() : nullptr;
    downsize_ = environment.downsizeCapture;
    async_ = environment.screenCaptureIsAsync && NeedsCaptureThread();
}

ScreenCapturer::~ScreenCapturer()
{
    if (method_) {
        method_->Stop();
        method_->SetFrameListener({});
    }
    if (loop_) {
        loop_->Stop();
    }
}

const Util::Display& ScreenCapturer::GetDisplay()
{
    return display_;
}

CaptureError ScreenCapturer::SetDisplay(const Util::Display& display)
{
    if (!displayPending_) {
        // A delivery in progress ends first.
        std::lock_guard<std::mutex> lock(mutex_);
    }
    if (&display != &display_) {
        display_ = display;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastFrame_.reset();
    }
    if (!method_) {
        return None;
    }
    const CaptureError error = method_->SetDisplay(display_);
    if (error == None) {
        displayPending_ = false;
    }
    return error;
}

CaptureError ScreenCapturer::Capture(const Util::TRect<int>& zone)
{
    if (busy_.exchange(true)) {
        return Busy;
    }
    if (displayPending_) {
        const CaptureError error = SetDisplay(display_);
        if (error != None) {
            EndCapture();
            return error;
        }
    }
    int error = None;
    std::shared_ptr<Graphics::IBitmap> frame = method_ ? method_->Capture(error, zone, downsize_) : nullptr;
    Deliver(std::move(frame));
    EndCapture();
    return static_cast<CaptureError>(error);
}

void ScreenCapturer::EndCapture()
{
    {
        std::lock_guard<std::mutex> lock(busyMutex_);
        busy_.store(false);
    }
    captureEnded_.notify_all();
}

void ScreenCapturer::Deliver(std::shared_ptr<Graphics::IBitmap> frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frame) {
        if (!keepLastFrame_ || !lastFrame_) {
            return;
        }
        frame = lastFrame_;
        frame->SetView(lastView_);
    }
    lastFrame_ = frame;
    lastView_ = frame->GetView();
    sinks_.ForEach([&](IScreenCaptureSink& sink) { sink.OnCaptureData(frame, display_); });
}

std::shared_ptr<Graphics::IBitmap> ScreenCapturer::CapturePrivate(int& error, const Util::TRect<int>& zone)
{
    {
        // A capture in progress ends first.
        std::unique_lock<std::mutex> lock(busyMutex_);
        clock_->WaitUntil(captureEnded_, lock, ICaptureClock::TimePoint::max(), [this] { return !busy_.exchange(true); });
    }
    error = None;
    if (displayPending_) {
        const CaptureError displayError = SetDisplay(display_);
        if (displayError != None) {
            error = displayError;
            EndCapture();
            return nullptr;
        }
    }
    std::shared_ptr<Graphics::IBitmap> frame;
    for (int attempt = 0; attempt < kPrivateAttempts && method_; ++attempt) {
        frame = method_->Capture(error, zone, false);
        if (frame || error == CaptureException || attempt + 1 == kPrivateAttempts) {
            break;
        }
        std::unique_lock<std::mutex> lock(busyMutex_);
        clock_->WaitUntil(captureEnded_, lock, clock_->Now() + kPrivateRetryPause, [] { return false; });
    }
    if (!frame) {
        Util::Log("Unable to do a private capture!\n");
    }
    EndCapture();
    return frame;
}

void ScreenCapturer::SetZone(const Util::TRect<int>& zone)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        zone_ = zone;
    }
    if (loop_) {
        loop_->SetZone(zone);
    }
}

void ScreenCapturer::SetInterval(const std::int64_t& milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interval_ = milliseconds;
    }
    if (method_) {
        method_->SetFrameInterval(std::chrono::milliseconds(milliseconds));
    }
    if (loop_) {
        loop_->SetInterval(milliseconds);
    }
}

void ScreenCapturer::SetKeepLastFrame(bool keep)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keepLastFrame_ = keep;
}

double ScreenCapturer::GetCaptureRate()
{
    return method_ ? method_->GetCaptureRate() : 0.0;
}

bool ScreenCapturer::IsAsync()
{
    return async_;
}

void ScreenCapturer::Start(const std::int64_t& interval, const Util::TRect<int>& zone, CaptureErrorCallback callback)
{
    if (method_) {
        method_->SetFrameInterval(std::chrono::milliseconds(interval));
        method_->Start();
    }
    if (!loop_ || loop_->IsRunning() || !async_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interval_ = interval;
        zone_ = zone;
    }
    loop_->Start(interval, zone, [this](const Util::TRect<int>& passZone) { return Capture(passZone); },
                 std::move(callback));
}

void ScreenCapturer::Stop()
{
    if (method_) {
        method_->Stop();
    }
    if (loop_) {
        loop_->Stop();
    }
}

void ScreenCapturer::Reset()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastFrame_.reset();
    }
    if (method_) {
        method_->Reset();
    }
}

bool ScreenCapturer::NeedsCaptureThread()
{
    return method_ && !method_->IsAsynchronous();
}

void ScreenCapturer::SetAsync(bool async)
{
    async_ = async && NeedsCaptureThread();
}

void ScreenCapturer::AddSink(const std::shared_ptr<IScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.Add(sink);
}

void ScreenCapturer::RemoveSink(const std::shared_ptr<IScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.Remove(sink);
}

bool ScreenCapturer::SetFrameListener(std::function<void()> listener)
{
    return method_ && method_->SetFrameListener(std::move(listener));
}

}  // namespace ScreenCapture
