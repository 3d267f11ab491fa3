// The plug-in's only log output: error lines to the system log.
#pragma once

namespace Sonvale {

void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Sonvale
