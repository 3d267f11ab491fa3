#include "Source/Graphics/BlackBarDetector.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/MinStdRandom.h"
#include "Source/Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics {
namespace {

float ClampRatio(float value) {
    if (std::isnan(value)) {
        return 0.0f;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

struct BlackTest {
    std::uint32_t channelMask;
    std::uint32_t channelBits;
    std::uint32_t threshold;

    bool IsBlack(const std::uint8_t* pixel) const {
        std::uint32_t word;
        std::memcpy(&word, pixel, 4);
        const std::uint32_t sum =
            (word & channelMask) + ((word >> channelBits) & channelMask) + ((word >> (2 * channelBits)) & channelMask);
        return sum <= threshold;
    }
};

}  // namespace

std::shared_ptr<BlackBarDetector> BlackBarDetector::Create(const BlackBarDetectorOptions& options) {
    auto detector = std::make_shared<BlackBarDetector>();
    detector->Init(options);
    return detector;
}

void BlackBarDetector::Init(const BlackBarDetectorOptions& options) {
    mOptions = options;
    auto& history = mOptions.HistorySize;
    history = std::min<std::uint32_t>(std::max<std::uint32_t>(history, 1), 10000);
    if (history % 2 == 0) {
        history += 1;
    }
    mOptions.ColorThreshold = std::min<std::uint32_t>(mOptions.ColorThreshold, 765);
    mOptions.LeftOffsetRatio = ClampRatio(mOptions.LeftOffsetRatio);
    mOptions.RightOffsetRatio = ClampRatio(mOptions.RightOffsetRatio);
    mOptions.TopOffsetRatio = ClampRatio(mOptions.TopOffsetRatio);
    mOptions.BottomOffsetRatio = ClampRatio(mOptions.BottomOffsetRatio);
    mOptions.RowSizeRatio = ClampRatio(mOptions.RowSizeRatio);
    if (mOptions.LeftOffsetRatio > mOptions.RightOffsetRatio) {
        Util::Log("Error: BlackBarDetector bad left and right offset ratio values.\n");
        mOptions.LeftOffsetRatio = 0.4f;
        mOptions.RightOffsetRatio = 0.6f;
    }
    if (mOptions.TopOffsetRatio > mOptions.BottomOffsetRatio) {
        Util::Log("Error: BlackBarDetector bad top and bottom offset ratio values.\n");
        mOptions.TopOffsetRatio = 0.4f;
        mOptions.BottomOffsetRatio = 0.6f;
    }
    mState = 1;
    mCursor = 0;
    mTopHistory.assign(history, 0);
    mLeftHistory.assign(history, 0);
    mSortedTop.assign(history, 0);
    mSortedLeft.assign(history, 0);
}

void BlackBarDetector::Detect(const std::shared_ptr<IBitmap>& bitmap, Util::TRect<int>& picture) {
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
    const auto xLeft = static_cast<std::int32_t>(mOptions.LeftOffsetRatio * w);
    const auto xRight = static_cast<std::int32_t>(mOptions.RightOffsetRatio * w);
    const auto yTop = static_cast<std::int32_t>(mOptions.TopOffsetRatio * h);
    const auto yBottom = static_cast<std::int32_t>(mOptions.BottomOffsetRatio * h);
    const auto rows = static_cast<std::int32_t>(mOptions.RowSizeRatio * h);
    const auto columns = static_cast<std::int32_t>(w * mOptions.RowSizeRatio);

    const BlackTest test = format == PixelFormat::RGB10A2
                               ? BlackTest{0x3FF, 10,
                                           static_cast<std::uint32_t>(std::lround(
                                               static_cast<float>(mOptions.ColorThreshold) / 256.0f * 1024.0f))}
                               : BlackTest{0xFF, 8, mOptions.ColorThreshold};

    MinStdRandom random(mState);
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
    mTopHistory[mCursor] = top;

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
    mLeftHistory[mCursor] = left;
    mCursor = (mCursor + 1) % mOptions.HistorySize;

    const std::size_t middle = mOptions.HistorySize / 2;
    std::copy(mLeftHistory.begin(), mLeftHistory.end(), mSortedLeft.begin());
    std::copy(mTopHistory.begin(), mTopHistory.end(), mSortedTop.begin());
    std::nth_element(mSortedLeft.begin(), mSortedLeft.begin() + middle, mSortedLeft.end());
    std::nth_element(mSortedTop.begin(), mSortedTop.begin() + middle, mSortedTop.end());
    const std::int32_t medianLeft = mSortedLeft[middle];
    const std::int32_t medianTop = mSortedTop[middle];
    if (width - medianLeft > medianLeft && height - medianTop > medianTop) {
        picture = {medianLeft, medianTop, width - medianLeft, height - medianTop};
    }
}

}  // namespace Graphics
