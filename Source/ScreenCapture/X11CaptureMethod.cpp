#include "Source/ScreenCapture/X11CaptureMethod.h"

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"

#include <algorithm>

namespace ScreenCapture {

X11CaptureMethod::X11CaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi, std::string displayName)
    : mBitmap(std::make_shared<Graphics::BitmapImage>(std::move(graphicsApi))), mGrabber(std::move(displayName)) {}

X11CaptureMethod::~X11CaptureMethod() {
    mGrabber.Stop();
}

void X11CaptureMethod::SetTimings(std::chrono::milliseconds restartTimeout, std::chrono::milliseconds monitorRefresh) {
    mTimings.restartTimeout = restartTimeout;
    mTimings.monitorRefresh = monitorRefresh;
    mGrabber.SetTimings(mTimings);
}

bool X11CaptureMethod::SetFrameListener(std::function<void()> listener) {
    mGrabber.SetFrameListener(std::move(listener));
    return true;
}

void X11CaptureMethod::SetFrameInterval(std::chrono::milliseconds interval) {
    // Grabbing at least once a second costs nothing and keeps the grab thread's clock sums in range.
    mTimings.grabInterval = std::clamp(interval, std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
    mGrabber.SetTimings(mTimings);
}

std::uint64_t X11CaptureMethod::FramesGrabbed() const {
    return mGrabber.FramesGrabbed();
}

std::chrono::nanoseconds X11CaptureMethod::TimeGrabbing() const {
    return mGrabber.TimeGrabbing();
}

std::shared_ptr<Graphics::IBitmap> X11CaptureMethod::Capture(int& error, Util::TRect<int> zone, bool downsize) {
    mGrabber.SetRequest(zone, downsize);
    error = mGrabber.TakePendingError();
    if (error != None) {
        return nullptr;
    }
    auto frame = mGrabber.TakeNewestFrame();
    if (!frame) {
        return nullptr;
    }
    // Also when it is the frame of the last capture again: a new frame leaves the view whole.
    mBitmap->SetPixelBuffer(std::move(frame));
    return mBitmap;
}

CaptureError X11CaptureMethod::SetDisplay(const Util::Display& display) {
    mGrabber.SetDisplay(display);
    return None;
}

double X11CaptureMethod::GetCaptureRate() {
    return 0.0;
}

bool X11CaptureMethod::IsAsynchronous() {
    // The grab thread produces the frames: the capturer needs no polling thread.
    return true;
}

void X11CaptureMethod::Start() {
    mGrabber.Start();
}

void X11CaptureMethod::Stop() {
    mGrabber.Stop();
}

void X11CaptureMethod::Reset() {
    mGrabber.Reset();
}

}  // namespace ScreenCapture
