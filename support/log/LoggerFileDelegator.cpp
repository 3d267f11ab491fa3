#include "support/log/LoggerFileDelegator.h"

#include <mutex>
#include <utility>

#include "support/log/LoggerFileDelegateProviderImpl.h"

namespace support::log {

namespace {
// Constant-initialised: the log's constructor installs the first default provider during
// static initialisation, possibly before this file's own initialisation has run.
constinit std::mutex provider_mutex;
constinit std::shared_ptr<LoggerFileDelegateProvider> override_provider;
constinit std::shared_ptr<LoggerFileDelegateProvider> default_provider;

std::shared_ptr<LoggerFile> current_delegate() {
    std::lock_guard lock(provider_mutex);
    if (override_provider) {
        return override_provider->make();
    }
    if (default_provider) {
        return default_provider->make();
    }
    return nullptr;
}
}  // namespace

LoggerFileDelegator::LoggerFileDelegator(int level, unsigned component_mask, const char* directory)
    : LoggerFile(level, component_mask, directory) {
    auto provider = std::make_shared<LoggerFileDelegateProviderImpl>(level, component_mask, directory);
    std::shared_ptr<LoggerFileDelegateProvider> previous;
    {
        std::lock_guard lock(provider_mutex);
        previous = std::exchange(default_provider, std::move(provider));
    }
    // `previous` (and its file logger, closing its file) goes here, outside the provider lock.
}

LoggerFileDelegator::~LoggerFileDelegator() = default;

void LoggerFileDelegator::log(const std::string& time_text, LogLevel level, unsigned component_bit,
                              const std::string& log_name, const std::string& message) {
    if (auto delegate = current_delegate()) {
        delegate->log(time_text, level, component_bit, log_name, message);
    }
}

void LoggerFileDelegator::set_delegate_provider(std::shared_ptr<LoggerFileDelegateProvider> provider) {
    std::shared_ptr<LoggerFileDelegateProvider> previous;
    {
        std::lock_guard lock(provider_mutex);
        previous = std::exchange(override_provider, std::move(provider));
    }
}

std::shared_ptr<LoggerFile> LoggerFileDelegator::default_delegate() {
    std::lock_guard lock(provider_mutex);
    return default_provider ? default_provider->make() : nullptr;
}

}  // namespace support::log
