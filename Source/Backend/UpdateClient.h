#pragma once

#include "Source/Backend/IBackend.h"
#include "Source/Backend/IUpdateClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Backend {

// Asks the update backend what exists for this version, offers the entry with the smallest
// version, downloads it into the private temporary folder (checked by the backend against its
// size and MD5) and fetches the localised release notes.
class UpdateClient : public IUpdateClient {
public:
    void SetBackend(std::shared_ptr<IBackend> backend) { mBackend = std::move(backend); }
    void Stop();

    bool CheckForUpdate(CheckHandler handler, const std::string& supportCode,
                        std::optional<std::chrono::seconds> finishWithin) override;
    void DownloadUpdate(DoneHandler onDone, ProgressHandler onProgress) override;
    uint32_t GetDownloadProgress() override { return mDownloadProgress; }
    bool IsBetaUser() override { return mBetaUser; }
    bool FetchReleaseNotes(NotesHandler handler, const std::string& supportCode, const std::string& language) override;
    bool IsReleaseChannel() override;

    // Whether a version name may become part of a file name: letters, digits, ".", "_" and "-",
    // and no "..".
    static bool IsSafeVersionName(const std::string& versionName);
    // Why a package may not be downloaded (empty when it may): it is run once unpacked, so it
    // must come over HTTPS with both its MD5 and its size, and the size must fit a program.
    static std::string PackageRefusal(const UpdateInfo& package);

private:
    static std::string AppVersion();
    // The entry with the smallest version (the first of equals); false for an empty list.
    bool ChooseOffered(UpdateInfo& chosen);

    std::shared_ptr<IBackend> mBackend;
    std::mutex mUpdatesMutex;
    std::vector<UpdateInfo> mUpdates;
    std::atomic<uint32_t> mDownloadProgress{0};
    std::atomic<bool> mBetaUser{false};
};

}  // namespace Backend
