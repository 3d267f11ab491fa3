#pragma once

namespace Util {

// A rectangle by its corners: x1, y1 top left and x2, y2 bottom right.
template <typename T>
struct TRect {
    T x1{};
    T y1{};
    T x2{};
    T y2{};

    T Width() const { return x2 - x1; }
    T Height() const { return y2 - y1; }
    bool operator==(const TRect& other) const = default;
};

}  // namespace Util
