#pragma once

#include "Source/Graphics/PixelFormat.h"

#include <cstdint>
#include <mutex>

namespace Graphics {

// How a 32-bit pixel word splits into channels; blue comes before green, as stored.
struct PixelFormatDescriptor {
    std::int32_t redMask = 0;
    std::int32_t redShift = 0;
    std::int32_t blueMask = 0;
    std::int32_t blueShift = 0;
    std::int32_t greenMask = 0;
    std::int32_t greenShift = 0;
    std::int32_t levels = 256;
    std::int32_t bitDepth = 8;

    // The descriptor of a format; values outside the three known ones read as 8-bit BGRA levels.
    static PixelFormatDescriptor For(PixelFormat format);
};

// Sample accumulator of one area. Several analysis threads may add into one accumulator at once
// (an area that spans displays analysed in parallel): each adds its samples holding `addLock`.
struct TrimeanData {
    std::uint32_t histogram[3][1024] = {};
    std::uint32_t sum[3] = {};
    std::uint32_t count = 0;
    PixelFormatDescriptor descriptor;
    std::mutex addLock;
    // Histogram levels, from 0, that may hold counts since the last Zero: whoever counts into
    // the histogram raises it first, so that Zero clears the 256 levels of 8-bit samples rather
    // than all 1024.
    std::uint32_t levelsInUse = 1024;

    // All zero except levels 256 and bit depth 8.
    void Clear();
    // Zero including the descriptor.
    void Zero();
    // Zeroes the histogram levels up to the highest one holding a count, found from `count` (every
    // channel holds one count per sample), and
    // leaves Zero no levels to clear. Called once the results are taken, while the levels the
    // samples and the quantile walk touched are still in the cache: the next pass then clears
    // nothing, instead of writing every level of cache lines that have gone cold meanwhile.
    void ClearCounts();
};

}  // namespace Graphics
