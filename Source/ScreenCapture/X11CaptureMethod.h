#pragma once

#include "Source/ScreenCapture/IScreenCaptureMethod.h"
#include "Source/ScreenCapture/X11Grabber.h"

#include <chrono>
#include <memory>
#include <string>

namespace Graphics {
class BitmapImage;
class IGraphicsAPI;
}  // namespace Graphics

namespace ScreenCapture {

// Captures one display of an X server. Between Start and Stop a grab thread of its own (with
// its own X connection) keeps grabbing the display's monitor rectangle, or the zone inside it,
// through MIT-SHM, once per frame interval; when asked to downsize, the X server scales it with
// RENDER (the CPU where the server cannot). A capture only takes the newest finished frame into
// the method's one bitmap, so the capturing thread never waits on the X server: the method
// produces frames by itself (`IsAsynchronous` true) and announces each to its frame listener. Errors the grab thread
// meets surface at the next capture: a lost X connection is error 15 (the thread connects again), a monitor that went
// away error 5, once (the application then chooses the displays there are now; a monitor it keeps is waited for 5 s,
// then error 18). The part of a monitor past the screen's edge is black.
class X11CaptureMethod : public IScreenCaptureMethod {
public:
    // `displayName` names the X server (empty: $DISPLAY).
    X11CaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi, std::string displayName = {});
    ~X11CaptureMethod() override;

    std::shared_ptr<Graphics::IBitmap> Capture(int& error, Util::TRect<int> zone, bool downsize) override;
    CaptureError SetDisplay(const Util::Display& display) override;
    double GetCaptureRate() override;
    bool IsAsynchronous() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    bool SetFrameListener(std::function<void()> listener) override;
    void SetFrameInterval(std::chrono::milliseconds interval) override;

    // How long a vanished monitor that the application keeps is waited for, and how often the
    // monitor list is read again.
    void SetTimings(std::chrono::milliseconds restartTimeout, std::chrono::milliseconds monitorRefresh);
    // Frames the grab thread has finished so far, and the time it spent grabbing them.
    std::uint64_t FramesGrabbed() const;
    std::chrono::nanoseconds TimeGrabbing() const;

private:
    std::shared_ptr<Graphics::BitmapImage> mBitmap;
    X11Grabber mGrabber;
    X11Grabber::Timings mTimings;
};

}  // namespace ScreenCapture
