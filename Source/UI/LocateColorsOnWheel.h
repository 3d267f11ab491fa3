#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace Corvane {

// A colour to look for on the colour wheel: red, green and blue from 0 to 1 (sRGB).
struct ColorTarget {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// Where a target was found: the pixel's column and row and its squared distance to the target.
struct WheelLocation {
    uint32_t x = 0;
    uint32_t y = 0;
    float d = 0.0f;
};

// For every target of every group, the pixel inside the wheel's inscribed circle (radius and both
// centre coordinates half the width) whose colour at full brightness comes closest to the target at
// full brightness; the first such pixel in row order wins. Near-black pixels are never chosen and a
// black target is looked for as white, so a dim light lands where its hue is, not on a dark pixel.
// `results` gets as many groups as `targets`; each target appends one location to its group, which
// stays {0, 0, largest float} when nothing matches (a null or black picture). One pass over the
// pixels serves all targets.
void LocateColorsOnWheel(const QImage& wheel, const std::vector<std::vector<ColorTarget>>& targets,
                         std::vector<std::vector<WheelLocation>>& results);

}  // namespace Corvane
