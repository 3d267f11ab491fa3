#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/log/Log.h"
#include "support/log/LoggerFile.h"
#include "support/log/LoggerFileDelegateProvider.h"
#include "support/log/LoggerFileDelegator.h"

namespace support::log::testing {

// One call of a logger's `log`.
struct LoggedLine {
    std::string time_text;
    LogLevel level;
    unsigned component_bit;
    std::string log_name;
    std::string message;
};

// A file logger that keeps what it is given instead of writing a file.
class RecordingFileLogger : public LoggerFile {
public:
    RecordingFileLogger() : LoggerFile(4, all_components, "") {}

    void log(const std::string& time_text, LogLevel level, unsigned component_bit,
             const std::string& log_name, const std::string& message) override {
        std::lock_guard lock(mMutex);
        lines_.push_back({time_text, level, component_bit, log_name, message});
    }

    std::vector<LoggedLine> lines() const {
        std::lock_guard lock(mMutex);
        return lines_;
    }

private:
    mutable std::mutex mMutex;
    std::vector<LoggedLine> lines_;
};

class RecordingProvider : public LoggerFileDelegateProvider {
public:
    explicit RecordingProvider(std::shared_ptr<RecordingFileLogger> logger) : logger_(std::move(logger)) {}
    std::shared_ptr<LoggerFile> make() override { return logger_; }

private:
    std::shared_ptr<RecordingFileLogger> logger_;
};

struct SinkMessage {
    std::string message;
    LogLevel level;
};

// Routes the SDK log's sink and file slot into memory for the lifetime of the object and
// silences the console; restores the defaults afterwards.
class LogRecorder {
public:
    explicit LogRecorder(int file_level = 4, unsigned file_mask = all_components)
        : file_logger_(std::make_shared<RecordingFileLogger>()) {
        Log::instance.configure_console(-1, all_components);  // below every level, 0 included
        Log::instance.configure_file(file_level, file_mask);
        LoggerFileDelegator::set_delegate_provider(std::make_shared<RecordingProvider>(file_logger_));
        Log::instance.set_sink([this](const std::string& message, LogLevel level) {
            std::lock_guard lock(mMutex);
            sink_messages_.push_back({message, level});
        });
    }

    ~LogRecorder() {
        Log::instance.set_sink({});
        LoggerFileDelegator::set_delegate_provider(nullptr);
        Log::instance.configure_file(0, all_components);
        Log::instance.configure_console(3, all_components);
    }

    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<SinkMessage> sink_messages() const {
        std::lock_guard lock(mMutex);
        return sink_messages_;
    }

    std::vector<LoggedLine> file_lines() const { return file_logger_->lines(); }

private:
    mutable std::mutex mMutex;
    std::vector<SinkMessage> sink_messages_;
    std::shared_ptr<RecordingFileLogger> file_logger_;
};

}  // namespace support::log::testing
