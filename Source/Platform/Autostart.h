#pragma once

#include <string>

namespace Util {

// Start at login through an XDG autostart entry ($XDG_CONFIG_HOME/autostart/corvane.desktop, or
// ~/.config/autostart/...) that starts the running executable with "-silent". The application
// name is not used here. Only the file is written or removed; the change takes effect at the
// next login.

// True on success; on failure `error` says why ("Unable to open <path>", "Unable to retrieve
// current process path: <reason>", "Unable to unregister app for startup: <reason>").
bool RegisterForStartup(const std::wstring& appName, std::string& error, bool enable);
// Whether the autostart entry exists and is readable.
bool IsRegisteredForStartup(const std::wstring& appName);

// The autostart file's path.
std::string GetAutostartEntryPath();
// The entry that starts `executablePath` with "-silent"; the path is quoted for the Exec key by
// the Desktop Entry rules (double quotes, backslash escapes, "%%"), so any path runs unchanged.
std::string MakeAutostartEntry(const std::string& executablePath);

}  // namespace Util
