#pragma once

#include <cstdint>

namespace support::log {

// The level written in a statement.
enum class Level : std::int32_t {
    Error = 0,
    Warning = 1,
    Info = 2,
    Debug = 3,
};

// The level that the sink and the loggers receive; a logger's threshold is on this scale.
enum class LogLevel : std::int32_t {
    Error = 1,
    Warning = 2,
    Info = 3,
    Debug = 4,
};

// Error..Debug become 1..4; any other value is delivered as 0.
constexpr LogLevel to_log_level(Level level) {
    const auto value = static_cast<std::int32_t>(level);
    if (value < 0 || value > 3) {
        return static_cast<LogLevel>(0);
    }
    return static_cast<LogLevel>(value + 1);
}

}  // namespace support::log
