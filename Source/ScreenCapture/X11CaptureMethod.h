#pragma once

#include "Source/ScreenCapture/FrameDownsizer.h"
#include "Source/ScreenCapture/IScreenCaptureMethod.h"
#include "Source/ScreenCapture/X11Monitors.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace Graphics {
class BitmapImage;
class IGraphicsAPI;
class PixelBuffer;
}  // namespace Graphics

namespace ScreenCapture {

// Captures one display of an X server: every Capture grabs the display's monitor rectangle (or
// the zone inside it) from the root window through MIT-SHM into a reused shared-memory segment,
// and scales it down on the CPU into a reused buffer when asked. One bitmap is handed out for
// every frame. A lost X connection is error 15 (the next capture connects again); a monitor that
// went away is waited for 5 s, then error 18. A grab is made only when asked for, so the method
// needs polling (`IsAsynchronous` false): with the Core setting ScreenCaptureIsAsync the
// capturers poll it on a capture thread of their own, away from the GUI thread. Its operations may
// then come from that thread and from the GUI thread (starting, stopping) at once; they take turns.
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

    // How long a vanished monitor is waited for, and how often the monitor list is read again.
    void SetTimings(std::chrono::milliseconds restartTimeout, std::chrono::milliseconds monitorRefresh);

private:
    bool Connect();
    void Disconnect();
    bool EnsureSegment(std::size_t bytes);
    void ReleaseSegment();
    // Finds the display's monitor; false when it is gone.
    bool LocateMonitor(Util::TRect<int>& monitor);
    std::shared_ptr<Graphics::IBitmap> NoFrame(int& error);
    bool Grab(const Util::TRect<int>& rect);

    std::mutex mutex_;  // one operation at a time
    std::string displayName_;
    Util::Display display_;
    std::shared_ptr<Graphics::BitmapImage> bitmap_;
    FrameDownsizer downsizer_;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t segment_ = 0;
    std::uint8_t* segmentData_ = nullptr;
    std::size_t segmentBytes_ = 0;
    std::shared_ptr<void> segmentKeeper_;              // keeps the segment mapped
    std::shared_ptr<Graphics::PixelBuffer> fullFrame_;  // wraps the segment for frames kept at full size

    std::vector<X11Monitor> monitors_;  // reused by every monitor check
    Util::TRect<int> monitor_;
    bool monitorKnown_ = false;
    std::chrono::steady_clock::time_point monitorCheckedAt_;
    bool restarting_ = false;
    std::chrono::steady_clock::time_point restartTime_;
    std::chrono::milliseconds restartTimeout_{5000};
    std::chrono::milliseconds monitorRefresh_{250};
};

}  // namespace ScreenCapture
