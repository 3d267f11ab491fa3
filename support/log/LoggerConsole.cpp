#include "support/log/LoggerConsole.h"

#include <cstdio>
#include <string_view>

namespace support::log {

namespace {
void write_console_line(const std::string& prefix, std::string_view piece) {
    std::string line;
    line.reserve(prefix.size() + piece.size() + 1);
    line.append(prefix).append(piece).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
}  // namespace

LoggerConsole::LoggerConsole(int level, unsigned component_mask) : Logger(level, component_mask) {}

LoggerConsole::~LoggerConsole() = default;

void LoggerConsole::log(const std::string& time_text, LogLevel level, unsigned component_bit,
                        const std::string& log_name, const std::string& message) {
    const std::string prefix = line_prefix(time_text, level, component_bit, log_name);
    // A prefix that leaves no room for the message (a very long log name) is written with
    // each line unsplit rather than with empty or one-byte pieces.
    const std::size_t piece_length =
        prefix.size() < max_line_length ? max_line_length - prefix.size() : std::string_view::npos;

    const std::string_view text(message);
    std::size_t line_start = 0;
    while (line_start < text.size()) {
        std::size_t line_end = text.find('\n', line_start);
        if (line_end == std::string_view::npos) {
            line_end = text.size();
        }
        const std::string_view line = text.substr(line_start, line_end - line_start);
        for (std::size_t offset = 0; offset < line.size(); offset += piece_length) {
            write_console_line(prefix, line.substr(offset, piece_length));
            if (piece_length == std::string_view::npos) {
                break;
            }
        }
        line_start = line_end + 1;
    }
}

}  // namespace support::log
