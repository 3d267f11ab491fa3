#pragma once

#include "support/log/Logger.h"

namespace support::log {

// Writes each message to standard output, one console line per line of the message, cut into
// pieces so that no console line holds more than 510 bytes before its line feed.
class LoggerConsole : public Logger {
public:
    static constexpr std::size_t max_line_length = 510;

    LoggerConsole(int level, unsigned component_mask);
    ~LoggerConsole() override;

    void log(const std::string& time_text, LogLevel level, unsigned component_bit, const std::string& log_name,
             const std::string& message) override;
};

}  // namespace support::log
