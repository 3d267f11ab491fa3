#include "Source/UI/TarvoApp.h"

#include "Source/Light/IQirAPI.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Log.h"

#include <QAction>

namespace Corvane {

void TarvoApp::OnLightFeedback(const qirstream::FeedbackMessage&) {
    // The area list and the connection state are read on the tick that delivered the message.
    AdvanceConnection();
}

void TarvoApp::AdvanceConnection() {
    const auto api = mCoreAccess->GetQirAPI();
    if (!api) {
        return;
    }
    const int32_t areaCount = api->GetAreaCount();
    SetConnected(areaCount > 0);
    if (!mConnected) {
        return;
    }
    if (api->GetSelectedAreaIndex() < 0) {
        if (!mAreaSelectionRequested) {
            mAreaSelectionRequested = true;
            Util::Log("Selecting entertainment area 0 of %d\n", areaCount);
            api->SelectArea(0, true);
        }
        return;
    }
    if (mStartSyncPending) {
        mStartSyncPending = false;
        SetStreaming(true, SyncReason::Automatic);
    }
}

void TarvoApp::SetConnected(bool connected) {
    if (connected == mConnected) {
        return;
    }
    mConnected = connected;
    emit ConnectedChanged();
    if (mStartSyncAction != nullptr) {
        mStartSyncAction->setEnabled(connected && mSyncStopped);
        mStopSyncAction->setEnabled(connected && !mSyncStopped);
    }
}

void TarvoApp::OnConnectionFeedback(const qirstream::FeedbackMessage&) {
    // Not built yet.
}

void TarvoApp::OnConnectFinished() {
    // Not built yet.
}

void TarvoApp::UpdateSelectedBridge() {
    // Not built yet.
}

void TarvoApp::OnReconnectEnded() {
    // Not built yet.
}

void TarvoApp::SetSelectedBridge(QObject*) {
    // Not built yet.
}

void TarvoApp::SetBridgesFound(int count) {
    // Not built yet.
    if (mBridgesFound == count) {
        return;
    }
    mBridgesFound = count;
    emit BridgesFoundChanged();
}

void TarvoApp::SetConnectToNewBridge(bool connectToNew) {
    // Not built yet.
    if (mConnectToNewBridge == connectToNew) {
        return;
    }
    mConnectToNewBridge = connectToNew;
    emit ConnectToNewBridgeChanged(connectToNew);
}

void TarvoApp::SetConnectingManually(bool manually) {
    // Not built yet.
    if (mConnectingManually == manually) {
        return;
    }
    mConnectingManually = manually;
    emit ConnectingManuallyChanged();
}

QString TarvoApp::GetWhatsNewText() const {
    return QString::fromStdString(mWhatsNewText);
}

void TarvoApp::deleteAllBridges(bool) {
    // Not built yet.
}

}  // namespace Corvane
