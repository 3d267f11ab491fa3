#include "support/log/LoggerFileDelegateProviderImpl.h"

#include "support/log/LoggerFile.h"

namespace support::log {

LoggerFileDelegateProviderImpl::LoggerFileDelegateProviderImpl(int level, unsigned component_mask,
                                                               const char* directory)
    : logger_(std::make_shared<LoggerFile>(level, component_mask, directory)) {}

LoggerFileDelegateProviderImpl::~LoggerFileDelegateProviderImpl() = default;

std::shared_ptr<LoggerFile> LoggerFileDelegateProviderImpl::make() {
    return logger_;
}

}  // namespace support::log
