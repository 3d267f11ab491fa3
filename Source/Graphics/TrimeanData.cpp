#include "Source/Graphics/TrimeanData.h"

#include <cstring>

namespace Graphics {

PixelFormatDescriptor PixelFormatDescriptor::For(PixelFormat format) {
    switch (format) {
    case PixelFormat::RGBA:
        return {0xFF, 0, 0xFF0000, 16, 0xFF00, 8, 256, 8};
    case PixelFormat::BGRA:
        return {0xFF0000, 16, 0xFF, 0, 0xFF00, 8, 256, 8};
    case PixelFormat::RGB10A2:
        return {0x3FF, 0, 0x3FF00000, 20, 0xFFC00, 10, 1024, 10};
    }
    PixelFormatDescriptor other;
    return other;
}

void TrimeanData::Clear() {
    Zero();
    descriptor.levels = 256;
    descriptor.bitDepth = 8;
}

void TrimeanData::Zero() {
    const std::uint32_t levels = levelsInUse < 1024 ? levelsInUse : 1024;
    for (auto& channel : histogram) {
        std::memset(channel, 0, levels * sizeof(channel[0]));
    }
    levelsInUse = 0;
    std::memset(sum, 0, sizeof(sum));
    count = 0;
    descriptor = {0, 0, 0, 0, 0, 0, 0, 0};
}

void TrimeanData::ClearCounts() {
    const std::uint32_t levels = levelsInUse < 1024 ? levelsInUse : 1024;
    for (auto& channel : histogram) {
        std::uint32_t left = count;
        std::uint32_t end = 0;
        while (left != 0 && end < levels) {
            const std::uint32_t counted = channel[end++];
            if (counted > left) {
                return;  // not the counts of `count` samples: Zero clears every level in use
            }
            left -= counted;
        }
        if (left != 0) {
            return;
        }
        std::memset(channel, 0, end * sizeof(channel[0]));
    }
    levelsInUse = 0;
}

}  // namespace Graphics
