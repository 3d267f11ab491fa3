#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <memory>

namespace Graphics {
class IBitmap;
}

namespace ScreenCapture {

// Receives one display's frame, on the capturing thread, under the capturer's lock.
class IScreenCaptureSink {
public:
    virtual ~IScreenCaptureSink() = default;
    virtual void OnCaptureData(std::shared_ptr<Graphics::IBitmap> frame, const Util::Display& display) = 0;
};

}  // namespace ScreenCapture
