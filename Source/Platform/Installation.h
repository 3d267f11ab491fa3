#pragma once

#include <string>
#include <vector>

namespace Util {

// The program as an installed application: its version, thread names, updates and restarts.

// The program's version text: the build's version with every run of lower-case letters
// replaced by one "." (2.5.0b7 gives 2.5.0.7).
std::wstring GetAppVersion();
// The rule above, for any version text.
std::wstring MakeAppVersionText(const std::string& versionText);

// Names the calling thread; the handle is not used. The system keeps at most 15 bytes, so
// longer names are cut there.
void SetThreadName(void* threadHandle, const char* name);

// Opens a downloaded update. A ".zip" is unpacked into a fresh private folder inside the
// temporary folder (an archive with unsafe entries is refused and logged), the program inside it,
// <folder>/<appName>/<appName>, gets execute permission and is started. Any other file is handed
// to the desktop's opener.
// An installation that this user cannot write (a system-wide install) is left alone: the update
// is refused with a log line that points at the system's package manager.
void InstallUpdate(const std::string& downloadedPath, const std::string& appName);
// Whether this user can write the folder of the installed program; the log line when not.
bool CanUpdateInstallation(const std::string& installFolder, std::string& refusal);

// The arguments this process was started with, the program path first, each whole (as the
// system keeps them, whatever the Qt application object was given).
std::vector<std::string> GetProcessArguments();

// Restarts the program: starts a detached relaunch that waits (checking once a second) until no
// process of this user carries the executable's name, then starts the executable with the
// arguments. The path and every argument are passed as separate values, never as command text;
// the relaunch's output goes to the private temporary folder. The caller quits right after.
void RestartApp(const std::string& executablePath, const std::vector<std::string>& arguments);

// Whether a window's content is hidden from capture: X11 windows never are.
template <typename ProcessRecord>
bool IsWindowSharingDisabled(const ProcessRecord& /*process*/) {
    return false;
}

// The program never runs with elevated privileges here.
bool AppHasElevatedPrivileges();

}  // namespace Util
