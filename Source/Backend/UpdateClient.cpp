#include "Source/Backend/UpdateClient.h"

#include "Source/Backend/ReleaseNotesMarkup.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/Versions.h"

#include <unistd.h>

#include <cctype>

namespace Backend {

namespace {

constexpr const char* kAppName = "Corvane";
constexpr const char* kTestUpdateMarker = "TestUpdate.pin";

}  // namespace

void UpdateClient::Stop() {
    if (mBackend)
        mBackend->Stop();
}

std::string UpdateClient::AppVersion() {
    return Util::ToUtf8(Util::GetAppVersion());
}

bool UpdateClient::IsReleaseChannel() {
    const std::string home = Util::GetHomeFolder();
    Util::Log("Home dir is %s\n", home.c_str());
    if (home.empty())
        return true;
    const std::string marker = home + "/" + kTestUpdateMarker;
    return ::access(marker.c_str(), R_OK) != 0;
}

bool UpdateClient::ChooseOffered(UpdateInfo& chosen) {
    std::lock_guard<std::mutex> lock(mUpdatesMutex);
    const UpdateInfo* best = nullptr;
    for (const UpdateInfo& info : mUpdates) {
        if (best == nullptr || info.version < best->version)
            best = &info;
    }
    if (best == nullptr)
        return false;
    chosen = *best;
    return true;
}

bool UpdateClient::CheckForUpdate(CheckHandler handler, const std::string& supportCode,
                                  std::optional<std::chrono::seconds> finishWithin) {
    {
        std::lock_guard<std::mutex> lock(mUpdatesMutex);
        mUpdates.clear();
    }
    const bool releaseChannel = IsReleaseChannel();
    Util::Log("Checking for update on %d\n", 2 - (releaseChannel ? 1 : 0));
    return mBackend->GetUpdates(
        AppVersion(), releaseChannel, supportCode, finishWithin,
        [this, handler](bool ok, bool betaUser, const std::vector<UpdateInfo>& updates) {
            if (!ok) {
                handler(false, std::string(), false, false);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mUpdatesMutex);
                mUpdates = updates;
            }
            mBetaUser = betaUser;
            UpdateInfo chosen;
            if (!ChooseOffered(chosen)) {
                handler(false, std::string(), false, true);
                return;
            }
            const ReleaseNotesMarkup markup = ReleaseNotesMarkup::Parse(chosen.releaseNotes);
            if (!markup.minimumSystemVersion.empty() && !Util::IsOSVersionAtLeast(markup.minimumSystemVersion)) {
                handler(false, std::string(), markup.mandatory, true);
                return;
            }
            handler(true, chosen.versionName, markup.mandatory, true);
        });
}

bool UpdateClient::IsSafeVersionName(const std::string& versionName) {
    if (versionName.empty() || versionName.find("..") != std::string::npos)
        return false;
    for (unsigned char c : versionName) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

std::string UpdateClient::PackageRefusal(const UpdateInfo& package) {
    if (package.binaryUrl.compare(0, 8, "https://") != 0)
        return "the package URL is not https";
    if (package.md5.size() != 32)
        return "the package has no MD5 checksum";
    if (package.fileSize == 0)
        return "the package has no size";
    if (package.fileSize > kMaxPackageSize)
        return "the package is larger than " + std::to_string(kMaxPackageSize) + " bytes";
    return {};
}

void UpdateClient::DownloadUpdate(DoneHandler onDone, ProgressHandler onProgress) {
    mDownloadProgress = 0;
    UpdateInfo chosen;
    if (!ChooseOffered(chosen)) {
        onDone(false, std::string());
        return;
    }
    // The version name comes from the service: it may name the file only when it cannot leave
    // the folder, and the folder is the user's private temporary folder, not a shared one.
    const std::string folder = Util::GetTempFolder();
    if (folder.empty() || !IsSafeVersionName(chosen.versionName)) {
        Util::Log("Update download refused: unsafe version name or no private folder\n");
        onDone(false, std::string());
        return;
    }
    const std::string refusal = PackageRefusal(chosen);
    if (!refusal.empty()) {
        Util::Log("Update download refused: %s\n", refusal.c_str());
        onDone(false, std::string());
        return;
    }
    const std::string path = folder + kAppName + "_" + chosen.versionName + ".zip";
    mBackend->DownloadFile(
        chosen.binaryUrl, IsReleaseChannel(), path, chosen.md5, chosen.fileSize,
        [onDone, path](bool success) { onDone(success, path); },
        [this, onProgress](uint32_t percent) {
            mDownloadProgress = percent;
            if (onProgress)
                onProgress(percent);
        });
}

bool UpdateClient::FetchReleaseNotes(NotesHandler handler, const std::string& supportCode,
                                     const std::string& language) {
    return mBackend->GetReleaseNotes(AppVersion(), IsReleaseChannel(), supportCode,
                                     [handler, language](bool, const std::string& notes) {
                                         const ReleaseNotesMarkup markup = ReleaseNotesMarkup::Parse(notes);
                                         handler(ReleaseNotesMarkup::NotesFor(markup.notesJson, language));
                                     });
}

}  // namespace Backend
