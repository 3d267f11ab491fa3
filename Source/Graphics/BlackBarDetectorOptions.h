#pragma once

#include <cstdint>

namespace Graphics {

struct BlackBarDetectorOptions {
    std::uint32_t HistorySize = 200;
    std::uint32_t ColorThreshold = 9;
    float LeftOffsetRatio = 0.4f;
    float RightOffsetRatio = 0.6f;
    float TopOffsetRatio = 0.4f;
    float BottomOffsetRatio = 0.6f;
    float RowSizeRatio = 0.23f;
};

}  // namespace Graphics
