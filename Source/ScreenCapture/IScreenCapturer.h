#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"
#include "Source/ScreenCapture/CaptureError.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Graphics {
class IBitmap;
}

namespace ScreenCapture {

class IScreenCaptureSink;

using CaptureErrorCallback = std::function<void(CaptureError)>;

// Captures one display and hands every frame to its sinks.
class IScreenCapturer {
public:
    virtual ~IScreenCapturer() = default;

    virtual const Util::Display& GetDisplay() = 0;
    virtual CaptureError SetDisplay(const Util::Display& display) = 0;
    virtual CaptureError Capture(const Util::TRect<int>& zone) = 0;
    // One full-size frame for the caller alone; not delivered to sinks.
    virtual std::shared_ptr<Graphics::IBitmap> CapturePrivate(int& error, const Util::TRect<int>& zone) = 0;
    virtual void SetZone(const Util::TRect<int>& zone) = 0;
    virtual void SetInterval(const std::int64_t& milliseconds) = 0;
    virtual void SetKeepLastFrame(bool keep) = 0;
    virtual double GetCaptureRate() = 0;
    virtual bool IsAsync() = 0;
    virtual void Start(const std::int64_t& interval, const Util::TRect<int>& zone, CaptureErrorCallback callback) = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
    virtual bool NeedsCaptureThread() = 0;
    virtual void SetAsync(bool async) = 0;
    virtual void AddSink(const std::shared_ptr<IScreenCaptureSink>& sink) = 0;
    virtual void RemoveSink(const std::shared_ptr<IScreenCaptureSink>& sink) = 0;
    // Has `listener` called, on a thread of the capture method, whenever the method has a newer
    // frame; false when the method cannot tell.
    virtual bool SetFrameListener(std::function<void()> listener) {
        (void)listener;
        return false;
    }
};

}  // namespace ScreenCapture
