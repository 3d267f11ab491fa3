#pragma once

#include "Source/Backend/CloudSettings.h"
#include "Source/Backend/IBackend.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

namespace support {
class HttpRequest;
class HttpRequestError;
class IHttpResponse;
}  // namespace support

namespace Backend {

// The maker's cloud services: update checks, release notes, verified package downloads and the
// beta-access query. Every request is an HTTPS GET through the SDK's HTTP layer; answers are
// handled on its response thread, where the caller's handlers run.
class KestromBackend : public IBackend, public std::enable_shared_from_this<KestromBackend> {
public:
    explicit KestromBackend(CloudSettings settings = CloudSettings::Defaults());
    ~KestromBackend() override;

    // The factory calls it right after construction.
    void SetRunning() { mRunning = true; }

    int GetBackendType() override { return 1; }
    void Stop() override;
    void SetCredentials(const void*) override {}
    void UploadFile(const std::string&, const Tags&, const std::string&, DoneHandler) override {}
    void DownloadFile(const std::string& url, bool releaseChannel, const std::string& destinationPath,
                      const std::string& md5, uint32_t size, DoneHandler done, ProgressHandler progress) override;
    bool GetUpdates(const std::string& appVersion, bool releaseChannel, const std::string& supportCode,
                    std::optional<std::chrono::seconds> finishWithin, UpdatesCompletion completion) override;
    bool GetReleaseNotes(const std::string& appVersion, bool releaseChannel, const std::string& supportCode,
                         NotesCompletion completion) override;

    // A check bounded as a whole ends within finishWithin; an unbounded one keeps the update
    // service's own times.
    void GetUpdates(const std::string& appVersion, bool releaseChannel, bool beta,
                    std::optional<std::chrono::seconds> finishWithin, UpdatesCompletion completion);
    void GetReleaseNotes(const std::string& appVersion, bool releaseChannel, bool beta, NotesCompletion completion);
    // True through the future when the service answered (the answer is then in IsBetaUser),
    // false when the query failed (or did not end within finishWithin, when given). A query that is
    // dropped unanswered breaks the promise.
    std::shared_future<bool> FetchBetaStatus(const std::string& supportCode,
                                             std::optional<std::chrono::seconds> finishWithin);
    void OnDownloadProgress(int64_t toDownload, int64_t downloaded, int64_t toUpload, int64_t uploaded);

    bool IsBetaUser() const { return mBetaUser; }

    // The URL of an update check (or, with notes, of a release-notes request).
    std::string MakeUpdateUrl(const std::string& appVersion, bool releaseChannel, bool beta, bool notes) const;
    std::string MakeBetaUrl(const std::string& supportCode) const;

private:
    std::shared_ptr<support::HttpRequest> MakeRequest(const std::string& url, bool releaseChannel);
    std::shared_ptr<support::HttpRequest> MakeRequest(const std::string& url, const std::vector<std::string>& roots,
                                                      const std::string& commonName);
    // Starts a task that asks for the beta status and then calls followUp with whether the
    // service answered. False while an earlier task still waits for its answer.
    bool StartBetaTask(const std::string& supportCode, std::optional<std::chrono::seconds> finishWithin,
                       std::function<void(KestromBackend&, bool answered)> followUp);
    template <typename Handler>
    void Send(const std::shared_ptr<support::HttpRequest>& request, std::atomic<bool>& busy, Handler handler);
    void OnUpdatesAnswer(const support::HttpRequestError& error, const support::IHttpResponse& response,
                         const UpdatesCompletion& completion);
    void OnNotesAnswer(const support::HttpRequestError& error, const support::IHttpResponse& response, uint32_t build,
                       const NotesCompletion& completion);
    void OnBetaAnswer(const support::HttpRequestError& error, const support::IHttpResponse& response,
                      std::promise<bool>& promise);
    void OnDownloadAnswer(const support::HttpRequestError& error, const support::IHttpResponse& response,
                          const std::string& path, const std::string& md5, uint32_t size, const DoneHandler& done);

    static void Take(std::atomic<bool>& flag);

    const CloudSettings mSettings;
    std::mutex mRequestMutex;
    std::shared_ptr<support::HttpRequest> mCurrentRequest;
    std::mutex mProgressMutex;
    ProgressHandler mProgress;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mResponseBusy{false};
    std::atomic<bool> mDownloadBusy{false};
    std::atomic<bool> mBetaUser{false};
    std::atomic<bool> mBetaQueried{false};
    std::mutex mBetaTaskMutex;
    std::shared_future<void> mBetaTask;
};

}  // namespace Backend
