#pragma once

#include "Source/Graphics/BlackBarDetectorOptions.h"
#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"

#include <functional>
#include <optional>

namespace Graphics {

// What an analyser takes from the program at Init: the sample budget of a whole view, the
// letterbox options when detection is wanted, and where the manual capture zone comes from.
struct BitmapAnalyserSettings {
    int maxSamples = 5000;
    std::optional<BlackBarDetectorOptions> blackBars;
    // The manual capture zone, (0, 0, 0, 0) while none is set; may be empty.
    std::function<Util::TRect<int>()> captureZone;
};

}  // namespace Graphics
