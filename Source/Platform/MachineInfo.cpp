#include "Source/Platform/MachineInfo.h"

#include <unistd.h>

#include <fstream>

namespace Util {
namespace {

constexpr const char* platformName = "Linux";
constexpr std::size_t hostNameBufferSize = 73;

std::string ValueAfterColon(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return {};
    }
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
}

}  // namespace

int32_t GetProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count) : 1;
}

std::string GetCpuName() {
    std::ifstream cpuInfo("/proc/cpuinfo");
    std::string line;
    std::string fallback;
    while (std::getline(cpuInfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            return ValueAfterColon(line);
        }
        // Some ARM kernels name the processor on a "Hardware" or "Processor" line instead.
        if (fallback.empty() && (line.rfind("Hardware", 0) == 0 || line.rfind("Processor", 0) == 0)) {
            fallback = ValueAfterColon(line);
        }
    }
    return fallback;
}

uint64_t GetPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t GetProcessMemoryUsage() {
    std::ifstream statm("/proc/self/statm");
    uint64_t totalPages = 0;
    uint64_t residentPages = 0;
    if (!(statm >> totalPages >> residentPages)) {
        return 0;
    }
    return residentPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string GetComputerName() {
    char name[hostNameBufferSize] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) {
        name[0] = '\0';
    }
    const std::string hostName(name);
    // A name of one character says nothing about the machine.
    return hostName.size() <= 1 ? platformName : hostName;
}

std::string GetPlatformName() {
    return platformName;
}

std::string GetFallbackDeviceId() {
    return {};
}

bool IsFullScreenOptimizationDisabled(const std::wstring& /*gamePath*/) {
    return false;
}

bool IsScreenSaverRunning() {
    return false;
}

bool GetDeviceModelAndManufacturer(std::string& /*model*/, std::string& /*manufacturer*/) {
    return false;
}

}  // namespace Util
