#include "Source/ScreenCapture/FrameDownsizer.h"

#include "Source/Graphics/AnalysisWorkers.h"
#include "Source/Graphics/PixelBuffer.h"

#include <algorithm>
#include <cstring>

namespace ScreenCapture {
namespace {
constexpr int kMaxSide = 1024;
constexpr int kMaxColumns = 1024;
constexpr int kMaxSourceColumns = 16384;
constexpr std::size_t kPixelsPerBand = 4000000;
// Largest block of source pixels behind one target pixel that the 16-bit lane sums can hold
// (a 16384-pixel-wide zone).
constexpr int kMaxBlock = 257;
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
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > kMaxColumns || width > kMaxSourceColumns) {
        return nullptr;
    }
    Prepare(width, height, targetWidth, targetHeight);
    if (static_cast<int>(reciprocal_.size()) - 1 > kMaxBlock) {
        return nullptr;
    }
    // Large frames are split into bands of rows, one more on an analysis worker per 4 million
    // source pixels: measured on a busy machine, waking more workers costs more in the slow
    // frames than it saves in the typical ones.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t bands =
        std::min<std::size_t>(pixels / kPixelsPerBand + 1, Graphics::AnalysisWorkers::Shared().WorkerCount() + 1);
    auto scaleBand = [&](std::size_t band) {
        const int first = static_cast<int>(targetHeight * band / bands);
        const int end = static_cast<int>(targetHeight * (band + 1) / bands);
        ScaleRows(source, stride, first, end);
    };
    Graphics::AnalysisWorkers::Shared().Run(bands, scaleBand);
    return target_;
}

namespace {

// Adds one source row into the column sums, two channels per 32-bit word in 16-bit lanes (blue
// and red, green and the unused byte); a block of up to 257 pixels sums without carrying into
// the next lane. A plain loop over whole rows, which the compiler turns into vector code.
void AddRow(const std::uint32_t* __restrict row, std::uint32_t* __restrict blueRed, std::uint32_t* __restrict greenX,
            int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = row[x];
        blueRed[x] += pixel & 0x00FF00FFu;
        greenX[x] += (pixel >> 8) & 0x00FF00FFu;
    }
}

}  // namespace

void FrameDownsizer::ScaleRows(const std::uint8_t* source, std::uint32_t stride, int firstRow, int endRow)
{
    const int targetWidth = target_->Width();
    const int width = sourceWidth_;
    const int* columns = columnStart_.data();
    const std::uint32_t* reciprocal = reciprocal_.data();
    std::uint32_t blueRed[kMaxSourceColumns];
    std::uint32_t greenX[kMaxSourceColumns];
    for (int ty = firstRow; ty < endRow; ++ty) {
        // Vertical pass: the block's rows summed per source column.
        std::memset(blueRed, 0, sizeof(std::uint32_t) * width);
        std::memset(greenX, 0, sizeof(std::uint32_t) * width);
        const int sy0 = rowStart_[ty];
        const int sy1 = rowStart_[ty + 1];
        for (int sy = sy0; sy < sy1; ++sy) {
            AddRow(reinterpret_cast<const std::uint32_t*>(source + static_cast<std::size_t>(sy) * stride), blueRed,
                   greenX, width);
        }
        // Horizontal pass: the column sums of each block, averaged.
        const int blockRows = sy1 - sy0;
        auto* out = reinterpret_cast<std::uint32_t*>(target_->Row(ty));
        for (int tx = 0; tx < targetWidth; ++tx) {
            std::uint32_t br = 0;
            std::uint32_t gx = 0;
            for (int sx = columns[tx]; sx < columns[tx + 1]; ++sx) {
                br += blueRed[sx];
                gx += greenX[sx];
            }
            const std::uint32_t recip = reciprocal[(columns[tx + 1] - columns[tx]) * blockRows];
            const std::uint32_t blue = ((br & 0xFFFFu) * recip) >> 16;
            const std::uint32_t red = ((br >> 16) * recip) >> 16;
            const std::uint32_t green = ((gx & 0xFFFFu) * recip) >> 16;
            out[tx] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
}

}  // namespace ScreenCapture
