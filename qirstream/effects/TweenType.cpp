#include "qirstream/effects/TweenType.h"

#include <map>

namespace qirstream {

namespace {

// Function-local tables, so that readers in other translation units never
// meet them unbuilt during static initialisation.
const std::map<TweenType, std::string>& names()
{
    static const std::map<TweenType, std::string> table = {
        {TweenType::Linear, "Linear"},
        {TweenType::EaseInOutQuad, "EaseInOutQuad"},
        {TweenType::EaseInOutSine, "EaseInOutSine"},
    };
    return table;
}

const std::map<std::string, TweenType>& values()
{
    static const std::map<std::string, TweenType> table = {
        {"Linear", TweenType::Linear},
        {"EaseInOutQuad", TweenType::EaseInOutQuad},
        {"EaseInOutSine", TweenType::EaseInOutSine},
    };
    return table;
}

} // namespace

std::string TweenTypeToString(TweenType type)
{
    const auto found = names().find(type);
    return found != names().end() ? found->second : names().begin()->second;
}

TweenType TweenTypeFromString(const std::string& name)
{
    const auto found = values().find(name);
    return found != values().end() ? found->second : values().begin()->second;
}

} // namespace qirstream
