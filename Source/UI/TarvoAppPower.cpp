#include "Source/UI/TarvoApp.h"

#include "Source/Platform/Log.h"

#include <QTimer>

namespace Corvane {

void TarvoApp::OnSuspend() {
    mSyncStoppedBeforePause = mSyncStopped;
    SetStreaming(false, SyncReason::SessionSuspended);
    if (mUpdateTimer != nullptr) {
        mUpdateTimer->stop();
    }
}

void TarvoApp::OnResume() {
    // The pump also delivers the start-up update check's result: it restarts even before the main
    // initialisation has run.
    if (mUpdateTimer != nullptr) {
        mUpdateTimer->start(33);
    }
    if (mInitialized && !mSyncStoppedBeforePause) {
        SetStreaming(true, SyncReason::SessionResumed);
    }
}

void TarvoApp::OnPowerOff() {
    OnQuit();
}

void TarvoApp::OnSessionLock() {}

void TarvoApp::OnSessionUnlock() {}

void TarvoApp::OnApplicationStateChange(Qt::ApplicationState) {
    // Not built yet.
}

void TarvoApp::OnCheckScreenSaver() {
    // Not built yet.
}

}  // namespace Corvane
