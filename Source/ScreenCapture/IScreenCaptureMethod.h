#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"
#include "Source/ScreenCapture/CaptureError.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Graphics {
class IBitmap;
}

namespace ScreenCapture {

// The back end that turns one display into frames.
class IScreenCaptureMethod {
public:
    virtual ~IScreenCaptureMethod() = default;

    // The newest frame of the display for the zone (display coordinates; empty = whole display),
    // downsized to at most 1024 on the larger side when asked; null when there is no frame.
    virtual std::shared_ptr<Graphics::IBitmap> Capture(int& error, Util::TRect<int> zone, bool downsize) = 0;
    virtual CaptureError SetDisplay(const Util::Display& display) = 0;
    virtual double GetCaptureRate() = 0;
    // True when frames are available without a polling thread of the capturer.
    virtual bool IsAsynchronous() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;

    // Asks the method to call `listener`, on a thread of its own, whenever a newer frame is ready
    // (an empty function ends the calls); false when the method cannot tell, and its frames are
    // taken at the capturer's pace instead.
    virtual bool SetFrameListener(std::function<void()> listener) {
        (void)listener;
        return false;
    }
    // The pause between the frames a method makes by itself, where it paces them.
    virtual void SetFrameInterval(std::chrono::milliseconds interval) { (void)interval; }
};

}  // namespace ScreenCapture
