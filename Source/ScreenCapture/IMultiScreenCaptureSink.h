#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <memory>
#include <tuple>
#include <vector>

namespace Graphics {
class IBitmap;
}

namespace ScreenCapture {

using FrameSet = std::vector<std::tuple<Util::Display, std::shared_ptr<Graphics::IBitmap>>>;

// Receives one complete set of frames (one per display, in display order) per capture pass. The
// list and the bitmaps are valid during the call only; each bitmap receives the next frame later.
class IMultiScreenCaptureSink {
public:
    virtual ~IMultiScreenCaptureSink() = default;
    virtual void OnCaptureData(const FrameSet& frames) = 0;
};

}  // namespace ScreenCapture
