#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Facts about the machine, for the usage statistics, the render-loop choice and the light API.

int32_t GetProcessorCount();
// The processor's model name from /proc/cpuinfo; empty when it names none.
std::string GetCpuName();
// Installed memory in bytes; 0 when the system does not say.
uint64_t GetPhysicalMemory();
// The process's resident memory in bytes; 0 when it cannot be read.
uint64_t GetProcessMemoryUsage();
// The host name (at most 72 characters); the platform name when it is empty or one character.
std::string GetComputerName();
// "Linux".
std::string GetPlatformName();

// Queries that other platforms answer and this one answers with a constant.
// Empty: the usage statistics then derive the device id from the hardware address alone.
std::string GetFallbackDeviceId();
// Full-screen optimisation does not exist here: setting it has no effect, and it is never on.
template <typename TrackedGame>
void SetFullScreenOptimizationDisabled(const TrackedGame& /*game*/) {}
bool IsFullScreenOptimizationDisabled(const std::wstring& gamePath);
// False: the screen-saver handling never starts.
bool IsScreenSaverRunning();
// False; both texts keep the caller's defaults.
bool GetDeviceModelAndManufacturer(std::string& model, std::string& manufacturer);

}  // namespace Util
