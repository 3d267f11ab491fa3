#pragma once

#include "Source/Platform/Rect.h"

#include <cstdint>
#include <string>

namespace Util {

// One active display (a RandR monitor), copied freely.
struct Display {
    // The monitor's product name from its EDID, or "%dx%d" of its size when it has none.
    std::wstring name;
    int32_t width = 0;
    int32_t height = 0;
    // The server's id of the monitor (the atom of its RandR name), as capture and drawing use it.
    uint32_t displayId = 0;
    // 0, 0, width, height.
    TRect<int> localRect;
    // The monitor's rectangle in the screen.
    TRect<int> bounds;
    int32_t reserved1 = 0;
    // Position in the list, from 0.
    int32_t index = 0;
    int32_t reserved2 = 0;
    // "%u-%u-%u" of the EDID serial, vendor and product numbers; without an EDID the monitor's
    // RandR name (for the server's own monitors, the name of the output, e.g. "Virtual-1").
    std::wstring identifier;
};

}  // namespace Util
