#pragma once

#include <memory>

#include "support/log/LoggerFile.h"
#include "support/log/LoggerFileDelegateProvider.h"

namespace support::log {

// The file logger of the log's file slot. It writes nothing itself: each message goes to the
// file logger of the override provider when one is set, otherwise to that of the default
// provider, which belongs to the most recently constructed delegator.
class LoggerFileDelegator : public LoggerFile {
public:
    LoggerFileDelegator(int level, unsigned component_mask, const char* directory);
    ~LoggerFileDelegator() override;

    void log(const std::string& time_text, LogLevel level, unsigned component_bit, const std::string& log_name,
             const std::string& message) override;

    // Makes `provider` the override for every delegator; an empty pointer removes the override.
    static void set_delegate_provider(std::shared_ptr<LoggerFileDelegateProvider> provider);
    // The file logger of the default provider (empty when there is none).
    static std::shared_ptr<LoggerFile> default_delegate();
};

}  // namespace support::log
