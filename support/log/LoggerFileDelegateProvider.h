#pragma once

#include <memory>

namespace support::log {

class LoggerFile;

// Supplies the file logger that the log's file slot writes through.
class LoggerFileDelegateProvider {
public:
    virtual std::shared_ptr<LoggerFile> make() = 0;
    virtual ~LoggerFileDelegateProvider() = default;
};

}  // namespace support::log
