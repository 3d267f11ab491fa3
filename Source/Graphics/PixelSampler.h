#pragma once

#include <cstdint>

namespace Graphics {

// Positions at which an analysis reads pixels inside a W x H area: uniformly random or a regular
// grid, until the budget is used. Seeded the same way at every Init, so equal arguments give
// equal positions.
class PixelSampler {
public:
    void Init(bool random, unsigned width, unsigned height, unsigned budget);
    bool NextRandom(unsigned& x, unsigned& y, unsigned& count);
    bool NextGrid(unsigned& x, unsigned& y, unsigned& count);

private:
    // Uniform integer of the inclusive range [low, high] (an empty range gives low).
    std::int32_t Uniform(std::int32_t low, std::int32_t high);

    std::int32_t xLow_ = 0;
    std::int32_t xHigh_ = -1;
    std::int32_t yLow_ = 0;
    std::int32_t yHigh_ = -1;
    bool first_ = true;
    std::uint32_t state_ = 1;
    bool random_ = true;
    float xStep_ = 0;
    float yStep_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t budget_ = 0;
    std::uint32_t rowIndex_ = 0;
    std::uint32_t columnIndex_ = 0;
};

}  // namespace Graphics
