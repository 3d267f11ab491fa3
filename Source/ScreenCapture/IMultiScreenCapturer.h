#pragma once

#include "Source/ScreenCapture/IScreenCapturer.h"

#include <vector>

namespace ScreenCapture {

class IMultiScreenCaptureSink;

// The screen-capture service: one display capturer per display, sinks called per complete frame set.
class IMultiScreenCapturer {
public:
    virtual ~IMultiScreenCapturer() = default;

    virtual void GetDisplays(std::vector<Util::Display>& displays) = 0;
    virtual CaptureError SetDisplays(const std::vector<Util::Display>& displays) = 0;
    virtual CaptureError Capture(const Util::TRect<int>& zone) = 0;
    virtual std::shared_ptr<Graphics::IBitmap> CapturePrivate(int& error, const Util::TRect<int>& zone) = 0;
    virtual void SetZone(const Util::TRect<int>& zone) = 0;
    virtual void SetInterval(const std::int64_t& milliseconds) = 0;
    virtual bool IsAsync() = 0;
    virtual void Start(const std::int64_t& interval, const Util::TRect<int>& zone, CaptureErrorCallback callback) = 0;
    virtual void Stop() = 0;
    virtual void AddSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink) = 0;
    virtual void RemoveSink(const std::shared_ptr<IMultiScreenCaptureSink>& sink) = 0;
};

}  // namespace ScreenCapture
