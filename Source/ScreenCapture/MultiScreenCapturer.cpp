#include "Source/ScreenCapture/MultiScreenCapturer.h"

#include "Source/Platform/Log.h"
#include "Source/Platform/Installation.h"
#include "Source/ScreenCapture/ScreenCapturer.h"


namespace ScreenCapture {

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess)
{
    return Create(CapturerEnvironment::From(coreAccess));
}

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(const CapturerEnvironment& environment)
{
    return Create([environment]() -> std::shared_ptr<IScreenCapturer> { return ScreenCapturer::Create(environment); },
                  environment.screenCaptureIsAsync, environment.queueOnMainThread, environment.passesOnOwnThread,
                  environment.clock);
}

std::shared_ptr<MultiScreenCapturer> MultiScreenCapturer::Create(
    CapturerFactory createCapturer, bool screenCaptureIsAsync, std::function<void(std::function<void()>)> queueOnMainThread,
    bool passesOnOwnThread, std::shared_ptr<ICaptureClock> clock)
{
    auto capturer = std::make_shared<MultiScreenCapturer>();
    capturer->Init(std::move(createCapturer), screenCaptureIsAsync, std::move(queueOnMainThread), passesOnOwnThread,
                   std::move(clock));
    return capturer;
}

MultiScreenCapturer::~MultiScreenCapturer()
{
    Stop();
}

void MultiScreenCapturer::Init(CapturerFactory createCapturer, bool screenCaptureIsAsync,
                               std::function<void(std::function<void()>)> queueOnMainThread, bool passesOnOwnThread,
                               std::shared_ptr<ICaptureClock> clock)
{
    createCapturer_ = std::move(createCapturer);
    loop_ = std::make_unique<CaptureLoop>("MultiScreenCapture", clock ? std::move(clock) : SteadyCaptureClock::Shared(),
                                          std::move(queueOnMainThread));
    auto first = NewCapturer(false);
    capturers_.push_back(first);
    async_ = passesOnOwnThread || (screenCaptureIsAsync && first->NeedsCaptureThread());
    frameDriven_ = async_ && first->SetFrameListener(loop_->FrameAnnouncer(0));
    if (frameDriven_) {
        loop_->SetFrameSources(1);
    }
}

std::shared_ptr<IScreenCapturer> MultiScreenCapturer::NewCapturer(bool keepLastFrame)
{
    auto capturer = createCapturer_();
    capturer->AddSink(shared_from_this());
    capturer->SetAsync(false);
    capturer->SetKeepLastFrame(keepLastFrame);
    if (frameDriven_) {
        capturer->SetFrameListener(loop_->FrameAnnouncer(capturers_.size()));
    }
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
        for (std::size_t i = displays.size(); i < capturers_.size(); ++i) {
            capturers_[i]->SetFrameListener({});
        }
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
    if (frameDriven_) {
        loop_->SetFrameSources(displays.size());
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
    sinks_.ForEach([this](IMultiScreenCaptureSink& sink) { sink.OnCaptureData(frameSet_); });
}

std::shared_ptr<Graphics::IBitmap> MultiScreenCapturer::CapturePrivate(int&, const Util::TRect<int>&)
{
    return nullptr;
}

void MultiScreenCapturer::SetZone(const Util::TRect<int>& zone)
{
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        zone_ = zone;
    }
    if (loop_) {
        loop_->SetZone(zone);
    }
}

void MultiScreenCapturer::SetInterval(const std::int64_t& milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        interval_ = milliseconds;
    }
    if (loop_) {
        loop_->SetInterval(milliseconds);
    }
    // The capture methods that pace their own frames follow the new interval.
    std::lock_guard<std::mutex> passLock(passMutex_);
    for (const auto& capturer : capturers_) {
        capturer->SetInterval(milliseconds);
    }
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
        errorCallback_ = callback;
        stopped_.store(false);
    }
    if (!async_) {
        return;
    }
    loop_->Start(interval, zone, [this](const Util::TRect<int>& passZone) { return Capture(passZone); },
                 std::move(callback));
}

void MultiScreenCapturer::Stop()
{
    {
        std::lock_guard<std::mutex> passLock(passMutex_);
        for (const auto& capturer : capturers_) {
            capturer->Stop();
        }
    }
    if (stopped_.exchange(true) || !loop_) {
        return;
    }
    loop_->Stop();
}

void MultiScreenCapturer::AddSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sinks_.Add(sink);
}

void MultiScreenCapturer::RemoveSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sinks_.Remove(sink);
}

}  // namespace ScreenCapture
