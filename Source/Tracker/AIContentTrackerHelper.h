#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

namespace Corvane::Config {
class Configuration;
}

namespace Corvane {

class AIContentTracker;
class GameCardDataObject;
class IAppControl;
class ProcessTracker;

// The Qt-side companion of the AI content tracker (GUI thread): decides from the settings, the
// app mode, the sync state and the process tracker whether detection is enabled, which adapter the
// tracker runs on and which intensity the effect uses. While a tracked game syncs automatically
// with its AI switch on, the game card's AI settings take precedence over the global ones.
// The application core connects its settings' change signals, the app-mode change and the
// application-wide sync-state change to the slots of the same purpose.
class AIContentTrackerHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabledForAutoSync READ IsEnabledForAutoSync NOTIFY EnabledForSyncChanged)

public:
    // The application control is not owned and must outlive the helper; the process tracker may be null.
    AIContentTrackerHelper(QObject* parent, std::weak_ptr<AIContentTracker> tracker, IAppControl* application,
                           ProcessTracker* processTracker, std::shared_ptr<Config::Configuration> configuration);

    bool IsEnabledForAutoSync() const { return mEnabledForAutoSync; }
    // The warning to raise while the capture delivers more than one display; -1 when none was
    // registered.
    int GetWarningIndex() const { return mWarningIndex; }

    Q_INVOKABLE void setModelFilePath(QString aPath);
    Q_INVOKABLE void setMappingFilePath(QString aPath);
    Q_INVOKABLE void toggleExplosionEffect();

signals:
    void AIError();
    void EnabledForSyncChanged();

public slots:
    void OnAISelectedAdapterChanged();
    void OnAIEffectIntensityChanged();
    void OnSyncingChanged(bool aIsOn);
    void OnAppModeChanged();
    void OnAutoStartSync(Corvane::GameCardDataObject* aGameCard);
    void OnAutoStopSync();
    void OnAIDetectGameEventsEnabledChanged();
    void OnTrackedGameAIDetectGameEventsEnabledChanged();
    void OnTrackedGameAISelectedAdapterChanged();
    void OnTrackedGameAIIntensityChanged();

private:
    std::shared_ptr<AIContentTracker> InitialisedTracker() const;
    void UpdateEnabledFromSettings();
    void UpdateEnabledFromGame(bool enabled);
    void ApplySettingsAdapter();
    void ApplySettingsIntensity();
    void ApplyGameAdapter(const GameCardDataObject& card);
    void ApplyGameIntensity(const GameCardDataObject& card);
    void RestartOn(unsigned adapter);
    void ForgetGame();

    std::weak_ptr<AIContentTracker> mTracker;
    IAppControl* mApplication;
    std::shared_ptr<Config::Configuration> mConfiguration;
    std::array<QMetaObject::Connection, 3> mGameConnections;
    int mWarningIndex = -1;
    bool mEnabledForAutoSync = false;
};

}  // namespace Corvane
