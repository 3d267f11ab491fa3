#pragma once

#include <map>
#include <optional>
#include <string>

namespace Util {

// Other applications as the program lists and shows them (tracked games, the audio service's
// application list). An application is known by its desktop entry (a ".desktop" file) or by its
// executable. Paths may be file URLs, as the file dialogs give them.

// The [Desktop Entry] keys of an application's desktop entry, values unescaped.
using AppInfo = std::map<std::string, std::string>;

// The application's own path: applications here are single files, so the path comes back as it is,
// without the file-URL prefix a file dialog gives it (the running programs' paths have none).
std::wstring GetAppBundlePath(const std::wstring& path);
// The desktop entry at the path; none for an empty path, a missing file or another kind of file.
std::optional<AppInfo> GetAppInfoDictionary(const std::string& path);
// The entry's Name, or the file name for an executable.
std::wstring GetAppDisplayName(const std::wstring& path);
// The icon file of the entry's Icon (an absolute path, or a name found in the icon folders), the
// default executable icon when the entry names none that exists, empty for an empty path.
std::string GetAppIconPath(const std::wstring& path);
// Whether the application's program is a shell script (a link to a game rather than the game):
// the program's file name ends in ".sh" (its first ".sh" is at its end).
bool IsSteamLink(const std::string& path);

// The icon shown for an application without one of its own: the icon themes' generic executable
// icon; empty when no installed theme has one (the caller then shows one of its own).
std::string GetDefaultAppIconPath();

}  // namespace Util
