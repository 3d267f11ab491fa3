#include "Source/Audio/VocalRemover.h"

#include <algorithm>

namespace Audio {
namespace {

constexpr std::array<float, 4> kButterworthQ = {0.5097956f, 0.6013449f, 0.8999763f, 2.562915f};

}  // namespace

VocalRemover::VocalRemover()
    : mLowPass{BiQuadFilter(BiQuadFilter::Type::LowPass), BiQuadFilter(BiQuadFilter::Type::LowPass),
               BiQuadFilter(BiQuadFilter::Type::LowPass), BiQuadFilter(BiQuadFilter::Type::LowPass)},
      mHighPass{BiQuadFilter(BiQuadFilter::Type::HighPass), BiQuadFilter(BiQuadFilter::Type::HighPass),
                BiQuadFilter(BiQuadFilter::Type::HighPass), BiQuadFilter(BiQuadFilter::Type::HighPass)} {}

void VocalRemover::Allocate(unsigned count) {
    mLow = std::make_unique<float[]>(count);
    mHigh = std::make_unique<float[]>(count);
    mDifference = std::make_unique<float[]>(count);
    mCapacity = count;
}

void VocalRemover::Setup(unsigned sampleRate, float lowCorner, float highCorner, unsigned blockSize) {
    if (blockSize > 0 && !mLow) {
        Allocate(blockSize);
    }
    for (std::size_t i = 0; i < kButterworthQ.size(); ++i) {
        mLowPass[i].SetParameters(sampleRate, lowCorner, kButterworthQ[i], 0.0f);
        mHighPass[i].SetParameters(sampleRate, highCorner, kButterworthQ[i], 0.0f);
    }
}

void VocalRemover::Process(const std::unique_ptr<float[]>& first, const std::unique_ptr<float[]>& second,
                           std::unique_ptr<float[]>& output, unsigned count) {
    if (!mLow) {
        Allocate(count);
    }
    count = std::min(count, mCapacity);
    for (unsigned i = 0; i < count; ++i) {
        mDifference[i] = first[i] - second[i];
        mLow[i] = second[i];
        mHigh[i] = second[i];
    }
    for (auto& section : mLowPass) {
        section.Process(mLow.get(), count);
    }
    for (auto& section : mHighPass) {
        section.Process(mHigh.get(), count);
    }
    for (unsigned i = 0; i < count; ++i) {
        output[i] = mLow[i] + mHigh[i] + mDifference[i];
    }
}

}  // namespace Audio
