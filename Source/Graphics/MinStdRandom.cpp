#include "Source/Graphics/MinStdRandom.h"

namespace Graphics {

namespace {
constexpr std::uint64_t kModulus = 2147483647u;     // 2^31 - 1
constexpr std::uint32_t kValueCount = 2147483646u;  // values 1 ... 2^31 - 2
}  // namespace

std::uint32_t MinStdRandom::Next() {
    mState = static_cast<std::uint32_t>((static_cast<std::uint64_t>(mState) * 48271u) % kModulus);
    return mState;
}

std::int32_t MinStdRandom::Uniform(std::int32_t low, std::int32_t high) {
    if (high <= low) {
        return low;
    }
    // Rejection keeps the mapping unbiased: only values below the largest multiple of the range
    // size are used.
    const std::uint32_t range = static_cast<std::uint32_t>(high - low) + 1;
    const std::uint32_t limit = kValueCount - kValueCount % range;
    std::uint32_t value;
    do {
        value = Next() - 1;
    } while (value >= limit);
    return low + static_cast<std::int32_t>(value % range);
}

}  // namespace Graphics
