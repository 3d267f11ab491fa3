#pragma once

#include <bitset>
#include <cstdarg>
#include <cstddef>
#include <stdexcept>

namespace Corvane {

// A set of N bits with exactly the given positions set: MakeBitmask<64>(2, 40, 41) is {40, 41}.
// The variable arguments are `count` int positions; a position of N or more throws
// std::out_of_range. Builds the filters of the light API's feedback listeners.
template <std::size_t N>
std::bitset<N> MakeBitmask(int count, ...) {
    std::bitset<N> bits;
    va_list positions;
    va_start(positions, count);
    for (int i = 0; i < count; ++i) {
        const int position = va_arg(positions, int);
        if (position < 0 || static_cast<std::size_t>(position) >= N) {
            va_end(positions);
            throw std::out_of_range("bitset set argument out of range");
        }
        bits.set(static_cast<std::size_t>(position));
    }
    va_end(positions);
    return bits;
}

}  // namespace Corvane
