#include "Source/UI/TarvoApp.h"


namespace Corvane {

// Bridge and area forms.

void TarvoApp::OnRefreshFormQirData() {
    // Not built yet.
}

void TarvoApp::RefreshBridgeList() {
    // Not built yet.
}

void TarvoApp::SetSearching(bool searching) {
    // Not built yet.
    if (mSearching == searching) {
        return;
    }
    mSearching = searching;
    emit SearchingChanged();
}

// Update check and download results.

void TarvoApp::OnCheckForUpdateCompleted(bool updateAvailable, const std::string& /*version*/, bool /*mandatory*/) {
    if (mQuitting) {
        return;
    }
    if (mCheckingForUpdate) {
        mCheckingForUpdate = false;
        emit CheckingForUpdateChanged();
    }
    mAppUpdateAvailable = updateAvailable;
    if (!mInitialized) {
        OnInitMainApp(mInitStartTime);
    }
}

void TarvoApp::OnUpdateDownloaded(bool, const std::string&) {
    // Not built yet.
}

void TarvoApp::OnUpdateDownloadProgress(uint32_t) {
    // Not built yet.
}

void TarvoApp::NotifyUpdateAvailable(const std::string&) {
    // Not built yet.
}

}  // namespace Corvane
