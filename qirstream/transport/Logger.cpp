#include "qirstream/transport/Logger.h"

#include "support/log/Log.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace qirstream {

Logger::Logger(LogFunction logFunction, std::string prefix)
    : logFunction_(logFunction)
    , prefix_(std::move(prefix))
{
}

int Logger::WriteToSdkLog(const char* text)
{
    using namespace support::log;
    std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > 0 && text[length - 1] == '\n') {
        --length;
    }
    Log::instance << Component::StreamDtls << Level::Debug << std::string(text != nullptr ? text : "", length) << endl;
    return 0;
}

int Logger::WriteToStandardOutput(const char* text)
{
    const int result = std::fputs(text, stdout);
    std::fflush(stdout);
    return result;
}

std::string Logger::appendPrefixIfSet(const std::string& text) const
{
    if (prefix_.empty()) {
        return text + "\n";
    }
    return "[" + prefix_ + "] " + text + "\n";
}

void Logger::Log(const std::string& text) const
{
    if (logFunction_ != nullptr) {
        logFunction_(appendPrefixIfSet(text).c_str());
    }
}

} // namespace qirstream
