#pragma once

#include <QImage>
#include <QPoint>

#include <vector>

namespace Corvane {

// A colour to look for on a picture: red, green and blue from 0 to 1.
struct ColorTarget {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// For every target, the pixel inside the picture's inscribed circle whose colour is closest to it
// (squared distance of the 8-bit channels; the first such pixel in row order wins). One pass over
// the pixels serves all targets. A null picture gives (0, 0) for every target.
std::vector<QPoint> SampleImageColors(const QImage& image, const std::vector<ColorTarget>& targets);

}  // namespace Corvane
