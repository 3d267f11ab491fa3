#pragma once

#include <memory>

#include "support/log/LoggerFileDelegateProvider.h"

namespace support::log {

// Owns one file logger and hands out that same logger on every call.
class LoggerFileDelegateProviderImpl : public LoggerFileDelegateProvider {
public:
    LoggerFileDelegateProviderImpl(int level, unsigned component_mask, const char* directory);
    ~LoggerFileDelegateProviderImpl() override;

    std::shared_ptr<LoggerFile> make() override;

private:
    std::shared_ptr<LoggerFile> logger_;
};

}  // namespace support::log
