#include "Source/ScreenCapture/MultiScreenCapturer.h"

#include "Source/Platform/Log.h"
#include "Source/Platform/Installation.h"
#include "Source/ScreenCapture/ScreenCapturer.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace ScreenCapture {

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess)
{
    return Create(CapturerEnvironment::From(coreAccess));
}

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(const CapturerEnvironment& environment)
{
    return Create([environment]() -> std::shared_ptr<IScreenCapturer> { return ScreenCapturer::Create(environment); },
                  environment.screenCaptureIsAsync, environment.queueOnMainThread, environment.passesOnOwnThread);
}

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(
    CapturerFactory createCapturer, bool screenCaptureIsAsync, std::function<void(std::function<void()>)> queueOnMainThread,
    bool passesOnOwnThread)
{
    auto capturer = std::make_shared<MultiScreenCapturer>();
    capturer->Init(std::move(createCapturer), screenCaptureIsAsync, std::move(queueOnMainThread), passesOnOwnThread);
    return capturer;
}

MultiScreenCapturer::~MultiScreenCapturer()
{
    Stop();
}

void MultiScreenCapturer::Init(CapturerFactory createCapturer, bool screenCaptureIsAsync,
                               std::function<void(std::function<void()>)> queueOnMainThread, bool passesOnOwnThread)
{
    createCapturer_ = std::move(createCapturer);
    queueOnMainThread_ = std::move(queueOnMainThread);
    auto first = NewCapturer(false);
    capturers_.push_back(first);
    async_ = passesOnOwnThread || (screenCaptureIsAsync && first->NeedsCaptureThread());
}

std::shared_ptr<IScreenCapturer> MultiScreenCapturer::NewCapturer(bool keepLastFrame)
{
    auto capturer = createCapturer_();
    capturer->AddSink(shared_from_this());
    capturer->SetAsync(false);
    capturer->SetKeepLastFrame(keepLastFrame);
    return capturer;
}

void MultiScreenCapturer::GetDisplays(std::vector<Util::Display>& displays)
{
    displays.clear();
    for (const auto& capturer : capturers_) {
        const Util::Display& display = capturer->GetDisplay();
        if (display.width * display.height != 0) {
            displays.push_back(display);
        }
    }
}

CaptureError MultiScreenCapturer::SetDisplays(const std::vector<Util::Display>& displays)
{
    // The pass lock (not the sink lock) keeps capture passes out while the capturers change: a
    // pass takes a display capturer's lock before the sink lock, so holding the sink lock here
    // while taking the capturers' locks could deadlock against a capture thread.
    std::lock_guard<std::mutex> passLock(passMutex_);
    if (displays.empty()) {
        return NoDisplays;
    }
    if (capturers_.size() > displays.size()) {
        capturers_.resize(displays.size());
    }
    const bool keepLastFrame = displays.size() >= 2;
    for (const auto& capturer : capturers_) {
        capturer->Stop();
        capturer->Reset();
        capturer->SetKeepLastFrame(keepLastFrame);
    }
    std::int64_t interval;
    Util::TRect<int> zone;
    CaptureErrorCallback callback;
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        interval = interval_;
        zone = zone_;
        callback = errorCallback_;
    }
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (i == capturers_.size()) {
            capturers_.push_back(NewCapturer(keepLastFrame));
        }
        const CaptureError error = capturers_[i]->SetDisplay(displays[i]);
        if (!stopped_.load()) {
            capturers_[i]->Start(interval, zone, callback);
        }
        if (error != None) {
            return error;
        }
    }
    return None;
}

CaptureError MultiScreenCapturer::Capture(const Util::TRect<int>& zone)
{
    std::lock_guard<std::mutex> passLock(passMutex_);
    return CapturePass(zone);
}

CaptureError MultiScreenCapturer::CapturePass(const Util::TRect<int>& zone)
{
    if (!firstPass_ && capturers_.size() >= 2 && frameCount_ != capturers_.size()) {
        Util::Log(
            "Warning, screen capture sinks were not called because not all capturers returned a bitmap: expected %u "
            "got %u\n",
            static_cast<unsigned>(capturers_.size()), static_cast<unsigned>(frameCount_));
    }
    frameCount_ = 0;
    for (const auto& capturer : capturers_) {
        const CaptureError error = capturer->Capture(zone);
        if (error != None) {
            return error;
        }
    }
    firstPass_ = false;
    return None;
}

void MultiScreenCapturer::OnCaptureData(std::shared_ptr<Graphics::IBitmap> frame, const Util::Display& display)
{
    if (frameCount_ < frameSet_.size()) {
        auto& entry = frameSet_[frameCount_];
        std::get<0>(entry) = display;
        std::get<1>(entry) = std::move(frame);
    } else {
        frameSet_.emplace_back(display, std::move(frame));
    }
    ++frameCount_;
    if (frameCount_ != capturers_.size()) {
        return;
    }
    if (frameSet_.size() > frameCount_) {
        frameSet_.resize(frameCount_);
    }
    std::lock_guard<std::mutex> lock(sinkMutex_);
    for (const auto& weakSink : sinks_) {
        if (auto sink = weakSink.lock()) {
            sink->OnCaptureData(frameSet_);
        }
    }
}

std::shared_ptr<Graphics::IBitmap> MultiScreenCapturer::CapturePrivate(int&, const Util::TRect<int>&)
{
    return nullptr;
}

void MultiScreenCapturer::SetZone(const Util::TRect<int>& zone)
{
    std::lock_guard<std::mutex> lock(sinkMutex_);
    zone_ = zone;
}

void MultiScreenCapturer::SetInterval(const std::int64_t& milliseconds)
{
    std::lock_guard<std::mutex> lock(sinkMutex_);
    interval_ = milliseconds;
}

bool MultiScreenCapturer::IsAsync()
{
    return async_;
}

void MultiScreenCapturer::Start(const std::int64_t& interval, const Util::TRect<int>& zone,
                                CaptureErrorCallback callback)
{
    {
        std::lock_guard<std::mutex> passLock(passMutex_);
        firstPass_ = true;
        for (const auto& capturer : capturers_) {
            capturer->Start(interval, zone, callback);
        }
    }
    if (!stopped_.load()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        interval_ = interval;
        zone_ = zone;
        errorCallback_ = std::move(callback);
        stopped_.store(false);
    }
    if (async_) {
        captureThread_ = std::thread([this] { CaptureLoop(); });
    }
}

void MultiScreenCapturer::Stop()
{
    {
        std::lock_guard<std::mutex> passLock(passMutex_);
        for (const auto& capturer : capturers_) {
            capturer->Stop();
        }
    }
    if (stopped_.load()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        stopped_.store(true);
    }
    stopSignal_.notify_all();
    if (async_ && captureThread_.joinable()) {
        captureThread_.join();
    }
}

void MultiScreenCapturer::AddSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex_);
    const bool listed = std::any_of(sinks_.begin(), sinks_.end(), [&](const std::weak_ptr<IMultiScreenCaptureSink>& e) {
        return e.lock() == sink;
    });
    if (!listed) {
        sinks_.push_back(sink);
    }
}

void MultiScreenCapturer::RemoveSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [&](const std::weak_ptr<IMultiScreenCaptureSink>& e) { return e.lock() == sink; });
    if (it != sinks_.end()) {
        sinks_.erase(it);
    }
}

void MultiScreenCapturer::CaptureLoop()
{
    Util::SetThreadName(nullptr, "MultiScreenCapture");
    // Passes start on a steady grid one interval apart (at once after a pass that overran).
    auto next = std::chrono::steady_clock::now();
    while (!stopped_.load()) {
        std::int64_t interval;
        Util::TRect<int> zone;
        {
            std::lock_guard<std::mutex> lock(sinkMutex_);
            interval = interval_;
            zone = zone_;
        }
        if (errorReportingArmed_.load()) {
            const CaptureError error = Capture(zone);
            if (error != None && error != Busy) {
                errorReportingArmed_.store(false);
                if (queueOnMainThread_) {
                    auto self = shared_from_this();
                    queueOnMainThread_([self, error] {
                        CaptureErrorCallback callback;
                        {
                            std::lock_guard<std::mutex> lock(self->sinkMutex_);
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
        if (interval <= 0) {
            continue;
        }
        std::unique_lock<std::mutex> lock(sinkMutex_);
        if (interval >= std::numeric_limits<std::int64_t>::max() / 1000000) {
            stopSignal_.wait(lock, [this] { return stopped_.load(); });
            continue;
        }
        next = std::max(next + std::chrono::milliseconds(interval), std::chrono::steady_clock::now());
        stopSignal_.wait_until(lock, next, [this] { return stopped_.load(); });
    }
}

}  // namespace ScreenCapture
