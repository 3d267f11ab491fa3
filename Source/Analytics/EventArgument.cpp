#include "Source/Analytics/EventArgument.h"

namespace Analytics {

std::string EventArgument::Text() const {
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return {};
}

int64_t EventArgument::Integer() const {
    if (const auto* number = std::get_if<int64_t>(&value))
        return *number;
    if (const auto* number = std::get_if<uint64_t>(&value))
        return static_cast<int64_t>(*number);
    if (const auto* number = std::get_if<double>(&value))
        return static_cast<int64_t>(*number);
    return 0;
}

uint64_t EventArgument::Unsigned() const {
    if (const auto* number = std::get_if<uint64_t>(&value))
        return *number;
    return static_cast<uint64_t>(Integer());
}

int64_t EventArgument::Truncated() const {
    return Integer();
}

bool EventArgument::Flag() const {
    return (Unsigned() & 1u) != 0;
}

}  // namespace Analytics
