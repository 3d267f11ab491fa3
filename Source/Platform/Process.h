#pragma once

#include <cstdint>
#include <string>

namespace Util {

// One application window or process.
struct Process {
    // The X window id; 0 for a process without a window.
    int32_t windowId = 0;
    // Process group and parent process ids, filled by the process listing only.
    int64_t groupId = 0;
    int64_t parentPid = 0;
    int64_t pid = 0;
    // The application's name (the process's command name), or the window title for programs in a
    // runtime ("java") and for one game engine's process ("hl2_linux").
    std::wstring name;
    std::wstring title;
    // The executable's path; never ends with "/".
    std::wstring path;
    // For "java" programs, a copy of path.
    std::wstring runtimePath;

    bool operator==(const Process&) const = default;
};

}  // namespace Util
