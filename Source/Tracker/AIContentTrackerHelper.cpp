#include "Source/Tracker/AIContentTrackerHelper.h"

#include "Source/Config/Configuration.h"
#include "Source/Tracker/AIContentTracker.h"
#include "Source/Tracker/AIDebugImage.h"
#include "Source/Tracker/GameCardDataObject.h"
#include "Source/Tracker/IAIEffect.h"
#include "Source/Tracker/IAppControl.h"
#include "Source/Tracker/ProcessTracker.h"

namespace Corvane {
namespace {

constexpr int kGamesMode = 1;

}  // namespace

AIContentTrackerHelper::AIContentTrackerHelper(QObject* parent, std::weak_ptr<AIContentTracker> aTracker,
                                               IAppControl* aApplication, ProcessTracker* processTracker,
                                               std::shared_ptr<Config::Configuration> aConfiguration)
    : QObject(parent),
      mTracker(std::move(aTracker)),
      mApplication(aApplication),
      mConfiguration(std::move(aConfiguration)) {
    if (processTracker != nullptr) {
        connect(processTracker, &ProcessTracker::AutoStartSync, this, &AIContentTrackerHelper::OnAutoStartSync);
        connect(processTracker, &ProcessTracker::AutoStopSync, this, &AIContentTrackerHelper::OnAutoStopSync);
    }
    if (auto locked = mTracker.lock()) {
        locked->SetErrorHandler([this] { emit AIError(); });
    }
    if (mApplication != nullptr) {
        mWarningIndex = mApplication->AddWarningMessage(
            tr("L-Switching to default display since a.i. enhanced light effects only work when you sync with a single "
               "display."));
    }
    UpdateEnabledFromSettings();
}

std::shared_ptr<AIContentTracker> AIContentTrackerHelper::InitialisedTracker() const {
    auto locked = mTracker.lock();
    return locked && locked->IsInitialised() ? locked : nullptr;
}

void AIContentTrackerHelper::UpdateEnabledFromSettings() {
    const auto locked = mTracker.lock();
    if (!locked || !mConfiguration) {
        return;
    }
    const bool games = mApplication != nullptr && mApplication->GetAppMode() == kGamesMode;
    locked->SetEnabled(games && mConfiguration->GetAppConfig().GetAI().GetDetectGameEventsEnabled());
}

void AIContentTrackerHelper::UpdateEnabledFromGame(bool enabled) {
    if (const auto locked = mTracker.lock()) {
        locked->SetEnabled(enabled);
    }
}

void AIContentTrackerHelper::RestartOn(unsigned adapter) {
    if (const auto locked = mTracker.lock()) {
        locked->Deinit(false);
        locked->PreInit(adapter);
    }
}

void AIContentTrackerHelper::ApplySettingsAdapter() {
    const auto locked = InitialisedTracker();
    if (!locked || mEnabledForAutoSync) {
        return;
    }
    const unsigned preferred = mConfiguration->GetAppConfig().GetAI().GetPreferedAdapter();
    const unsigned current =
        locked->GetCurrentAdapter() == 0 ? locked->GetDefaultAdapter() : locked->GetCurrentAdapter();
    const unsigned wanted = preferred == 0 ? locked->GetDefaultAdapter() : preferred;
    if (current != wanted) {
        RestartOn(preferred);
    }
}

void AIContentTrackerHelper::ApplySettingsIntensity() {
    // Applied also while a restart for the adapter runs: the new effect takes it then.
    const auto locked = mTracker.lock();
    if (!locked || mEnabledForAutoSync) {
        return;
    }
    locked->SetEffectIntensity(static_cast<int32_t>(mConfiguration->GetAppConfig().GetAI().GetEffectIntensity()));
}

void AIContentTrackerHelper::ApplyGameAdapter(const GameCardDataObject& card) {
    const auto locked = InitialisedTracker();
    if (!locked) {
        return;
    }
    const unsigned current =
        locked->GetCurrentAdapter() == 0 ? locked->GetDefaultAdapter() : locked->GetCurrentAdapter();
    const auto chosen = static_cast<unsigned>(card.GetRecord()->aiSelectedAdapter);
    const unsigned target = chosen == 0 ? locked->GetDefaultAdapter() : chosen;
    if (current != target) {
        RestartOn(target);
    }
}

void AIContentTrackerHelper::ApplyGameIntensity(const GameCardDataObject& card) {
    // Applied also while a restart for the card's adapter runs: the new effect takes it then.
    const auto locked = mTracker.lock();
    if (!locked || card.GetAIEffectIntensity() < 0) {
        return;
    }
    locked->SetEffectIntensity(card.GetAIEffectIntensity());
}

void AIContentTrackerHelper::OnAISelectedAdapterChanged() {
    ApplySettingsAdapter();
}

void AIContentTrackerHelper::OnAIEffectIntensityChanged() {
    ApplySettingsIntensity();
}

void AIContentTrackerHelper::OnSyncingChanged(bool aIsOn) {
    const auto locked = InitialisedTracker();
    if (!locked) {
        return;
    }
    locked->OnSyncStateChanged(mApplication);
    if (aIsOn && !mEnabledForAutoSync) {
        ApplySettingsAdapter();
        ApplySettingsIntensity();
    }
}

void AIContentTrackerHelper::OnAppModeChanged() {
    if (!mEnabledForAutoSync) {
        UpdateEnabledFromSettings();
    }
}

void AIContentTrackerHelper::OnAIDetectGameEventsEnabledChanged() {
    if (!mEnabledForAutoSync) {
        UpdateEnabledFromSettings();
    }
}

void AIContentTrackerHelper::ForgetGame() {
    for (auto& connection : mGameConnections) {
        disconnect(connection);
        connection = {};
    }
}

void AIContentTrackerHelper::OnAutoStartSync(GameCardDataObject* aGameCard) {
    ForgetGame();
    // A game without a card has no AI settings of its own: detection is off for it.
    if (aGameCard == nullptr) {
        UpdateEnabledFromGame(false);
        return;
    }
    mGameConnections = {connect(aGameCard, &GameCardDataObject::AIDetectGameEventsEnabledChanged, this,
                                &AIContentTrackerHelper::OnTrackedGameAIDetectGameEventsEnabledChanged),
                        connect(aGameCard, &GameCardDataObject::AISelectedAdapterChanged, this,
                                &AIContentTrackerHelper::OnTrackedGameAISelectedAdapterChanged),
                        connect(aGameCard, &GameCardDataObject::AIEffectIntensityChanged, this,
                                &AIContentTrackerHelper::OnTrackedGameAIIntensityChanged)};
    const bool aiOn = aGameCard->GetAIDetectGameEventsEnabled();
    if (aiOn) {
        ApplyGameAdapter(*aGameCard);
        ApplyGameIntensity(*aGameCard);
    }
    UpdateEnabledFromGame(aiOn);
    if (!mEnabledForAutoSync && aiOn) {
        mEnabledForAutoSync = true;
        emit EnabledForSyncChanged();
    }
}

void AIContentTrackerHelper::OnAutoStopSync() {
    ForgetGame();
    UpdateEnabledFromSettings();
    if (mEnabledForAutoSync) {
        mEnabledForAutoSync = false;
        emit EnabledForSyncChanged();
    }
}

void AIContentTrackerHelper::OnTrackedGameAIDetectGameEventsEnabledChanged() {
    if (const auto* card = qobject_cast<GameCardDataObject*>(sender())) {
        UpdateEnabledFromGame(card->GetAIDetectGameEventsEnabled());
    }
}

void AIContentTrackerHelper::OnTrackedGameAISelectedAdapterChanged() {
    if (const auto* card = qobject_cast<GameCardDataObject*>(sender())) {
        ApplyGameAdapter(*card);
    }
}

void AIContentTrackerHelper::OnTrackedGameAIIntensityChanged() {
    if (const auto* card = qobject_cast<GameCardDataObject*>(sender())) {
        ApplyGameIntensity(*card);
    }
}

void AIContentTrackerHelper::setModelFilePath(QString aPath) {
    if (mConfiguration) {
        mConfiguration->GetAppConfig().GetAI().SetModel(aPath.toStdString());
    }
}

void AIContentTrackerHelper::setMappingFilePath(QString aPath) {
    if (mConfiguration) {
        mConfiguration->GetAppConfig().GetAI().SetMapping(aPath.toStdString());
    }
    if (const auto locked = InitialisedTracker()) {
        locked->InitMapping();
    }
}

void AIContentTrackerHelper::toggleExplosionEffect() {
    const auto locked = InitialisedTracker();
    const auto effect = locked ? locked->GetEffect() : nullptr;
    if (!effect) {
        return;
    }
    effect->SetEnabled(!effect->IsEnabled());
    if (AIDebugImage* view = locked->GetDebugView()) {
        view->setProperty("explosionEnabled", effect->IsEnabled());
    }
}

}  // namespace Corvane
