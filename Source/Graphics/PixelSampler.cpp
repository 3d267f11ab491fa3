#include "Source/Graphics/PixelSampler.h"

#include "Source/Graphics/MinStdRandom.h"

#include <cmath>

namespace Graphics {
void PixelSampler::Init(bool random, unsigned width, unsigned height, unsigned budget)
{
    random_ = random;
    width_ = width;
    height_ = height;
    budget_ = budget;
    first_ = true;
    state_ = 1;
    rowIndex_ = 0;
    columnIndex_ = 0;
    if (random) {
        xLow_ = 0;
        xHigh_ = static_cast<std::int32_t>(width) - 1;
        yLow_ = 0;
        yHigh_ = static_cast<std::int32_t>(height) - 1;
        xStep_ = 0;
        yStep_ = 0;
        return;
    }
    xLow_ = 0;
    xHigh_ = -1;
    yLow_ = 0;
    yHigh_ = -1;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float rows = std::sqrt(static_cast<float>(budget) / aspect);
    xStep_ = static_cast<float>(width) / (aspect * rows);
    yStep_ = static_cast<float>(height) / rows;
}

std::int32_t PixelSampler::Uniform(std::int32_t low, std::int32_t high)
{
    return MinStdRandom(state_).Uniform(low, high);
}

bool PixelSampler::NextRandom(unsigned& x, unsigned& y, unsigned& count)
{
    x = static_cast<unsigned>(Uniform(xLow_, xHigh_));
    y = static_cast<unsigned>(Uniform(yLow_, yHigh_));
    count = first_ ? 0 : count + 1;
    first_ = false;
    return count < budget_;
}

bool PixelSampler::NextGrid(unsigned& x, unsigned& y, unsigned& count)
{
    if (first_) {
        x = 0;
        y = 0;
        count = 0;
        first_ = false;
    } else {
        count += 1;
        rowIndex_ += 1;
        const std::uint32_t v = GridY(rowIndex_);
        if (v < height_) {
            y = v;
        } else {
            columnIndex_ += 1;
            rowIndex_ = 0;
            y = 0;
            x = GridX(columnIndex_);
        }
    }
    if (count >= budget_) {
        return false;
    }
    return x < width_;
}

std::uint32_t PixelSampler::GridRowsUpTo(std::uint32_t limit) const
{
    std::uint32_t rows = 1;  // row 0 lies at y = 0
    while (rows < limit && GridY(rows) < height_) {
        ++rows;
    }
    return rows;
}

}  // namespace Graphics
