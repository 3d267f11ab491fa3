#pragma once

#include <atomic>
#include <string>

#include "support/helpers/TimePoint.h"
#include "support/log/Level.h"

namespace support::log {

// Base of the loggers behind the log's slots. The log filters with `accepts` before it
// calls `log`, always with its output lock held.
class Logger {
public:
    Logger(int level, unsigned component_mask);
    virtual ~Logger();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void set_level(int level);
    int level() const;
    void set_component_mask(unsigned component_mask);
    unsigned component_mask() const;

    // False when the line's level is above the logger's level; otherwise true when the
    // mask and the component bit share a bit.
    bool accepts(LogLevel level, unsigned component_bit) const;

    // Writes one message. The component arrives as its mask bit.
    virtual void log(const std::string& time_text, LogLevel level, unsigned component_bit, const std::string& log_name,
                     const std::string& message) = 0;

    // "<ERROR>  ", "<WARNING>", "<INFO>   ", "<DEBUG>  " for 1..4 (9 characters); empty otherwise.
    static const std::string& level_text(LogLevel level);
    // The 11-character component text of a mask bit; "Unknown    " for any bit not in the table.
    static const std::string& component_text(unsigned component_bit);
    // The current local time, "%Y-%m-%d %H:%M:%S." (or "%Y-%m-%dT%H-%M-%S." for file names)
    // followed by three-digit milliseconds.
    static std::string timestamp(bool for_file_name);
    // The same text for a given time point.
    static std::string timestamp(const time::TimePoint& time, bool for_file_name);

    // The line prefix shared by the console and file loggers: time, name, component and level.
    static std::string line_prefix(const std::string& time_text, LogLevel level, unsigned component_bit,
                                   const std::string& log_name);

private:
    std::atomic<int> level_;
    std::atomic<unsigned> component_mask_;
};

}  // namespace support::log
