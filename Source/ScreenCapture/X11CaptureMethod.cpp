#include "Source/ScreenCapture/X11CaptureMethod.h"

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"

#include <algorithm>

namespace ScreenCapture {

X11CaptureMethod::X11CaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi, std::string displayName)
    : bitmap_(std::make_shared<Graphics::BitmapImage>(std::move(graphicsApi))), grabber_(std::move(displayName))
{
}

X11CaptureMethod::~X11CaptureMethod()
{
    grabber_.Stop();
}

void X11CaptureMethod::SetTimings(std::chrono::milliseconds restartTimeout, std::chrono::milliseconds monitorRefresh)
{
    timings_.restartTimeout = restartTimeout;
    timings_.monitorRefresh = monitorRefresh;
    grabber_.SetTimings(timings_);
}

bool X11CaptureMethod::SetFrameListener(std::function<void()> listener)
{
    grabber_.SetFrameListener(std::move(listener));
    return true;
}

void X11CaptureMethod::SetFrameInterval(std::chrono::milliseconds interval)
{
    // Grabbing at least once a second costs nothing and keeps the grab thread's clock sums in range.
    timings_.grabInterval = std::clamp(interval, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
    grabber_.SetTimings(timings_);
}

std::uint64_t X11CaptureMethod::FramesGrabbed() const
{
    return grabber_.FramesGrabbed();
}

std::chrono::nanoseconds X11CaptureMethod::TimeGrabbing() const
{
    return grabber_.TimeGrabbing();
}

std::shared_ptr<Graphics::IBitmap> X11CaptureMethod::Capture(int& error, Util::TRect<int> zone, bool downsize)
{
    grabber_.SetRequest(zone, downsize);
    error = grabber_.TakePendingError();
    if (error != None) {
        return nullptr;
    }
    auto frame = grabber_.TakeNewestFrame();
    if (!frame) {
        return nullptr;
    }
    // Also when it is the frame of the last capture again: a new frame leaves the view whole.
    bitmap_->SetPixelBuffer(std::move(frame));
    return bitmap_;
}

CaptureError X11CaptureMethod::SetDisplay(const Util::Display& display)
{
    grabber_.SetDisplay(display);
    return None;
}

double X11CaptureMethod::GetCaptureRate()
{
    return 0.0;
}

bool X11CaptureMethod::IsAsynchronous()
{
    // The grab thread produces the frames: the capturer needs no polling thread.
    return true;
}

void X11CaptureMethod::Start()
{
    grabber_.Start();
}

void X11CaptureMethod::Stop()
{
    grabber_.Stop();
}

void X11CaptureMethod::Reset()
{
    grabber_.Reset();
}

}  // namespace ScreenCapture
