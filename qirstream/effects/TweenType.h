#pragma once

#include <cstdint>
#include <string>

namespace qirstream {

// The easing curve along which an animation moves from one value to another.
// Written to JSON by name.
enum class TweenType : int32_t {
    Linear = 0,
    EaseInOutQuad = 1,
    EaseInOutSine = 2,
};

// The name of the tween type; a value without a name gives "Linear".
std::string TweenTypeToString(TweenType type);
// The tween type of the name (exact match); any other text gives
// EaseInOutQuad, the first entry of the name-ordered table.
TweenType TweenTypeFromString(const std::string& name);

} // namespace qirstream
