#pragma once

#include <functional>
#include <string>

namespace Audio {

// The audio road's log entry point: a printf-style message (ending in "\n" where the text has one).
// Messages go to standard output unless a receiver is installed; the program installs the application
// log here, tests install a recorder. Never throws and never blocks on anything but a short lock.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the receiver of every message; an empty function restores standard output.
void SetLogReceiver(std::function<void(const std::string&)> receiver);

}  // namespace Audio
