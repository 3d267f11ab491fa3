#pragma once

#include "Source/ScreenCapture/FrameDownsizer.h"
#include "Source/ScreenCapture/IScreenCaptureMethod.h"
#include "Source/ScreenCapture/X11Monitors.h"
#include "Source/ScreenCapture/X11ServerScaler.h"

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
// the zone inside it) from the root window through MIT-SHM into a reused shared-memory segment.
// When asked to downsize, the X server scales the rectangle with RENDER (on the GPU where the
// server has one) and only the small result is read; a server without RENDER, or one that refuses
// the scaling, gets the grab scaled on the CPU into a reused buffer instead. One bitmap is handed out for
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
    // Reads `rect` of a drawable into the segment.
    bool Grab(std::uint32_t drawable, const Util::TRect<int>& rect);
    // Has the server scale `rect` and reads the result; false when the connection was lost or the
    // server cannot scale (then the CPU takes over for this connection).
    bool GrabScaled(const Util::TRect<int>& rect, int targetWidth, int targetHeight);
    // The segment's first width x height pixels as a frame, made again only when the size changes.
    std::shared_ptr<Graphics::PixelBuffer> SegmentFrame(int width, int height);

    std::mutex mutex_;  // one operation at a time
    std::string displayName_;
    Util::Display display_;
    std::shared_ptr<Graphics::BitmapImage> bitmap_;
    FrameDownsizer downsizer_;
    X11ServerScaler scaler_;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t segment_ = 0;
    std::uint8_t* segmentData_ = nullptr;
    std::size_t segmentBytes_ = 0;
    std::shared_ptr<void> segmentKeeper_;              // keeps the segment mapped
    std::shared_ptr<Graphics::PixelBuffer> segmentFrame_;  // wraps the segment for frames not scaled on the CPU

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
