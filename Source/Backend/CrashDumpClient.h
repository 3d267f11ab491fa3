#pragma once

#include "Source/Backend/IBackend.h"
#include "Source/Backend/ICrashDumpClient.h"

#include <memory>

namespace Backend {

// Packs a crash dump into a zip archive in the private temporary folder and hands it to the S3
// backend under "<version>/<platform>/<folder>/<name>/<archive name>".
class CrashDumpClient : public ICrashDumpClient {
public:
    static constexpr int64_t kMaxDumpSize = 64 * 1024 * 1024;

    void SetBackend(std::shared_ptr<IBackend> backend) { mBackend = std::move(backend); }
    void Stop();

    void UploadCrashDump(const std::string& dumpPath, const std::string& name, const std::string& folder, bool zip,
                         std::function<void(bool)> done) override;

    // Only a regular file inside the crash-report folder, below the size cap, is ever sent: the
    // path comes from a file on disk and must not be able to name any other file.
    static bool IsUploadableDump(const std::string& dumpPath, const std::string& crashFolder);
    static std::string CrashReportFolder();

private:
    std::shared_ptr<IBackend> mBackend;
};

}  // namespace Backend
