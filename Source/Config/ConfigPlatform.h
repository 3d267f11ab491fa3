#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The few platform services the configuration needs, over the platform layer: the data folder,
// the program's version, version texts, the privilege question and the application log.
// Log adds an observer that sees the configuration's own messages (the developer tool and tests).
namespace Corvane::Config::Platform {

struct Version {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    uint32_t build = 0;
};

// Splits a dotted text of up to four parts; a part that is no number counts as 0.
Version ParseVersion(const std::string& text);
// 4, 3, 2 or 1 when `first` is newer in major, minor, patch or build; 0 when equal; -1 when older.
int CompareVersions(const std::string& first, const std::string& second);

// The application data folder, without a closing slash.
std::string AppDataFolder();
// Creates the folder (and its parents) readable by the owner only (0700); an existing folder of
// the owner's is narrowed to 0700.
bool CreateFolder(const std::string& path);
// The running program's version text, UTF-8.
std::string ProgramVersion();
bool HasElevatedPrivileges();

// One message to the application log (printf conventions, 2048-byte buffer).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message the user must be able to find with the application log off too: to the log when it
// is on, else to standard error.
void Notice(const std::string& message);

// Sees every formatted message the configuration logs (whether or not the log is on); empty to stop.
using LogObserver = std::function<void(const std::string& message)>;
void SetLogObserver(LogObserver observer);

}  // namespace Corvane::Config::Platform
