#pragma once

#include <string>

namespace Util {

// Unpacks a downloaded update archive into a fresh folder that only the user can enter. An entry
// with an absolute name, a ".." component or a symbolic link (or a name given twice) rejects the
// whole archive; nothing of it stays on disk then.
class UpdateArchive {
public:
    // Makes a new private folder inside `parentFolder` and unpacks the archive there. On success
    // `folder` names it (no closing slash); on failure `error` says why and no folder is left.
    static bool Unpack(const std::string& archivePath, const std::string& parentFolder, std::string& folder,
                       std::string& error);

private:
    static bool IsSafeEntryName(const std::string& name);
};

}  // namespace Util
