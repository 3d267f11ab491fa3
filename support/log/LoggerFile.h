#pragma once

#include <string>

#include "support/log/Logger.h"

namespace support::log {

// Writes each message as one record into a file of its own, named after the local time at
// which the file is opened ("<directory>/2025-03-04T05-06-07.089.log"). The file is opened
// by the first message, created with mode 0600, and stays open while the logger lives.
// An empty directory or ":memory:" makes no file and drops every message.
class LoggerFile : public Logger {
public:
    LoggerFile(int level, unsigned component_mask, const char* directory);
    ~LoggerFile() override;

    void log(const std::string& time_text, LogLevel level, unsigned component_bit, const std::string& log_name,
             const std::string& message) override;

    const std::string& directory() const { return directory_; }

private:
    bool open_file();

    std::string directory_;
    int descriptor_ = -1;
};

}  // namespace support::log
