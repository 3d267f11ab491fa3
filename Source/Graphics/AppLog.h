#pragma once

#include <functional>
#include <string>

namespace Graphics {

// printf-style line to the application log; never throws, never blocks on its caller.
// TODO(platform): forwards to the platform area's application log once it lands.
void AppLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every formatted line while set (tests); an empty function removes it.
void SetAppLogSink(std::function<void(const std::string&)> sink);

}  // namespace Graphics
