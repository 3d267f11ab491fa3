#include "support/log/Logger.h"

#include <cstdio>

#include "support/helpers/TimeFormat.h"
#include "support/helpers/TimeZone.h"

namespace support::log {

Logger::Logger(int level, unsigned component_mask) : level_(level), component_mask_(component_mask) {}

Logger::~Logger() = default;

void Logger::set_level(int level) {
    level_.store(level);
}

int Logger::level() const {
    return level_.load();
}

void Logger::set_component_mask(unsigned component_mask) {
    component_mask_.store(component_mask);
}

unsigned Logger::component_mask() const {
    return component_mask_.load();
}

bool Logger::accepts(LogLevel level, unsigned component_bit) const {
    if (static_cast<int>(level) > this->level()) {
        return false;
    }
    return (component_mask() & component_bit) != 0;
}

const std::string& Logger::level_text(LogLevel level) {
    static const std::string texts[] = {"", "<ERROR>  ", "<WARNING>", "<INFO>   ", "<DEBUG>  "};
    const auto index = static_cast<int>(level);
    return (index >= 1 && index <= 4) ? texts[index] : texts[0];
}

const std::string& Logger::component_text(unsigned component_bit) {
    static const std::string unknown = "Unknown    ";
    static const std::string texts[] = {
        unknown,        // bit 1
        "Core       ",  // bit 2
        "Support    ",  // bit 4
        "Network    ",  // bit 8
        "Wrapper    ",  // bit 16
        "Client     ",  // bit 32
        "Color      ",  // bit 64
        "Stream     ",  // bit 128
        "Stream DTLS",  // bit 256
        "AppCore    ",  // bit 512
        "Test       ",  // bit 1024
    };
    for (unsigned index = 1; index < std::size(texts); ++index) {
        if (component_bit == (1u << index)) {
            return texts[index];
        }
    }
    return unknown;
}

std::string Logger::timestamp(bool for_file_name) {
    return timestamp(time::TimePoint(), for_file_name);
}

std::string Logger::timestamp(const time::TimePoint& now, bool for_file_name) {
    const time::TimeFormat format(for_file_name ? "%Y-%m-%dT%H-%M-%S." : "%Y-%m-%d %H:%M:%S.");
    std::string text = format.format(now, time::TimeZone::local());
    char milliseconds[16];
    std::snprintf(milliseconds, sizeof milliseconds, "%03u", static_cast<unsigned>(now.get_milliseconds()));
    text += milliseconds;
    return text;
}

std::string Logger::line_prefix(const std::string& time_text, LogLevel level, unsigned component_bit,
                                const std::string& log_name) {
    const std::string& component = component_text(component_bit);
    const std::string& level_name = level_text(level);
    std::string prefix;
    prefix.reserve(time_text.size() + log_name.size() + component.size() + level_name.size() + 8);
    prefix.append(time_text).append(" ").append(log_name).append("::").append(component);
    prefix.append(" ~ ").append(level_name).append(": ");
    return prefix;
}

}  // namespace support::log
