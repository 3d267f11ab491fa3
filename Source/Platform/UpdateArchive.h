#pragma once

#include <cstdint>
#include <string>

namespace Util {

// What one update archive may unpack to: by default a program's files, not a filled disk.
struct UpdateArchiveLimits {
    std::uint64_t maxBytes = 1024ull * 1024 * 1024;
    long long maxEntries = 20000;
};

// Unpacks a downloaded update archive into a fresh folder that only the user can enter. An entry
// with an absolute name, a ".." component or a symbolic link (or a name given twice) rejects the
// whole archive, and so does one beyond its limits; nothing of it stays
// on disk then.
class UpdateArchive {
public:
    using Limits = UpdateArchiveLimits;

    // Makes a new private folder inside `parentFolder` and unpacks the archive there. On success
    // `folder` names it (no closing slash); on failure `error` says why and no folder is left.
    static bool Unpack(const std::string& archivePath, const std::string& parentFolder, std::string& folder,
                       std::string& error, Limits limits = Limits());

private:
    static bool IsSafeEntryName(const std::string& name);
};

}  // namespace Util
