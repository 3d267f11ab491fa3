#pragma once

#include "Source/Platform/Process.h"
#include "Source/Platform/Rect.h"

#include <future>
#include <string>
#include <vector>

namespace Util {

// Questions about the other programs on the computer. The two listings run on a thread of their
// own: the caller keeps `list` alive and untouched until `future` is ready.
class IProcessExplorer {
public:
    virtual ~IProcessExplorer() = default;

    // Every titled normal top-level window, one record each.
    virtual void GetAppListAsync(std::future<void>& future, std::vector<Process>* list) = 0;
    // Every process (pid, parent, group, command name).
    virtual void GetProcessListAsync(std::future<void>& future, std::vector<Process>* list) = 0;
    // By window when windowId is set, else by pid (0: false).
    virtual bool IsAlive(const Process& process) = 0;
    // The active window's application; the record stays empty when there is none.
    virtual void GetFrontmostApp(Process& process) = 0;
    virtual void Reserved() = 0;
    // The window's bounds on the screen (left, top, right, bottom); all 0 when it is gone.
    virtual TRect<int32_t> GetWindowRect(const Process& process) = 0;
    // The first running program with that identifier (its executable's file name); false and the
    // record untouched when none runs.
    virtual bool GetAppByBundleId(const std::string& bundleId, Process& process) = 0;
};

}  // namespace Util
