#pragma once

#include "Source/Platform/CrashReport.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace Util {

// The crash reports on disk:
//   <root>/new/      raw reports, written by the signal handler of a crashed run
//   <root>/pending/  readable reports "<uuid>.crash", waiting for upload; their modification time
//                    is the time of the crash
class CrashReportDatabase {
public:
    enum Status { kOk = 0, kFileSystemError = 1, kNotFound = 2 };

    struct Report {
        std::string uuid;
        std::string filePath;
        std::time_t creationTime = 0;
    };

    // A crash of an earlier run, made readable.
    struct RecoveredCrash {
        CrashReport report;
        std::vector<std::string> symbolLines;
        uint64_t signatureHash = 0;
        std::string filePath;
    };

    using SignatureHash = std::function<uint64_t(const std::string&)>;

    // Opens the database at root, creating its folders; false when they cannot be made.
    bool Open(const std::string& root);
    const std::string& RawReportFolder() const { return mNewFolder; }

    // Turns every raw report into a pending report (hashing its signature text) and removes the
    // raw file. Unreadable raw files are removed as well.
    std::vector<RecoveredCrash> RecoverNewCrashes(const SignatureHash& hash);

    Status GetPendingReports(std::vector<Report>& reports) const;
    // Keeps the `count` newest pending reports (by the time of their crash), private to the user, and
    // removes the others: reports waiting for the terms or for an upload do not pile up.
    void KeepNewest(std::size_t count);
    Status DeleteReport(const std::string& uuid);

private:
    std::string mNewFolder;
    std::string mPendingFolder;
};

}  // namespace Util
