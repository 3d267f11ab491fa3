#pragma once

#include <cstdint>

namespace Graphics {

// The minimal-standard generator (multiplier 48271, modulus 2^31 - 1) and an unbiased mapping of
// its values onto an inclusive range; shared by the sampler and the black-bar detector.
class MinStdRandom {
public:
    explicit MinStdRandom(std::uint32_t& state) : mState(state) {}
    std::uint32_t Next();
    std::int32_t Uniform(std::int32_t low, std::int32_t high);

private:
    std::uint32_t& mState;
};

}  // namespace Graphics
