#include "Sonvale/SystemLog.h"

#include <cstdarg>
#include <cstdio>
#include <syslog.h>

namespace Sonvale {

void LogError(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    syslog(LOG_ERR, "%s", line);
}

} // namespace Sonvale
