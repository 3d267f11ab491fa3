#include "Source/Tracker/AIBrightnessFilter.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/PixelSampler.h"
#include "Source/Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvane {

AIBrightnessFilter::AIBrightnessFilter(float lowScale, float highScale) : mLowScale(lowScale), mHighScale(highScale) {}

void AIBrightnessFilter::Init(const std::shared_ptr<Graphics::IBitmap>& bitmap, const Graphics::AnalyzedArea& area,
                              uint32_t maxSamples) {
    mLow = 0;
    mHigh = 255;
    std::uint32_t stride = 0;
    int width = 0;
    int height = 0;
    Graphics::PixelFormat format = Graphics::PixelFormat::BGRA;
    int bytesPerPixel = 0;
    const std::uint8_t* data = bitmap ? bitmap->GetPixels(stride, width, height, format, bytesPerPixel) : nullptr;
    if (data == nullptr || width <= 0 || height <= 0) {
        Util::Print("[AIBrightnessFilter.Init] Can't read bitmap!\n");
        return;
    }
    const auto areaWidth = static_cast<int64_t>(std::floor(width * (area.rect.x2 - area.rect.x1)));
    const auto areaHeight = static_cast<int64_t>(std::floor(height * (area.rect.y2 - area.rect.y1)));
    if (areaWidth < 3 || areaHeight < 3) {
        return;
    }
    const float share = static_cast<float>(areaWidth * areaHeight) / static_cast<float>(width * height);
    const auto budget = static_cast<uint32_t>(std::min<int64_t>(
        (areaWidth - 2) * (areaHeight - 2), static_cast<int64_t>(static_cast<float>(maxSamples) * share)));
    if (budget == 0) {
        return;  // nothing sampled: keep the full band
    }
    const int left = static_cast<int>(area.rect.x1 * static_cast<float>(width));
    const int top = static_cast<int>(area.rect.y1 * static_cast<float>(height));
    Graphics::PixelSampler sampler;
    sampler.Init(false, static_cast<unsigned>(areaWidth), static_cast<unsigned>(areaHeight), budget);
    unsigned x = 0;
    unsigned y = 0;
    unsigned count = 0;
    uint32_t least = UINT32_MAX;
    uint32_t greatest = 0;
    while (sampler.NextGrid(x, y, count)) {
        const int column = std::min(left + static_cast<int>(x), width - 1);
        const int row = std::min(top + static_cast<int>(y), height - 1);
        uint32_t pixel = 0;
        std::memcpy(&pixel, data + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(column) * 4, 4);
        uint32_t c0 = pixel & 0xff;
        uint32_t c1 = (pixel >> 8) & 0xff;
        uint32_t c2 = (pixel >> 16) & 0xff;
        if (format == Graphics::PixelFormat::RGB10A2) {
            c0 = pixel & 0x3ff;
            c1 = (pixel >> 10) & 0x3ff;
            c2 = (pixel >> 20) & 0x3ff;
        }
        const uint32_t brightness = (c0 + c1 + c2) / 3;
        least = std::min(least, brightness);
        greatest = std::max(greatest, brightness);
    }
    if (least > greatest) {
        return;
    }
    const float range = static_cast<float>(greatest - least);
    mLow = static_cast<uint32_t>(static_cast<float>(least) + mLowScale * range);
    mHigh = static_cast<uint32_t>(static_cast<float>(least) + mHighScale * range);
}

bool AIBrightnessFilter::Reject(unsigned red, unsigned green, unsigned blue) {
    const uint32_t brightness = (static_cast<uint32_t>(red) + green + blue) / 3;
    return mLow <= brightness && brightness <= mHigh;
}

}  // namespace Corvane
