#include "Source/ScreenCapture/FrameDownsizer.h"

#include "Source/Graphics/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace ScreenCapture {
namespace {
constexpr int kMaxSide = 1024;
// Rows of target pixels per accumulation pass; keeps the sums of one pass in the cache.
constexpr int kMaxColumns = 4096;
}  // namespace

void FrameDownsizer::TargetSize(int width, int height, int& targetWidth, int& targetHeight)
{
    targetWidth = width;
    targetHeight = height;
    const float scale = static_cast<float>(kMaxSide) / static_cast<float>(std::max(width, height));
    if (scale < 1.0f) {
        targetWidth = static_cast<int>(static_cast<float>(width) * scale);
        targetHeight = static_cast<int>(static_cast<float>(height) * scale);
    }
}

void FrameDownsizer::Prepare(int width, int height, int targetWidth, int targetHeight)
{
    if (target_ && target_->Width() == targetWidth && target_->Height() == targetHeight && sourceWidth_ == width &&
        sourceHeight_ == height) {
        return;
    }
    if (!target_ || target_->Width() != targetWidth || target_->Height() != targetHeight) {
        target_ = Graphics::PixelBuffer::Create(targetWidth, targetHeight, Graphics::PixelFormat::BGRA);
    }
    sourceWidth_ = width;
    sourceHeight_ = height;
    columnStart_.resize(targetWidth + 1);
    rowStart_.resize(targetHeight + 1);
    for (int x = 0; x <= targetWidth; ++x) {
        columnStart_[x] = static_cast<int>(static_cast<long long>(x) * width / targetWidth);
    }
    for (int y = 0; y <= targetHeight; ++y) {
        rowStart_[y] = static_cast<int>(static_cast<long long>(y) * height / targetHeight);
    }
    int widest = 1;
    int tallest = 1;
    for (int x = 0; x < targetWidth; ++x) {
        widest = std::max(widest, columnStart_[x + 1] - columnStart_[x]);
    }
    for (int y = 0; y < targetHeight; ++y) {
        tallest = std::max(tallest, rowStart_[y + 1] - rowStart_[y]);
    }
    reciprocal_.assign(static_cast<std::size_t>(widest) * tallest + 1, 0);
    for (std::size_t n = 1; n < reciprocal_.size(); ++n) {
        reciprocal_[n] = static_cast<std::uint32_t>((65536 + n - 1) / n);
    }
}

std::shared_ptr<Graphics::PixelBuffer> FrameDownsizer::Downsize(const std::uint8_t* source, int width, int height,
                                                                std::uint32_t stride, int targetWidth,
                                                                int targetHeight)
{
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > kMaxColumns) {
        return nullptr;
    }
    Prepare(width, height, targetWidth, targetHeight);
    ScaleRows(source, stride, 0, targetHeight);
    return target_;
}

void FrameDownsizer::ScaleRows(const std::uint8_t* source, std::uint32_t stride, int firstRow, int endRow)
{
    const int targetWidth = target_->Width();
    std::uint32_t sums[kMaxColumns * 3];
    for (int ty = firstRow; ty < endRow; ++ty) {
        std::memset(sums, 0, sizeof(std::uint32_t) * 3 * targetWidth);
        const int sy0 = rowStart_[ty];
        const int sy1 = rowStart_[ty + 1];
        for (int sy = sy0; sy < sy1; ++sy) {
            const std::uint8_t* row = source + static_cast<std::size_t>(sy) * stride;
            std::uint32_t* sum = sums;
            for (int tx = 0; tx < targetWidth; ++tx, sum += 3) {
                const std::uint8_t* pixel = row + columnStart_[tx] * 4;
                const std::uint8_t* end = row + columnStart_[tx + 1] * 4;
                std::uint32_t b = 0, g = 0, r = 0;
                for (; pixel < end; pixel += 4) {
                    b += pixel[0];
                    g += pixel[1];
                    r += pixel[2];
                }
                sum[0] += b;
                sum[1] += g;
                sum[2] += r;
            }
        }
        const int blockRows = sy1 - sy0;
        std::uint8_t* out = target_->Row(ty);
        const std::uint32_t* sum = sums;
        for (int tx = 0; tx < targetWidth; ++tx, sum += 3, out += 4) {
            const std::uint32_t recip = reciprocal_[(columnStart_[tx + 1] - columnStart_[tx]) * blockRows];
            out[0] = static_cast<std::uint8_t>((sum[0] * recip) >> 16);
            out[1] = static_cast<std::uint8_t>((sum[1] * recip) >> 16);
            out[2] = static_cast<std::uint8_t>((sum[2] * recip) >> 16);
            out[3] = 0xFF;
        }
    }
}

}  // namespace ScreenCapture
