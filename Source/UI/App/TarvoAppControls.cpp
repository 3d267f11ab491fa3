#include "Source/UI/App/TarvoApp.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Graphics/OverlayView.h"
#include "Source/Graphics/PlatformOverlay.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/DeviceLightingClient.h"
#include "Source/Platform/Displays.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/KeyboardHook.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/IdleColors.h"
#include "Source/UI/QtUpdateTimer.h"
#include "Source/UI/SceneCardController.h"
#include "Source/UI/Settings.h"
#include "Source/UI/UserMessageManager.h"
#include "qirstream/facade/QirStream.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <future>

namespace Corvane {

namespace {

QString TrControls(const char* text) {
    return QCoreApplication::translate("Corvane::TarvoApp", text);
}

constexpr float kShortcutBrightnessStep = 0.1f;
constexpr float kMaximumStreamingBrightness = 4.0f;
constexpr int kCaptureBlockMs = 1000;
// How long the bridge's command thread waits for the scene colours from the GUI thread.
constexpr auto kSceneLightDataWait = std::chrono::seconds(2);

}  // namespace

// Start-up of the shortcuts (main initialisation).

void TarvoApp::InitKeyboardShortcuts() {
    KeyboardShortcuts::Callbacks callbacks;
    callbacks.textsChanged = [this] {
        mShortcuts = mKeyboardShortcuts->GetTexts();
        emit ShortcutsChanged();
    };
    callbacks.recordingChanged = [this] {
        mCapturing = mKeyboardShortcuts->GetRecording();
        emit CapturingChanged();
    };
    callbacks.blockChanged = [this](bool blocked) {
        mCaptureBlocked = blocked;
        if (mCaptureBlockTimer != nullptr) {
            if (blocked) {
                mCaptureBlockTimer->start(kCaptureBlockMs);
            } else {
                mCaptureBlockTimer->stop();
            }
        }
        emit CaptureBlockedChanged();
    };
    callbacks.configured = [this](const std::string& name, const std::string& text) {
        if (mAnalyticsClient) {
            mAnalyticsClient->TrackEvent(77, {name, text});
        }
    };
    callbacks.triggered = [this](KeyboardShortcuts::Action action) { OnShortcutTriggered(action); };
    mKeyboardShortcuts = std::make_unique<KeyboardShortcuts>(mConfiguration, std::move(callbacks));

    mKeyboardHook = std::make_unique<Util::KeyboardHook>();
    mKeyboardHook->Init(std::static_pointer_cast<Util::IKeyboardHookHandler>(shared_from_this()));
    mKeyboardShortcuts->Install();
    // Nine texts from the start, also when no shortcut has keys.
    if (mShortcuts != mKeyboardShortcuts->GetTexts()) {
        mShortcuts = mKeyboardShortcuts->GetTexts();
        emit ShortcutsChanged();
    }
}

BrightnessUpdateGate* TarvoApp::BrightnessGate() {
    if (!mBrightnessGate && mBrightnessUpdateTimer != nullptr) {
        // The timer's own connection to OnBrightnessUpdate flushes too; the later flush finds
        // nothing pending.
        mBrightnessGate = std::make_unique<BrightnessUpdateGate>(
            std::make_unique<QtUpdateTimer>(mBrightnessUpdateTimer), [this] { SendAreaBrightness(); });
    }
    return mBrightnessGate.get();
}

// Keyboard shortcuts.

void TarvoApp::OnKeyUp(int32_t specialKey, uint32_t scanCode) {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->OnKeyUp(specialKey, scanCode);
    }
}

void TarvoApp::OnKeyDown(int32_t specialKey, uint32_t scanCode) {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->OnKeyDown(specialKey, scanCode);
    }
}

void TarvoApp::OnCaptureBlockEnded() {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->OnBlockEnded();
    }
}

void TarvoApp::LoadShortcuts() {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->LoadKeys();
    }
}

void TarvoApp::SaveShortcuts() {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->SaveKeys();
    }
}

void TarvoApp::RefreshShortcutTexts() {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->RefreshTexts();
    }
}

void TarvoApp::SetCapturing(int index) {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->SetRecording(index);
    }
}

void TarvoApp::SetShortcuts(const QStringList& shortcuts) {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->SetTexts(shortcuts);
    }
}

void TarvoApp::SetCaptureBlocked(bool blocked) {
    if (mKeyboardShortcuts) {
        mKeyboardShortcuts->SetBlocked(blocked);
    }
}

void TarvoApp::OnShortcutTriggered(KeyboardShortcuts::Action action) {
    const bool areaSelected = mSelectedArea.GetIndex() != -1;
    switch (action) {
    case KeyboardShortcuts::ToggleSync:
        if (!mSyncStopped) {
            SetStreaming(false, SyncReason::User, true, true);
        } else if (mConnected && areaSelected) {
            ApplyLastSyncMode();
            SetStreaming(true, SyncReason::User, true, true);
        }
        break;
    case KeyboardShortcuts::VideoMode:
        ToggleModeByShortcut(UIType::Video);
        break;
    case KeyboardShortcuts::AudioMode:
        ToggleModeByShortcut(UIType::Audio);
        break;
    case KeyboardShortcuts::GamesMode:
        ToggleModeByShortcut(UIType::Games);
        break;
    case KeyboardShortcuts::BrightnessUp:
        ChangeBrightness(kShortcutBrightnessStep);
        break;
    case KeyboardShortcuts::BrightnessDown:
        ChangeBrightness(-kShortcutBrightnessStep);
        break;
    case KeyboardShortcuts::ManualCaptureArea:
        StartManualCaptureArea();
        break;
    case KeyboardShortcuts::ResetCaptureArea:
        if (mConnected && UIType::IsCaptureMode(mAppMode) && areaSelected &&
            mCaptureZone.Width() * mCaptureZone.Height() != 0) {
            SetCaptureZone(Util::TRect<int>{0, 0, 0, 0});
        }
        break;
    case KeyboardShortcuts::ToggleLights:
        if (mConnected && areaSelected && mSyncStopped) {
            mSelectedArea.SetEnabled(!mSelectedArea.GetEnabled(), true);
        }
        break;
    }
}

void TarvoApp::ToggleModeByShortcut(UIType::AppMode mode) {
    if (UIType::IsCaptureMode(mode) && !mVideoCaptureEnabled) {
        return;
    }
    if (mSyncStopped) {
        SetAppMode(mode);
        SetStreaming(true, SyncReason::User, true, true);
    } else if (mAppMode != mode) {
        SetAppMode(mode);
    } else {
        SetStreaming(false, SyncReason::User, true, true);
    }
}

void TarvoApp::StartManualCaptureArea() {
    const auto capturer = mCoreAccess ? mCoreAccess->GetScreenCapturer() : nullptr;
    if (!mConnected || !UIType::IsCaptureMode(mAppMode) || (mOverlayTimer != nullptr && mOverlayTimer->isActive()) ||
        mSelectedArea.GetIndex() == -1 || !mVideoCaptureEnabled || !capturer) {
        return;
    }
    const bool automaticDisplay = mSettings == nullptr || mSettings->GetAutomaticDisplay();
    if (!automaticDisplay && mConfiguration->GetAppConfig().GetPreferredMonitor().Size() >= 2) {
        if (mUserMessageManager != nullptr) {
            mUserMessageManager->ShowErrorMessage(mErrorManualAreaMultiDisplay, NotificationWanted());
        }
        return;
    }
    if (!mSelectionOverlay) {
        mSelectionOverlay = Graphics::Overlay::Create(mCoreAccess);
    }
    auto promise = std::make_shared<Graphics::ZonePromise>();
    mCaptureZoneFuture = promise->get_future();
    std::vector<Util::Display> displays;
    capturer->GetDisplays(displays);
    int error = 0;
    const auto image = capturer->CapturePrivate(error, Util::TRect<int>{});
    mSyncStoppedBeforePause = mSyncStopped;
    SetStreaming(false, SyncReason::User, true, true);
    if (error != 0) {
        HandleCaptureError(error);
        return;
    }
    if (!mSelectionOverlay || displays.empty()) {
        return;
    }
    const Util::Display& display = displays.front();
    mSelectionOverlay->Show(promise, display.bounds, display, 12, 12, image);
    if (mOverlayTimer != nullptr) {
        mOverlayTimer->start(1);
    }
}

// Areas.

std::shared_ptr<Qir::IQirAPI> TarvoApp::LightApi() const {
    return mCoreAccess ? mCoreAccess->GetQirAPI() : nullptr;
}

AreaDataObject* TarvoApp::SelectedAreaListEntry() const {
    const int index = mSelectedArea.GetIndex();
    if (index < 0 || index >= mAreaList.size()) {
        return nullptr;
    }
    return qobject_cast<AreaDataObject*>(mAreaList[index]);
}

void TarvoApp::InvokeMainWindow(const char* function, const QVariant& first, const QVariant& second) {
    if (!mMainWindow) {
        return;
    }
    QVariant ignored;
    if (second.isValid()) {
        QMetaObject::invokeMethod(mMainWindow, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, ignored),
                                  Q_ARG(QVariant, first), Q_ARG(QVariant, second));
    } else {
        QMetaObject::invokeMethod(mMainWindow, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, ignored),
                                  Q_ARG(QVariant, first));
    }
}

bool TarvoApp::NotificationWanted() const {
    if (mMainWindow && mMainWindow->isVisible() && mMainWindow->isActive()) {
        return false;
    }
    const auto* preferences = mSettings != nullptr ? mSettings->GetGeneralPreferences() : nullptr;
    return preferences != nullptr && preferences->GetNotificationsEnabled();
}

void TarvoApp::SetSelectedAreaObject(QObject* area) {
    if (area == nullptr) {
        return;
    }
    const int index = area->property("index").toInt();
    if (index < 0 || index >= mAreaList.size()) {
        return;
    }
    const auto* entry = qobject_cast<AreaDataObject*>(mAreaList[index]);
    if (entry == nullptr) {
        return;
    }
    AreaDataObject copy;
    copy = *entry;
    SelectAreaData(copy);
}

void TarvoApp::setSelectedArea(int aIdx) {
    if (aIdx < 0 || aIdx >= mAreaList.size()) {
        return;
    }
    if (auto* entry = qobject_cast<AreaDataObject*>(mAreaList[aIdx])) {
        SelectAreaData(*entry);
    }
}

void TarvoApp::SelectAreaData(AreaDataObject& area) {
    const auto api = LightApi();
    if (mSelectedArea == area || !api) {
        return;
    }
    if (!api->SelectArea(area.GetIndex(), true)) {
        return;
    }
    mSelectedArea = area;
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(23, {static_cast<int32_t>(area.GetIndex())});
    }
    emit SelectedAreaChanged();
}

void TarvoApp::OnSelectedAreaChanged() {
    InvokeMainWindow("setBackgroundImage", QString());
    if (mConnected && mSceneCardController != nullptr) {
        mSceneCardController->CreateInitialCardList(mSelectedArea);
    }
    const int index = mSelectedArea.GetIndex();
    if (index == -1) {
        return;
    }
    const auto api = LightApi();
    if (!mSelectedArea.GetLinkedToZone() && api && mUserMessageManager != nullptr) {
        const std::string zoneId = api->FindAreaZone(index);
        if (!zoneId.empty()) {
            const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
            mUserMessageManager->ShowYesNoMessage(
                TrControls("L-An existing zone matching the current entertainment area has been found. Would you "
                           "like to link with it?"),
                [weakSelf, zoneId](bool yes) {
                    const auto self = weakSelf.lock();
                    if (yes && self) {
                        self->linkEGToZone(self->mSelectedArea.GetIndex(), QVariantList(), zoneId);
                    }
                });
        }
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->UpdateGroupProperties(index);
    }
}

// Brightness.

void TarvoApp::ChangeBrightness(float delta) {
    if (mCapturing != -1 || !mConnected || mSelectedArea.GetIndex() == -1) {
        return;
    }
    if (mSyncStopped) {
        const float value = std::clamp(mSelectedArea.GetGroupBrightness() + delta, 0.0f, 1.0f);
        if (auto* gate = BrightnessGate()) {
            gate->OnStep();
        }
        mSelectedArea.SetGroupBrightness(value, true);
    } else {
        const float value =
            std::clamp(mSelectedArea.GetStreamingBrightness() + delta, 0.0f, kMaximumStreamingBrightness);
        mSelectedArea.SetStreamingBrightness(value);
    }
}

void TarvoApp::onBrightnessSliderPressed(bool aPressed) {
    if (auto* gate = BrightnessGate()) {
        gate->OnSliderPressed(aPressed);
    }
    if (!aPressed && mAnalyticsClient) {
        if (mSyncStopped) {
            mAnalyticsClient->TrackEvent(60,
                                         {QString::number(mSelectedArea.GetGroupBrightness(), 'f', 2).toStdString()});
        } else {
            mAnalyticsClient->TrackEvent(51);
        }
    }
    if (mGraphicsLightSynchronizer) {
        mGraphicsLightSynchronizer->SetSmoothingSuspended(aPressed);
    }
}

void TarvoApp::OnBrightnessUpdate() {
    if (auto* gate = BrightnessGate()) {
        gate->Flush();
    }
}

void TarvoApp::SendAreaBrightness() {
    const auto api = LightApi();
    if (api && api->GetCurrentAreaIndex() >= 0) {
        api->SetAreaBrightness(static_cast<double>(mSelectedArea.GetGroupBrightness()));
        mKeepShownBrightness = true;
        UpdateIdleColors();
    }
    // A brightness of the user's own is no longer the scene card's.
    if (mAppMode == UIType::Scenes && mPreset != -1) {
        mPreset = -1;
        emit PresetChanged();
    }
}

void TarvoApp::OnGroupBrightnessChanged() {
    if (auto* entry = SelectedAreaListEntry()) {
        entry->setProperty("groupBrightness", mSelectedArea.GetGroupBrightness());
    }
}

void TarvoApp::OnGroupBrightnessChangedDoUpdate() {
    auto* gate = BrightnessGate();
    if (mSelectedArea.GetIndex() < 0 || !mSyncStopped || gate == nullptr) {
        return;
    }
    gate->OnChanged();
}

void TarvoApp::OnStreamingBrightnessChanged() {
    auto* entry = SelectedAreaListEntry();
    if (entry == nullptr) {
        return;
    }
    entry->setProperty("streamingBrightness", mSelectedArea.GetStreamingBrightness());
    const auto api = LightApi();
    if (api && api->GetCurrentAreaIndex() >= 0) {
        api->SetSelectedAreaBrightness(mSelectedArea.GetStreamingBrightness());
    }
}

// On and off.

void TarvoApp::OnEnabledChanged() {
    if (auto* entry = SelectedAreaListEntry()) {
        entry->setProperty("enabled", mSelectedArea.GetEnabled());
    }
    if (mSelectedArea.GetEnabled() || mAppMode != UIType::Scenes) {
        return;
    }
    if (mPreset != -1) {
        mPreset = -1;
        emit PresetChanged();
    }
    if (mAppMode == UIType::Scenes && mDeviceLightingClient) {
        mDeviceLightingClient->Start();
        mDeviceLightingClient->SetColor(0.0f, 0.0f, 0.0f);
    }
}

void TarvoApp::OnEnabledChangedDoUpdate() {
    const auto api = LightApi();
    if (mSelectedArea.GetIndex() >= 0 && api) {
        api->SetAreaOn(mSelectedArea.GetEnabled());
    }
}

// Zones.

bool TarvoApp::GetLinkToZoneSupported() const {
    const auto api = LightApi();
    return api && api->IsActiveBridgeVornV2();
}

void TarvoApp::linkEGToZone(int aEGIndex, QVariantList aSceneList, std::string aZoneToUseId) {
    const auto api = LightApi();
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    if (!api || !executor) {
        return;
    }
    InvokeMainWindow("showBlocker", true, TrControls("L-Linking entertainment area to zone...."));
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    SceneCardController* scenes = mSceneCardController;
    executor->QueueAsyncTask([weakSelf, api, executor, scenes, aEGIndex, aSceneList, aZoneToUseId] {
        api->LinkAreaToZone(aEGIndex, aZoneToUseId);
        if (!aZoneToUseId.empty()) {
            executor->QueueTask([weakSelf] {
                if (const auto self = weakSelf.lock()) {
                    self->mSelectedArea.SetLinkedToZone(true);
                    if (auto* entry = self->SelectedAreaListEntry()) {
                        entry->setProperty("linkedToZone", true);
                    }
                    if (self->mSceneCardController != nullptr) {
                        self->mSceneCardController->CreateInitialCardList(self->mSelectedArea);
                    }
                }
            });
        } else if (scenes != nullptr) {
            scenes->LinkScenesToZone(aSceneList);
            scenes->AddSpecialCreateSceneCard();
        }
        executor->QueueTask([weakSelf, aEGIndex] {
            if (const auto self = weakSelf.lock()) {
                self->InvokeMainWindow("showBlocker", false, QString());
                // Analytics belongs to the GUI thread.
                if (self->mAnalyticsClient) {
                    self->mAnalyticsClient->UpdateGroupProperties(aEGIndex);
                }
            }
        });
    });
}

void TarvoApp::unlinkEGFromZone(int aEGIndex) {
    const auto api = LightApi();
    const auto executor = mCoreAccess ? mCoreAccess->GetExecutor() : nullptr;
    if (!api || !executor) {
        return;
    }
    InvokeMainWindow("showBlocker", true, TrControls("L-Unlinking entertainment area from zone...."));
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    executor->QueueAsyncTask([weakSelf, api, executor, aEGIndex] {
        api->DeleteAreaZone(aEGIndex);
        executor->QueueTask([weakSelf] {
            const auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            self->InvokeMainWindow("showBlocker", false, QString());
            self->mSelectedArea.SetLinkedToZone(false);
            if (auto* entry = self->SelectedAreaListEntry()) {
                entry->setProperty("linkedToZone", false);
            }
            if (self->mSceneCardController != nullptr) {
                self->mSceneCardController->UpdateSceneModels();
                self->mSceneCardController->CreateInitialCardList(self->mSelectedArea);
            }
        });
    });
}

// Scenes.

void TarvoApp::ApplySceneCard(SceneCardData* card) {
    if (card == nullptr) {
        return;
    }
    const auto api = LightApi();
    if (card->lightColors.empty()) {
        if (mSceneCardController != nullptr) {
            mSceneCardController->setScene(card->idx);
        }
    } else {
        if (api && card->lightColors.size() == 1) {
            const SceneLightColor& colour = card->lightColors.front();
            api->SetAreaBrightnessAndColor(colour.brightness, colour.x, colour.y);
        } else if (api) {
            api->SetAreaScene(card->sceneKey);
        }
        InvokeMainWindow("setBackgroundImage", card->appBackgroundSrc);
    }
    mKeepShownBrightness = false;
    mRefreshFormPending = true;
}

void TarvoApp::onSyncingOverride(bool aProceed) {
    std::string owner;
    const auto api = LightApi();
    const auto stream = api ? api->GetStream() : nullptr;
    if (const auto groups = stream ? stream->GetGroups() : nullptr) {
        for (const auto& group : *groups) {
            if (group && !group->GetFriendlyOwnerName().empty()) {
                owner = group->GetFriendlyOwnerName();
                break;
            }
        }
    }
    if (mAnalyticsClient) {
        mAnalyticsClient->TrackEvent(aProceed ? 22 : 21, {!mSelectedArea.GetOwner().isEmpty(), owner});
    }
}

void TarvoApp::GetSceneLightData(Core::SceneLightData& scenes) {
    // The scene lists belong to the GUI thread; the bridge's command thread waits for a copy.
    if (QThread::currentThread() == thread()) {
        FillSceneLightData(scenes);
        return;
    }
    auto filled = std::make_shared<std::promise<Core::SceneLightData>>();
    auto copy = filled->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, filled] {
            Core::SceneLightData data;
            FillSceneLightData(data);
            filled->set_value(std::move(data));
        },
        Qt::QueuedConnection);
    if (copy.wait_for(kSceneLightDataWait) != std::future_status::ready) {
        Util::Log("[TarvoApp::GetSceneLightData] The scene colours were not ready in time\n");
        return;
    }
    try {
        scenes = copy.get();
    } catch (const std::future_error&) {
        // The application object went away before the GUI thread got to it.
    }
}

void TarvoApp::FillSceneLightData(Core::SceneLightData& scenes) const {
    if (mSceneCardController == nullptr) {
        return;
    }
    std::map<std::string, std::vector<SceneLightColor>> data;
    mSceneCardController->GetSceneLightData(data);
    for (const auto& [sceneId, colours] : data) {
        auto& target = scenes[sceneId];
        for (const SceneLightColor& colour : colours) {
            target.push_back(Core::SceneLightColour{colour.brightness, colour.x, colour.y});
        }
    }
}

// Idle colours and scene sequences of the area forms.

void TarvoApp::UpdateIdleColors() {
    const auto api = LightApi();
    if (!mSyncStopped || !mSelectedArea.GetEnabled() || !api) {
        return;
    }
    const auto lights = api->GetSelectedAreaLights();
    if (!lights || lights->empty()) {
        return;
    }
    const double brightness = api->GetSelectedArea().BrightnessState;
    std::vector<std::array<double, 3>> colours;
    for (const auto& light : *lights) {
        if (light) {
            const auto& colour = light->GetColor();
            colours.push_back({colour.GetR(), colour.GetG(), colour.GetB()});
        }
    }
    const auto distinct = IdleColors::Distinct(colours, brightness);
    if (distinct.empty()) {
        return;
    }
    const auto panels = IdleColors::Panels(distinct);
    for (int32_t panel = 0; panel < 3; ++panel) {
        SetPanelColors(panel, panels[panel][0], panels[panel][1], panels[panel][2]);
    }
    if (mAppMode == UIType::Scenes && mDeviceLightingClient) {
        mDeviceLightingClient->Start();
        mDeviceLightingClient->SetColor(distinct.front()[0], distinct.front()[1], distinct.front()[2]);
    }
}

void TarvoApp::PruneSceneSequences() {
    auto& sequences = mConfiguration->GetAppConfig().GetSceneSequences();
    size_t index = 0;
    while (index < sequences.Size()) {
        const std::string& groupId = sequences[index].GetEntertainmentGroupId();
        const bool areaExists = std::any_of(mAreaList.begin(), mAreaList.end(), [&](QObject* object) {
            const auto* area = qobject_cast<AreaDataObject*>(object);
            return area != nullptr && area->GetGroupId() == groupId;
        });
        if (areaExists) {
            ++index;
        } else {
            sequences.Remove(index);
        }
    }
}

}  // namespace Corvane
