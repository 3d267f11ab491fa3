#include "Source/Graphics/PixelSampler.h"

#include "Source/Graphics/MinStdRandom.h"

#include <cmath>

namespace Graphics {
void PixelSampler::Init(bool random, unsigned width, unsigned height, unsigned budget) {
    mRandom = random;
    mWidth = width;
    mHeight = height;
    mBudget = budget;
    mFirst = true;
    mState = 1;
    mRowIndex = 0;
    mColumnIndex = 0;
    if (random) {
        mXLow = 0;
        mXHigh = static_cast<std::int32_t>(width) - 1;
        mYLow = 0;
        mYHigh = static_cast<std::int32_t>(height) - 1;
        mXStep = 0;
        mYStep = 0;
        return;
    }
    mXLow = 0;
    mXHigh = -1;
    mYLow = 0;
    mYHigh = -1;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float rows = std::sqrt(static_cast<float>(budget) / aspect);
    mXStep = static_cast<float>(width) / (aspect * rows);
    mYStep = static_cast<float>(height) / rows;
}

std::int32_t PixelSampler::Uniform(std::int32_t low, std::int32_t high) {
    return MinStdRandom(mState).Uniform(low, high);
}

bool PixelSampler::NextRandom(unsigned& x, unsigned& y, unsigned& count) {
    x = static_cast<unsigned>(Uniform(mXLow, mXHigh));
    y = static_cast<unsigned>(Uniform(mYLow, mYHigh));
    count = mFirst ? 0 : count + 1;
    mFirst = false;
    return count < mBudget;
}

bool PixelSampler::NextGrid(unsigned& x, unsigned& y, unsigned& count) {
    if (mFirst) {
        x = 0;
        y = 0;
        count = 0;
        mFirst = false;
    } else {
        count += 1;
        mRowIndex += 1;
        const std::uint32_t v = GridY(mRowIndex);
        if (v < mHeight) {
            y = v;
        } else {
            mColumnIndex += 1;
            mRowIndex = 0;
            y = 0;
            x = GridX(mColumnIndex);
        }
    }
    if (count >= mBudget) {
        return false;
    }
    return x < mWidth;
}

std::uint32_t PixelSampler::GridRowsUpTo(std::uint32_t limit) const {
    std::uint32_t rows = 1;  // row 0 lies at y = 0
    while (rows < limit && GridY(rows) < mHeight) {
        ++rows;
    }
    return rows;
}

}  // namespace Graphics
