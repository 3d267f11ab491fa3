#include "Source/Platform/PlatformProcessExplorer.h"

#include "Source/Platform/ProcessTable.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/X11Windows.h"

#include <algorithm>
#include <filesystem>

namespace Util {
namespace {

Process RecordOf(const X11Windows::Window& window) {
    Process record;
    record.windowId = static_cast<int32_t>(window.id);
    record.pid = window.pid;
    record.title = ToWide(window.title);
    return record;
}

}  // namespace

void PlatformProcessExplorer::DescribeApplication(Process& record) {
    if (record.pid == 0) {
        return;
    }
    const auto entry = ProcessTable::Read(record.pid);
    if (!entry) {
        return;  // not running: no name and no path
    }
    record.name = ToWide(entry->commandName);
    record.path = ToWide(ProcessTable::ExecutablePath(record.pid));
    if (entry->commandName == "java") {
        record.name = record.title;
        record.runtimePath = record.path;
    } else if (entry->commandName == "hl2_linux") {
        record.name = record.title;
    }
    if (!record.path.empty() && record.path.back() == L'/') {
        record.path.pop_back();
    }
    if (!record.runtimePath.empty() && record.runtimePath.back() == L'/') {
        record.runtimePath.pop_back();
    }
}

void PlatformProcessExplorer::ListApplications(std::vector<Process>& list) {
    list.clear();
    X11Windows windows;
    for (const auto& window : windows.ApplicationWindows()) {
        if (window.title.empty()) {
            continue;
        }
        Process record = RecordOf(window);
        DescribeApplication(record);
        list.push_back(std::move(record));
    }
}

void PlatformProcessExplorer::ListProcesses(std::vector<Process>& list) {
    list.clear();
    for (const auto& entry : ProcessTable::List()) {
        Process record;
        record.pid = entry.pid;
        record.parentPid = entry.parentPid;
        record.groupId = entry.groupId;
        record.name = ToWide(entry.commandName);
        list.push_back(std::move(record));
    }
}

void PlatformProcessExplorer::GetAppListAsync(std::future<void>& future, std::vector<Process>* list) {
    future = std::async(std::launch::async, [list] { ListApplications(*list); });
}

void PlatformProcessExplorer::GetProcessListAsync(std::future<void>& future, std::vector<Process>* list) {
    future = std::async(std::launch::async, [list] { ListProcesses(*list); });
}

bool PlatformProcessExplorer::IsAlive(const Process& process) {
    if (process.windowId != 0) {
        return X11Windows().Exists(static_cast<uint32_t>(process.windowId));
    }
    if (process.pid == 0) {
        return false;
    }
    std::vector<Process> processes;
    ListProcesses(processes);
    return std::any_of(processes.begin(), processes.end(),
                       [&](const Process& running) { return running.pid == process.pid; });
}

void PlatformProcessExplorer::GetFrontmostApp(Process& process) {
    process = Process{};
    X11Windows windows;
    const auto active = windows.ActiveWindow();
    if (!active || active->pid == 0) {
        return;
    }
    Process record = RecordOf(*active);
    DescribeApplication(record);
    process = std::move(record);
}

TRect<int32_t> PlatformProcessExplorer::GetWindowRect(const Process& process) {
    if (process.windowId == 0) {
        return {};
    }
    return X11Windows().Bounds(static_cast<uint32_t>(process.windowId)).value_or(TRect<int32_t>{});
}

bool PlatformProcessExplorer::GetAppByBundleId(const std::string& bundleId, Process& process) {
    if (bundleId.empty()) {
        return false;
    }
    for (const auto& entry : ProcessTable::List()) {
        const std::string executable = ProcessTable::ExecutablePath(entry.pid);
        if (std::filesystem::path(executable).filename() != bundleId) {
            continue;
        }
        process.name = ToWide(entry.commandName);
        process.path = ToWide(executable);
        process.pid = entry.pid;
        X11Windows windows;
        for (const auto& window : windows.ApplicationWindows()) {
            if (window.pid == entry.pid) {
                process.title = ToWide(window.title);
                process.windowId = static_cast<int32_t>(window.id);
                break;
            }
        }
        return true;
    }
    return false;
}

}  // namespace Util
