#include "Source/UI/App/TarvoApp.h"

#include "Source/Audio/TimeHelpers.h"
#include "Source/Backend/IUpdateClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/IUserMessageHost.h"
#include "Source/UI/SceneCardController.h"
#include "qirstream/facade/QirStream.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace Corvane {

namespace {

QString TrForms(const char* text) {
    return QCoreApplication::translate("Corvane::TarvoApp", text);
}

constexpr int kUpdateNotificationMs = 30000;

// One download at a time reports progress: true from the moment a progress task was posted until
// it has run, so at most one waits in the executor's list.
std::atomic<bool> gDownloadProgressPending{false};

// Empty when the area belongs to nobody or to this program, else the other program's name.
QString AreaOwnerText(const Qir::EntertainmentArea& area, const std::shared_ptr<qirstream::Bridge>& activeBridge) {
    if (area.Owner.empty() || (activeBridge && area.Owner == activeBridge->GetAppId())) {
        return QString();
    }
    return QString::fromStdString(area.OwnerDisplayName);
}

// The objects of a published list go after QML has let go of the old list.
void DeleteListObjects(QList<QObject*>& list) {
    for (QObject* object : list) {
        object->deleteLater();
    }
    list.clear();
}

}  // namespace

// Bridge and area forms.

void TarvoApp::OnRefreshFormQirData() {
    const auto api = LightApi();
    int32_t selectedIndex = -1;
    std::vector<Qir::EntertainmentArea> areas;
    std::shared_ptr<qirstream::Bridge> activeBridge;
    if (api) {
        api->GetAreas(selectedIndex, areas);
        if (const auto stream = api->GetStream()) {
            activeBridge = stream->GetActiveBridge();
        }
    }
    const bool vornV2 = activeBridge && activeBridge->IsVornV2();

    QList<QObject*> list;
    for (size_t index = 0; index < areas.size(); ++index) {
        const Qir::EntertainmentArea& area = areas[index];
        list.append(new AreaDataObject(static_cast<int>(index), area.Id, QString::fromStdString(area.Name),
                                       area.OnState, area.LightCount, static_cast<float>(area.BrightnessState),
                                       area.Brightness.load(), AreaOwnerText(area, activeBridge),
                                       !area.LinkedZoneId.empty() && vornV2, api->HasDynamicLights(area.Id)));
    }
    if (mEngine != nullptr) {
        mEngine->rootContext()->setContextProperty("modelEntertainmentArea", QVariant::fromValue(list));
    }
    DeleteListObjects(mAreaList);
    mAreaList = list;
    PruneSceneSequences();

    const auto selectedGroup = activeBridge ? activeBridge->FindSelectedGroup() : nullptr;
    if (!selectedGroup || selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= areas.size()) {
        ResetSelectedArea(selectedIndex);
    } else {
        const Qir::EntertainmentArea& area = areas[static_cast<size_t>(selectedIndex)];
        ShowSelectedArea(area, selectedIndex, selectedGroup->GetId(), AreaOwnerText(area, activeBridge));
    }
    RefreshBridgeList();
}

void TarvoApp::ResetSelectedArea(int32_t selectedIndex) {
    const int before = mSelectedArea.GetIndex();
    mSelectedArea.SetIndex(-1);
    mSelectedArea.SetName(QString());
    mSelectedArea.SetGroupBrightness(0.0f, true);
    mSelectedArea.SetStreamingBrightness(0.0f);
    mSelectedArea.SetEnabled(false, false);
    mSelectedArea.SetLights(0);
    mSelectedArea.SetOwner(QString());
    mSelectedArea.SetGroupId(std::string());
    mSelectedArea.SetLinkedToZone(false);
    mSelectedArea.SetDynamicEnabled(false);
    if (before != selectedIndex) {
        emit SelectedAreaChanged();
    }
}

void TarvoApp::ShowSelectedArea(const Qir::EntertainmentArea& area, int32_t index, const std::string& selectedGroupId,
                                const QString& ownerText) {
    const auto api = LightApi();
    const bool groupChanged = selectedGroupId != mSelectedArea.GetGroupId();
    const bool wasLinked = mSelectedArea.GetLinkedToZone();
    mSelectedArea.SetIndex(index);
    mSelectedArea.SetGroupId(area.Id);
    mSelectedArea.SetName(QString::fromStdString(area.Name));
    mSelectedArea.SetStreamingBrightness(area.Brightness.load());
    mSelectedArea.SetEnabled(area.OnState, false);
    mSelectedArea.SetDynamicEnabled(api && api->HasDynamicLights(area.Id));
    // A value being pushed to the lights is not overwritten by the bridge's older one.
    if (!mKeepShownBrightness) {
        mSelectedArea.SetGroupBrightness(static_cast<float>(area.BrightnessState), false);
    }
    mSelectedArea.SetLights(area.LightCount);
    mSelectedArea.SetOwner(ownerText);
    mSelectedArea.SetLinkedToZone(!area.LinkedZoneId.empty());
    if (wasLinked && area.LinkedZoneId.empty() && mSceneCardController != nullptr) {
        mSceneCardController->UpdateSceneModels();
    }
    if (groupChanged) {
        emit SelectedAreaChanged();
    }
    if (mSceneCardController != nullptr && !mSceneCardController->AreListsBuilt() && mConnected) {
        mSceneCardController->CreateInitialCardList(mSelectedArea);
    }
    UpdateIdleColors();
    mKeepShownBrightness = false;
}

void TarvoApp::RefreshBridgeList() {
    const auto api = LightApi();
    const auto stream = api ? api->GetStream() : nullptr;
    QList<QObject*> list;
    if (const auto known = stream ? stream->GetKnownBridges() : nullptr) {
        for (const auto& bridge : *known) {
            if (bridge) {
                list.append(new BridgeDataObject(QString::fromStdString(bridge->GetId()),
                                                 QString::fromStdString(bridge->GetName()), false, bridge->IsBusy()));
            }
        }
    }
    if (mEngine != nullptr) {
        mEngine->rootContext()->setContextProperty("modelBridge", QVariant::fromValue(list));
    }
    DeleteListObjects(mBridgeList);
    mBridgeList = list;

    const auto active = stream ? stream->GetActiveBridge() : nullptr;
    const QString activeId = active ? QString::fromStdString(active->GetId()) : QString();
    for (qsizetype index = 0; index < mBridgeList.size(); ++index) {
        auto* bridge = qobject_cast<BridgeDataObject*>(mBridgeList[index]);
        if (bridge == nullptr) {
            continue;
        }
        if (active && bridge->GetId() == activeId) {
            mBridgeList.move(index, 0);
            bridge->SetCurrent(true);
            UpdateSelectedBridge(*bridge);
        } else {
            bridge->SetCurrent(false);
        }
    }
    if (mEngine != nullptr) {
        mEngine->rootContext()->setContextProperty("modelBridge", QVariant::fromValue(mBridgeList));
    }
}

void TarvoApp::SetSearching(bool searching) {
    if (mSearching == searching) {
        return;
    }
    mSearching = searching;
    if (searching) {
        if (mBridgesFound != -1) {
            mBridgesFound = -1;
            emit BridgesFoundChanged();
        }
        mNoAreaAvailable = false;
        const auto api = LightApi();
        if (mConnectToNewBridge || mOnBoardingConnectToNewBridge) {
            if (api) {
                api->ConnectToNewBridge();
            }
            mOnBoardingConnectToNewBridge = false;
            emit OnBoardingConnectToNewBridgeChanged();
        } else if (api) {
            api->Connect(true);
        }
    }
    emit SearchingChanged();
}

// Update check and download results. The check's result arrives here on the GUI thread.

void TarvoApp::OnCheckForUpdateCompleted(bool available, const std::string& version, bool mandatory,
                                         bool serviceReached) {
    if (mQuitting) {
        return;
    }
    if (!serviceReached) {
        OnCheckForUpdateFailed();
        return;
    }
    if (mUpdateCheckFailed) {
        mUpdateCheckFailed = false;
        emit UpdateCheckFailedChanged();
    }
    mAppUpdateAvailable = available;
    emit AppUpdateAvailableChanged();
    mMandatoryAppUpdate = mandatory;
    emit MandatoryAppUpdateChanged();
    SetCheckingForUpdate(false);
    const QString versionText = QString::fromStdString(version);
    if (versionText != mAppUpdateVersion) {
        mAppUpdateVersion = versionText;
        emit AppUpdateVersionChanged();
    }
    mLastCheckForUpdate = 0;
    emit LastCheckForUpdateChanged();
    if (available) {
        Util::Log("An update is available: %s\n", version.c_str());
        if (mAutoCheckForUpdateTimer != nullptr) {
            mAutoCheckForUpdateTimer->stop();
        }
    } else {
        Util::Log("No update\n");
    }
    const bool notificationsWanted = mConfiguration->GetAppConfig().GetNotificationEnabled();

    if (mInitialized) {
        const bool checkScreenOpen = mOpenSettings && mSettingsScreen == UIType::CheckForUpdates;
        if (available && notificationsWanted && !checkScreenOpen) {
            NotifyUpdateAvailable(version);
        }
        return;
    }
    // The update window offers only to download and install: an installation the package manager
    // updates is never shown it, also not for a mandatory update it could not install.
    if (available && (notificationsWanted || mandatory) && !mUpdatesFromPackageManager) {
        mShowAppUpdateWindow = !mSilent;
        if (!mSilent) {
            StartUpdateWindowSplash();
            return;
        }
    } else {
        mShowAppUpdateWindow = false;
    }
    if (available && notificationsWanted) {
        NotifyUpdateAvailable(version);
    }
    OnInitMainApp(mInitStartTime);
}

void TarvoApp::OnCheckForUpdateFailed() {
    Util::Log("The update check failed; the last check's result stays\n");
    // The failure is set before the check ends: whoever sees the check end reads its outcome.
    if (!mUpdateCheckFailed) {
        mUpdateCheckFailed = true;
        emit UpdateCheckFailedChanged();
    }
    SetCheckingForUpdate(false);
    if (!mInitialized) {
        mShowAppUpdateWindow = false;
        OnInitMainApp(mInitStartTime);
    }
}

std::chrono::seconds TarvoApp::FirstUpdateCheckBound(std::chrono::milliseconds splash) {
    return std::clamp(std::chrono::ceil<std::chrono::seconds>(splash), std::chrono::seconds(1),
                      Backend::IUpdateClient::kConnectTimeout);
}

std::optional<std::chrono::seconds> TarvoApp::UpdateCheckBound() const {
    if (mInitialized) {
        return std::nullopt;
    }
    // The start-up goes on from the first check's result: a check that has not ended within about
    // the splash's minimum time fails, so that a dead network, a silent name server or a service
    // that keeps silent (a captive portal, a broken proxy) keeps the window no longer than that.
    return FirstUpdateCheckBound(std::chrono::milliseconds(mConfiguration->GetAppConfig().GetShowSplash()));
}

void TarvoApp::StartUpdateWindowSplash() {
    // The splash stays its minimum time, then the update window takes its place.
    delete mSplashTimer;
    mSplashTimer = new QTimer(this);
    mSplashTimer->setObjectName("SplashTimer");
    connect(mSplashTimer, &QTimer::timeout, this, &TarvoApp::OnSplashEnd);
    const auto minimum = static_cast<uint64_t>(mConfiguration->GetAppConfig().GetShowSplash());
    const auto elapsed = static_cast<uint64_t>(Util::GetMonotonicTimeMs()) - mInitStartTime;
    mSplashTimer->start(static_cast<int>(elapsed > minimum ? 0 : minimum - elapsed));
}

void TarvoApp::NotifyUpdateAvailable(const std::string& version) {
    emit AppUtil::Instance().ShowOSNotification(
        TrForms("L-Information"), TrForms("L-Update available! %1").arg(QString::fromStdString(version)),
        kUpdateNotificationMs, OSNotificationType::Information, UIType::CheckForUpdates);
}

void TarvoApp::OnUpdateDownloadProgress(uint32_t percent) {
    // Any thread: a stale read of the shown value costs at most one dropped or one extra update.
    if (gDownloadProgressPending.load() || static_cast<int32_t>(percent) == mShownDownloadProgress.load()) {
        return;
    }
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    if (!executor) {
        return;
    }
    gDownloadProgressPending = true;
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    executor->QueueTask([weakSelf, percent] {
        if (const auto self = weakSelf.lock()) {
            self->mDownloadProgress = static_cast<int32_t>(percent);
            self->mShownDownloadProgress = self->mDownloadProgress;
            emit self->DownloadProgressChanged();
        }
        gDownloadProgressPending = false;
    });
}

void TarvoApp::OnUpdateDownloaded(bool ok, const std::string& path) {
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    if (!executor) {
        return;
    }
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    executor->QueueTask([weakSelf, ok, path] {
        if (const auto self = weakSelf.lock()) {
            self->HandleUpdateDownloaded(ok, path);
        }
    });
}

void TarvoApp::HandleUpdateDownloaded(bool ok, const std::string& path) {
    if (!ok) {
        mDownloadUpdateError = true;
        emit DownloadUpdateErrorChanged();
        return;
    }
    mDownloadProgress = 100;
    mShownDownloadProgress = mDownloadProgress;
    emit DownloadProgressChanged();
    const bool testMode = mTestMode;
    // A previous installer thread is waited for when its future is replaced.
    mInstallerFuture = std::async(std::launch::async, [testMode, path] {
        if (!testMode) {
            Util::InstallUpdate(path, "Corvane");
        }
    });
    mInstallerRunning = true;
}

}  // namespace Corvane
