#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Where the program keeps and finds its files. None of these creates a folder, except the private
// temporary folder, which must exist with its access rights before anything is written into it.

// The per-user data folder: $XDG_DATA_HOME/Corvane, or ~/.local/share/Corvane when XDG_DATA_HOME
// is unset or not absolute (or the folder set with SetAppDataFolderOverride). No closing slash.
std::string GetAppDataFolder();
// Replaces the data folder for the rest of the process (tests, portable runs); empty restores
// the default.
void SetAppDataFolderOverride(const std::string& folder);

// The program's read-only resources: <prefix>/share/Corvane beside the executable's bin folder.
std::string GetResourceFolder();
// $HOME, or the home folder of the user's account entry.
std::string GetHomeFolder();
// The user's private temporary folder with a closing slash: $XDG_RUNTIME_DIR/Corvane/, or
// <data folder>/tmp/ without a runtime folder. Created with mode 0700 when missing; empty when
// it cannot be made private (another owner, a link in its place).
std::string GetTempFolder();
// The folder of the running executable, no closing slash.
std::string GetExecutableFolder();
// A helper executable of the program: beside the program (the build folder), else in the installed
// layout's <prefix>/libexec/corvane beside <prefix>/bin. The path beside the program when neither
// exists.
std::string FindHelperExecutable(const std::string& executableFolder, const std::string& name);
// The longest path length accepted when a path is read back from one of the program's files.
uint32_t GetMaxPathLength();

// Makes `folder` private to the user: creates it (and its parents) when missing, refuses a
// symbolic link or a folder of another owner, and sets mode 0700. False when that fails.
bool MakePrivateFolder(const std::string& folder);

}  // namespace Util
