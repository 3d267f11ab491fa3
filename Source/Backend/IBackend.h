#pragma once

#include "Source/Backend/UpdateInfo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Backend {

// A service that the online clients run their requests through. Handlers run on backend
// threads, never on the GUI thread, and must not call Stop.
class IBackend {
public:
    using Tags = std::vector<std::pair<std::string, std::string>>;
    using DoneHandler = std::function<void(bool success)>;
    using ProgressHandler = std::function<void(uint32_t percent)>;
    using UpdatesCompletion = std::function<void(bool ok, bool betaUser, const std::vector<UpdateInfo>& updates)>;
    using NotesCompletion = std::function<void(bool ok, const std::string& notes)>;

    virtual ~IBackend() = default;

    // 0 S3 storage, 1 cloud services, -1 none.
    virtual int GetBackendType() = 0;
    // When it returns, no response handling runs and no further request starts.
    virtual void Stop() = 0;
    // No backend uses credentials handed in this way; kept for the interface's callers.
    virtual void SetCredentials(const void* credentials) = 0;
    virtual void UploadFile(const std::string& localPath, const Tags& tags, const std::string& key,
                            DoneHandler done) = 0;
    // done(true) only when the transfer succeeded and the file matches the size and MD5 given
    // (each only when given).
    virtual void DownloadFile(const std::string& url, bool releaseChannel, const std::string& destinationPath,
                              const std::string& md5, uint32_t size, DoneHandler done, ProgressHandler progress) = 0;
    // False: no request was started and the completion will not be called. Without finishWithin
    // each request of the check takes its service's own time (to connect: the update lookup 20 s, a
    // beta query before it 10 s; in all 300 s each); with it, they end together within that time,
    // however long the services would take to answer.
    virtual bool GetUpdates(const std::string& appVersion, bool releaseChannel, const std::string& supportCode,
                            std::optional<std::chrono::seconds> finishWithin, UpdatesCompletion completion) = 0;
    virtual bool GetReleaseNotes(const std::string& appVersion, bool releaseChannel, const std::string& supportCode,
                                 NotesCompletion completion) = 0;
};

}  // namespace Backend
