#pragma once

#include "Source/ScreenCapture/IScreenCaptureMethod.h"
#include "Source/ScreenCapture/ScreenCastPortal.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace Graphics {
class BitmapImage;
class IGraphicsAPI;
}  // namespace Graphics

namespace ScreenCapture {

class PipeWireStream;
class ScreenCastSession;

// Captures one display of a Wayland desktop: the shared screen cast (portal session and PipeWire
// remote) delivers the display's monitor as a PipeWire stream that keeps only its newest frame and
// asks the producer for no more frames a second than the capture interval takes. A capture hands
// that frame out in the method's one bitmap without copying it: the stream's own memory, cut to the
// zone, at the stream's size, since the analysis reads a fixed number of samples whatever the size
// (scaling a frame down would cost more than the whole analysis). Every wait on the portal is
// bounded; the portal's answers surface at the next capture: a refusal is error 14, a failure 15,
// a cast ended by the desktop or the user 17, a monitor that went away 18 after the restart wait.
// Every new frame is announced to the frame listener.
class PipeWireCaptureMethod : public IScreenCaptureMethod {
public:
    PipeWireCaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi,
                          std::shared_ptr<ScreenCastSession> session);
    ~PipeWireCaptureMethod() override;

    std::shared_ptr<Graphics::IBitmap> Capture(int& error, Util::TRect<int> zone, bool downsize) override;
    CaptureError SetDisplay(const Util::Display& display) override;
    double GetCaptureRate() override;
    bool IsAsynchronous() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    bool SetFrameListener(std::function<void()> listener) override;
    void SetFrameInterval(std::chrono::milliseconds interval) override;

    // How long the portal is waited for, and a lost monitor for its return (tests shorten them).
    void SetTimeouts(std::chrono::milliseconds portalWait, std::chrono::milliseconds restartTimeout);

private:
    // The error the session or the stream recorded since the last capture, once.
    int TakePendingError();
    void EnsureStream();
    // The portal stream that shows the display.
    ScreenCastStreamInfo ChooseStream(const std::vector<ScreenCastStreamInfo>& streams) const;
    Util::TRect<int> StreamZone(const Util::TRect<int>& zone) const;

    std::shared_ptr<ScreenCastSession> mSession;
    std::shared_ptr<Graphics::BitmapImage> mBitmap;
    std::unique_ptr<PipeWireStream> mStream;
    std::shared_ptr<const std::function<void()>> mFrameListener;  // handed to every stream
    Util::Display mDisplay;
    bool mDisplayChosen = false;
    bool mStarted = false;
    std::uint64_t mReportedGeneration = 0;  // the session request whose outcome was answered
    bool mStreamErrorReported = false;
    bool mRestarting = false;
    std::chrono::steady_clock::time_point mRestartTime;
    std::chrono::milliseconds mFrameInterval{0};  // the capture interval; 0: not set
    std::chrono::milliseconds mPortalWait{5000};
    std::chrono::milliseconds mRestartTimeout{5000};
};

}  // namespace ScreenCapture
