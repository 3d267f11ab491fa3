#include "support/log/LoggerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace support::log {

namespace {
void write_all(int descriptor, const std::string& data) {
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t result = ::write(descriptor, data.data() + written, data.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return;  // write errors are not reported
        }
        written += static_cast<std::size_t>(result);
    }
}
}  // namespace

LoggerFile::LoggerFile(int level, unsigned component_mask, const char* directory)
    : Logger(level, component_mask), directory_(directory != nullptr ? directory : "") {}

LoggerFile::~LoggerFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool LoggerFile::open_file() {
    if (directory_.empty() || directory_ == ":memory:") {
        return false;
    }
    const std::string path = directory_ + "/" + timestamp(true) + ".log";
    // Log files may carry details of the user's setup: readable by the owner only.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        return false;
    }
    ::fchmod(descriptor_, 0600);
    return true;
}

void LoggerFile::log(const std::string& time_text, LogLevel level, unsigned component_bit, const std::string& log_name,
                     const std::string& message) {
    if (descriptor_ < 0 && !open_file()) {
        return;
    }
    std::string record = line_prefix(time_text, level, component_bit, log_name);
    record.append(message).push_back('\n');
    write_all(descriptor_, record);
}

}  // namespace support::log
