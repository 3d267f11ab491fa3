#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Qir {

// One light's state in a scene written to the bridge: brightness (as the bridge takes it), one
// CIE xy pair for a plain colour or several for gradient points, and the on flag.
struct SceneLightState {
    float Brightness = 0.0f;
    std::vector<std::pair<float, float>> Colors;
    bool On = false;
};

// Light id to its state, iterated in key order.
using SceneLightStates = std::map<std::string, SceneLightState>;

// A colour of a palette: brightness (0 to 1), CIE x, CIE y.
struct PaletteColor {
    float Brightness = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
};

// A gradient for one light: CIE xy pairs.
using Gradient = std::vector<std::pair<double, double>>;

}  // namespace Qir
