#include "Source/ScreenCapture/ScreenCapturer.h"

#include "Source/Platform/Log.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Platform/Installation.h"
#include "Source/ScreenCapture/IScreenCaptureMethod.h"
#include "Source/ScreenCapture/IScreenCaptureSink.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace ScreenCapture {
namespace {

// Milliseconds as a duration that saturates instead of overflowing.
std::chrono::nanoseconds SaturatedMilliseconds(std::int64_t milliseconds)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000000;
    if (milliseconds >= limit) {
        return std::chrono::nanoseconds::max();
    }
    return std::chrono::milliseconds(milliseconds);
}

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
    queueOnMainThread_ = environment.queueOnMainThread;
    method_ = environment.createMethod ? environment.createMethod() : nullptr;
    downsize_ = environment.downsizeCapture;
    async_ = environment.screenCaptureIsAsync && NeedsCaptureThread();
}

ScreenCapturer::~ScreenCapturer()
{
    if (method_) {
        method_->Stop();
    }
    StopThread();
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
            busy_.store(false);
            return error;
        }
    }
    int error = None;
    std::shared_ptr<Graphics::IBitmap> frame = method_ ? method_->Capture(error, zone, downsize_) : nullptr;
    Deliver(std::move(frame));
    busy_.store(false);
    return static_cast<CaptureError>(error);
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
    for (const auto& weakSink : sinks_) {
        if (auto sink = weakSink.lock()) {
            sink->OnCaptureData(frame, display_);
        }
    }
}

std::shared_ptr<Graphics::IBitmap> ScreenCapturer::CapturePrivate(int& error, const Util::TRect<int>& zone)
{
    while (busy_.exchange(true)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    error = None;
    if (displayPending_) {
        const CaptureError displayError = SetDisplay(display_);
        if (displayError != None) {
            error = displayError;
            busy_.store(false);
            return nullptr;
        }
    }
    std::shared_ptr<Graphics::IBitmap> frame;
    for (int attempt = 0; attempt < 50 && method_; ++attempt) {
        frame = method_->Capture(error, zone, false);
        if (frame || error == CaptureException) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!frame) {
        Util::Log("Unable to do a private capture!\n");
    }
    busy_.store(false);
    return frame;
}

void ScreenCapturer::SetZone(const Util::TRect<int>& zone)
{
    std::lock_guard<std::mutex> lock(mutex_);
    zone_ = zone;
}

void ScreenCapturer::SetInterval(const std::int64_t& milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex_);
    interval_ = milliseconds;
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
        method_->Start();
    }
    if (!stopped_.load() || !async_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interval_ = interval;
        zone_ = zone;
        errorCallback_ = std::move(callback);
    }
    stopped_.store(false);
    captureThread_ = std::thread([this] { CaptureLoop(); });
}

void ScreenCapturer::Stop()
{
    if (method_) {
        method_->Stop();
    }
    StopThread();
}

void ScreenCapturer::StopThread()
{
    if (stopped_.load() || !async_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_.store(true);
    }
    stopSignal_.notify_all();
    if (captureThread_.joinable()) {
        captureThread_.join();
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
    const bool listed = std::any_of(sinks_.begin(), sinks_.end(),
                                    [&](const std::weak_ptr<IScreenCaptureSink>& entry) { return entry.lock() == sink; });
    if (!listed) {
        sinks_.push_back(sink);
    }
}

void ScreenCapturer::RemoveSink(const std::shared_ptr<IScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [&](const std::weak_ptr<IScreenCaptureSink>& entry) { return entry.lock() == sink; });
    if (it != sinks_.end()) {
        sinks_.erase(it);
    }
}

void ScreenCapturer::CaptureLoop()
{
    Util::SetThreadName(nullptr, "ScreenCapture");
    while (!stopped_.load()) {
        Util::TRect<int> zone;
        std::int64_t interval;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            zone = zone_;
            interval = interval_;
        }
        if (errorReportingArmed_.load()) {
            const CaptureError error = Capture(zone);
            if (error != None && error != Busy) {
                errorReportingArmed_.store(false);
                if (queueOnMainThread_) {
                    // Holds the capturer until the report has run on the main thread.
                    auto self = shared_from_this();
                    queueOnMainThread_([self, error] {
                        CaptureErrorCallback callback;
                        {
                            std::lock_guard<std::mutex> lock(self->mutex_);
                            callback = self->errorCallback_;
                        }
                        if (callback) {
                            callback(error);
                        }
                        self->errorReportingArmed_.store(true);
                    });
                }
            }
        }
        if (interval > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto pause = SaturatedMilliseconds(interval);
            if (pause == std::chrono::nanoseconds::max()) {
                stopSignal_.wait(lock, [this] { return stopped_.load(); });
            } else {
                stopSignal_.wait_for(lock, pause, [this] { return stopped_.load(); });
            }
        }
    }
}

}  // namespace ScreenCapture
