#pragma once

#include <array>
#include <vector>

namespace Corvane {

// The colours that the main screen's three panels show while no session runs: the distinct
// colours of the selected area's lights at the area's brightness.
class IdleColors {
public:
    using Rgb = std::array<float, 3>;

    // Two colours count as one when each component differs by at most this much (16 of 255).
    static constexpr float kSameColorTolerance = 0.0627f;

    // Each light colour (components 0..1) scaled by the brightness, without near-duplicates, in order.
    static std::vector<Rgb> Distinct(const std::vector<std::array<double, 3>>& lightColors, double brightness);

    // Left, middle and right panel colours of a non-empty distinct list: the first, the one at
    // count / 2 and the last.
    static std::array<Rgb, 3> Panels(const std::vector<Rgb>& distinct);
};

}  // namespace Corvane
