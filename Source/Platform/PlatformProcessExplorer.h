#pragma once

#include "Source/Platform/IProcessExplorer.h"

namespace Util {

// The process explorer over /proc and the X display's windows. Holds no state: one object can
// serve several threads.
class PlatformProcessExplorer : public IProcessExplorer {
public:
    void GetAppListAsync(std::future<void>& future, std::vector<Process>* list) override;
    void GetProcessListAsync(std::future<void>& future, std::vector<Process>* list) override;
    bool IsAlive(const Process& process) override;
    void GetFrontmostApp(Process& process) override;
    void Reserved() override {}
    TRect<int32_t> GetWindowRect(const Process& process) override;
    bool GetAppByBundleId(const std::string& bundleId, Process& process) override;

    static void ListApplications(std::vector<Process>& list);
    static void ListProcesses(std::vector<Process>& list);
    // Fills name and path from the window's process, with the rules for programs whose own
    // process does not name them ("java", "hl2_linux": the window title is the name).
    static void DescribeApplication(Process& record);
};

}  // namespace Util
