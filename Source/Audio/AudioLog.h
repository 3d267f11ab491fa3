#pragma once

#include <functional>
#include <string>

namespace Audio {

// The audio road's log entry point: a printf-style message (ending in "\n" where the text has one),
// written to the application log unless a receiver is installed (tests install a recorder).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the receiver of every message; an empty function restores the application log.
void SetLogReceiver(std::function<void(const std::string&)> receiver);

}  // namespace Audio
