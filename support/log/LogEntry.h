#pragma once

#include <string>

#include "support/log/Component.h"
#include "support/log/Level.h"

namespace support::log {

// One thread's message under construction.
struct LogEntry {
    Level level = Level::Info;
    std::string message;
    Component component = Component::Unknown;
};

}  // namespace support::log
