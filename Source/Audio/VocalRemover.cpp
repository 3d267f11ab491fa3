#include "Source/Audio/VocalRemover.h"

#include <algorithm>

namespace Audio {
namespace {

constexpr std::array<float, 4> kButterworthQ = {0.5097956f, 0.6013449f, 0.8999763f, 2.562915f};

}  // namespace

VocalRemover::VocalRemover()
    : lowPass{BiQuadFilter(BiQuadFilter::Type::LowPass), BiQuadFilter(BiQuadFilter::Type::LowPass),
              BiQuadFilter(BiQuadFilter::Type::LowPass), BiQuadFilter(BiQuadFilter::Type::LowPass)},
      highPass{BiQuadFilter(BiQuadFilter::Type::HighPass), BiQuadFilter(BiQuadFilter::Type::HighPass),
               BiQuadFilter(BiQuadFilter::Type::HighPass), BiQuadFilter(BiQuadFilter::Type::HighPass)} {}

void VocalRemover::Allocate(unsigned count) {
    low = std::make_unique<float[]>(count);
    high = std::make_unique<float[]>(count);
    difference = std::make_unique<float[]>(count);
    capacity = count;
}

void VocalRemover::Setup(unsigned sampleRate, float lowCorner, float highCorner, unsigned blockSize) {
    if (blockSize > 0 && !low) {
        Allocate(blockSize);
    }
    for (std::size_t i = 0; i < kButterworthQ.size(); ++i) {
        lowPass[i].SetParameters(sampleRate, lowCorner, kButterworthQ[i], 0.0f);
        highPass[i].SetParameters(sampleRate, highCorner, kButterworthQ[i], 0.0f);
    }
}

void VocalRemover::Process(const std::unique_ptr<float[]>& first, const std::unique_ptr<float[]>& second,
                           std::unique_ptr<float[]>& output, unsigned count) {
    if (!low) {
        Allocate(count);
    }
    count = std::min(count, capacity);
    for (unsigned i = 0; i < count; ++i) {
        difference[i] = first[i] - second[i];
        low[i] = second[i];
        high[i] = second[i];
    }
    for (auto& section : lowPass) {
        section.Process(low.get(), count);
    }
    for (auto& section : highPass) {
        section.Process(high.get(), count);
    }
    for (unsigned i = 0; i < count; ++i) {
        output[i] = low[i] + high[i] + difference[i];
    }
}

}  // namespace Audio
