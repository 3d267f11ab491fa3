#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Analytics {

// One argument of a reported event, typed, so that a builder can check what it reads.
struct EventArgument {
    std::variant<std::string, int64_t, uint64_t, double> value;

    EventArgument(const char* text) : value(std::string(text != nullptr ? text : "")) {}
    EventArgument(std::string text) : value(std::move(text)) {}
    EventArgument(int32_t number) : value(static_cast<int64_t>(number)) {}
    EventArgument(uint32_t number) : value(static_cast<uint64_t>(number)) {}
    EventArgument(int64_t number) : value(number) {}
    EventArgument(uint64_t number) : value(number) {}
    EventArgument(double number) : value(number) {}
    EventArgument(bool flag) : value(static_cast<int64_t>(flag ? 1 : 0)) {}

    std::string Text() const;
    int64_t Integer() const;
    uint64_t Unsigned() const;
    // Toward zero for reals.
    int64_t Truncated() const;
    // The lowest bit of an integer.
    bool Flag() const;
};

using EventArguments = std::vector<EventArgument>;

}  // namespace Analytics
