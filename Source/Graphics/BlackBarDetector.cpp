#include "Source/Graphics/BlackBarDetector.h"

#include "Source/Platform/Log.h"
#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/MinStdRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics {
namespace {

float ClampRatio(float value)
{
    if (std::isnan(value)) {
        return 0.0f;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

struct BlackTest {
    std::uint32_t channelMask;
    std::uint32_t channelBits;
    std::uint32_t threshold;

    bool IsBlack(const std::uint8_t* pixel) const
    {
        std::uint32_t word;
        std::memcpy(&word, pixel, 4);
        const std::uint32_t sum =
            (word & channelMask) + ((word >> channelBits) & channelMask) + ((word >> (2 * channelBits)) & channelMask);
        return sum <= threshold;
    }
};

}  // namespace

std::shared_ptr<BlackBarDetector> BlackBarDetector::Create(const BlackBarDetectorOptions& options)
{
    auto detector = std::make_shared<BlackBarDetector>();
    detector->Init(options);
    return detector;
}

void BlackBarDetector::Init(const BlackBarDetectorOptions& options)
{
    options_ = options;
    auto& history = options_.HistorySize;
    history = std::min<std::uint32_t>(std::max<std::uint32_t>(history, 1), 10000);
    if (history % 2 == 0) {
        history += 1;
    }
    options_.ColorThreshold = std::min<std::uint32_t>(options_.ColorThreshold, 765);
    options_.LeftOffsetRatio = ClampRatio(options_.LeftOffsetRatio);
    options_.RightOffsetRatio = ClampRatio(options_.RightOffsetRatio);
    options_.TopOffsetRatio = ClampRatio(options_.TopOffsetRatio);
    options_.BottomOffsetRatio = ClampRatio(options_.BottomOffsetRatio);
    options_.RowSizeRatio = ClampRatio(options_.RowSizeRatio);
    if (options_.LeftOffsetRatio > options_.RightOffsetRatio) {
        Util::Log("Error: BlackBarDetector bad left and right offset ratio values.\n");
        options_.LeftOffsetRatio = 0.4f;
        options_.RightOffsetRatio = 0.6f;
    }
    if (options_.TopOffsetRatio > options_.BottomOffsetRatio) {
        Util::Log("Error: BlackBarDetector bad top and bottom offset ratio values.\n");
        options_.TopOffsetRatio = 0.4f;
        options_.BottomOffsetRatio = 0.6f;
    }
    state_ = 1;
    cursor_ = 0;
    topHistory_.assign(history, 0);
    leftHistory_.assign(history, 0);
    sortedTop_.assign(history, 0);
    sortedLeft_.assign(history, 0);
}

void BlackBarDetector::Detect(const std::shared_ptr<IBitmap>& bitmap, Util::TRect<int>& picture)
{
    std::uint32_t stride = 0;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::BGRA;
    int bytesPerPixel = 4;
    const std::uint8_t* pixels = bitmap->GetPixels(stride, width, height, format, bytesPerPixel);
    if (!pixels) {
        return;
    }
    picture = {0, 0, width, height};

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const auto xLeft = static_cast<std::int32_t>(options_.LeftOffsetRatio * w);
    const auto xRight = static_cast<std::int32_t>(options_.RightOffsetRatio * w);
    const auto yTop = static_cast<std::int32_t>(options_.TopOffsetRatio * h);
    const auto yBottom = static_cast<std::int32_t>(options_.BottomOffsetRatio * h);
    const auto rows = static_cast<std::int32_t>(options_.RowSizeRatio * h);
    const auto columns = static_cast<std::int32_t>(w * options_.RowSizeRatio);

    const BlackTest test = format == PixelFormat::RGB10A2
                               ? BlackTest{0x3FF, 10,
                                           static_cast<std::uint32_t>(std::lround(
                                               static_cast<float>(options_.ColorThreshold) / 256.0f * 1024.0f))}
                               : BlackTest{0xFF, 8, options_.ColorThreshold};

    MinStdRandom random(state_);
    // The probe positions stay inside the view even for ratios of exactly 1.
    const std::int32_t column = std::min(random.Uniform(xLeft, xRight), std::max(width - 1, 0));
    std::int32_t top = 0;
    bool columnAllBlack = false;
    if (rows < 1) {
        columnAllBlack = true;
    } else {
        const std::int32_t scanRows = std::min(rows, height);
        std::int32_t row = 0;
        while (row < scanRows && test.IsBlack(pixels + static_cast<std::size_t>(row) * stride + column * 4)) {
            ++row;
        }
        if (row == scanRows) {
            columnAllBlack = true;
            top = 0;
        } else {
            top = row;
        }
    }
    topHistory_[cursor_] = top;

    const std::int32_t probeRow = std::min(random.Uniform(yTop, yBottom), std::max(height - 1, 0));
    std::int32_t left = 0;
    if (columns >= 1) {
        const std::int32_t scanColumns = std::min(columns, width);
        const std::uint8_t* rowPixels = pixels + static_cast<std::size_t>(probeRow) * stride;
        std::int32_t x = 0;
        while (x < scanColumns && test.IsBlack(rowPixels + x * 4)) {
            ++x;
        }
        if (x == scanColumns) {
            left = columnAllBlack ? 0 : columns;
        } else {
            left = x;
        }
    }
    leftHistory_[cursor_] = left;
    cursor_ = (cursor_ + 1) % options_.HistorySize;

    const std::size_t middle = options_.HistorySize / 2;
    std::copy(leftHistory_.begin(), leftHistory_.end(), sortedLeft_.begin());
    std::copy(topHistory_.begin(), topHistory_.end(), sortedTop_.begin());
    std::nth_element(sortedLeft_.begin(), sortedLeft_.begin() + middle, sortedLeft_.end());
    std::nth_element(sortedTop_.begin(), sortedTop_.begin() + middle, sortedTop_.end());
    const std::int32_t medianLeft = sortedLeft_[middle];
    const std::int32_t medianTop = sortedTop_[middle];
    if (width - medianLeft > medianLeft && height - medianTop > medianTop) {
        picture = {medianLeft, medianTop, width - medianLeft, height - medianTop};
    }
}

}  // namespace Graphics
