#include "qirstream/transport/Logger.h"

#include <cstdio>
#include <utility>

namespace qirstream {

Logger::Logger(LogFunction logFunction, std::string prefix)
    : logFunction_(logFunction), prefix_(std::move(prefix))
{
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

}  // namespace qirstream
