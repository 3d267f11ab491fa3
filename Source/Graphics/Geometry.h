#pragma once

#include <cstdint>
#include <string>

// Rectangle and display records shared by the capture and analysis road.
// TODO(platform): these move to the platform area's display record once it lands; only this header
// changes then.
namespace Util {

// Integer rectangle given by two corners; width x2 - x1, height y2 - y1.
template <typename T>
struct TRect {
    T x1 = 0;
    T y1 = 0;
    T x2 = 0;
    T y2 = 0;

    T Width() const { return x2 - x1; }
    T Height() const { return y2 - y1; }
    bool operator==(const TRect&) const = default;
};

// One display: compared by its system display number; bounds in global display coordinates.
struct Display {
    std::uint32_t displayId = 0;
    TRect<int> bounds;
    int width = 0;
    int height = 0;
    std::wstring name;
    std::wstring identifier;
};

}  // namespace Util
