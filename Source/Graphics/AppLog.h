#pragma once

#include <functional>
#include <string>

namespace Graphics {

// printf-style line to the application log (Util::Log); never throws.
void AppLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Also hands every formatted line to this observer while set (tests); an empty function removes it.
void SetAppLogSink(std::function<void(const std::string&)> sink);

}  // namespace Graphics
