#pragma once

#include <cstdint>
#include <string>

namespace Util {

// Small file helpers shared by several parts of the program. They report failure only through
// their results and never log.

// True when the folder exists afterwards; missing parent folders are created too.
bool CreateFolder(const std::string& path);
// Copies `source` to `destination`. With `failIfExists` false an existing destination is removed
// first; with true it is left untouched and the result is false.
bool CopyFile(const std::string& source, const std::string& destination, bool failIfExists);
// The size in bytes; 0 when the file cannot be opened.
int64_t GetFileSize(const std::string& path);
// The last path component without its last extension: /a/b/dump.tar.gz gives dump.tar.
std::string GetFileNameWithoutExtension(const std::string& path);
// Adds the source file to the zip archive under its file name, creating the archive when it does
// not exist. A missing source makes no archive.
void ZipFile(const std::string& sourcePath, const std::string& archivePath);
// file:///dir/x (anywhere in the text) becomes /dir/x; other texts come back unchanged.
std::string RemoveFileUrlPrefix(const std::string& path);
// Opens the file manager on the folder that holds the file.
void ShowInFinder(const std::wstring& path);

}  // namespace Util
