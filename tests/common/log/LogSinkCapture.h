#pragma once

#include "support/log/Log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::test {

// Keeps every message that reaches the SDK log's sink while the object lives.
class LogSinkCapture {
public:
    LogSinkCapture()
    {
        support::log::Log::instance.set_sink([this](const std::string& message, support::log::LogLevel) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(message);
        });
    }
    ~LogSinkCapture() { support::log::Log::instance.set_sink({}); }
    LogSinkCapture(const LogSinkCapture&) = delete;
    LogSinkCapture& operator=(const LogSinkCapture&) = delete;

    std::vector<std::string> all() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

    // How many messages hold `text`.
    int count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    bool contains(const std::string& text) const { return count(text) > 0; }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

}  // namespace corvane::test
