#pragma once

#include "Source/Platform/Process.h"
#include "Source/Tracker/IAppControl.h"
#include "Source/Tracker/ProcessToTrack.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

class QQmlContext;

namespace Core {
class ICoreAccess;
}
namespace Corvane::Config {
class Configuration;
class TrackingGame;
}  // namespace Corvane::Config

namespace Corvane {

class GameCardDataObject;
class ProcessDataObject;

// Starts and stops Games sync by itself: every 5 seconds it asks which application is in front;
// when it is a tracked and enabled game, the bridge is connected and no sync runs, it sets up the
// game's Games sync and starts it, and it stops that sync when the game leaves the front. It also
// proposes the application that dominated a Games session as a new tracked game, keeps the
// tracked games in step with the configuration and their cards, and lists the running
// applications for adding a game by hand. Lives on the GUI thread.
class ProcessTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appExtension READ GetAppExtension NOTIFY AppExtensionChanged)
    // Where browsing for a game starts: the user's home folder.
    Q_PROPERTY(QUrl homeFolder READ GetHomeFolder CONSTANT)
    Q_PROPERTY(QString autoStartSyncingGameName READ GetAutoStartSyncingGameName NOTIFY AutoStartSyncingGameNameChanged)
    Q_PROPERTY(bool aiDetectGameEventsEnabled READ GetAIDetectGameEventsEnabled NOTIFY AIDetectGameEventsEnabledChanged)

public:
    // One application seen in front during a Games sync, with the time it stayed there.
    struct ForegroundSample {
        Util::Process process;
        uint64_t focusMs = 0;
    };

    static constexpr int kScanIntervalMs = 5000;
    static constexpr int kAppListPollMs = 1000;

    explicit ProcessTracker(QObject* parent = nullptr);
    ~ProcessTracker() override;

    // Once, from the main initialisation. The context may be null (no QML). The application
    // control is not owned and must outlive the tracker. The scan runs once the program reports
    // itself initialised: `appEvents` is the program-wide hub whose AppIsInitialized starts the
    // scan timer and whose AppIsAboutToQuit forgets the context; `applicationObject` sends
    // StreamingChanged(Corvane::SyncReason) when a sync session starts or ends. Either may be null.
    void Init(QQmlContext* context, IAppControl* application, std::shared_ptr<Config::Configuration> configuration,
              std::shared_ptr<Core::ICoreAccess> coreAccess, QObject* applicationObject = nullptr,
              QObject* appEvents = nullptr);

    QString GetAppExtension() const;
    static QUrl GetHomeFolder();
    QString GetAutoStartSyncingGameName() const { return mAutoStartSyncingGameName; }
    // True when at least one stored game is enabled with AI detection on.
    bool GetAIDetectGameEventsEnabled() const;

    Q_INVOKABLE void onCreateNewGameAutoTrack(QString aPath, QString aSandboxTarget, QString aSandboxName,
                                              int aAddGameMethod, bool aEnabled = true, int aPreset = 2,
                                              int aGamePreset = -1, bool aAudioEnabled = false);
    Q_INVOKABLE void onRemoveGameAutoTrack(int aCardId);
    Q_INVOKABLE void onAcceptNewGameAutoTrack();
    Q_INVOKABLE bool isASteamLink(QString aPath);
    Q_INVOKABLE void refreshProcessList();
    Q_INVOKABLE void onResetEntertainmentAreaIdx(int aCardId);

    // Called by the light API after it rebuilt its entertainment-area list.
    void OnEntertainmentAreasChanged();

    const std::vector<std::shared_ptr<ProcessToTrack>>& GetTrackedGames() const { return mTrackedGames; }
    const QList<GameCardDataObject*>& GetGameCards() const { return mCards; }
    const QList<ProcessDataObject*>& GetApplicationList() const { return mApplications; }
    const std::vector<std::string>& GetGamePresetNames() const { return mGamePresetNames; }
    int GetDefaultGamePresetIndex() const { return mDefaultGamePresetIndex; }
    const ForegroundSample& GetNewGameCandidate() const { return mCandidate; }
    const std::vector<ForegroundSample>& GetForegroundHistory() const { return mHistory; }
    bool IsAppListPending() const { return mAppListRequest != nullptr; }
    QTimer& GetScanTimer() { return mRunningProcessCheckTimer; }

signals:
    void AppExtensionChanged();
    void AutoStartSyncingGameNameChanged();
    void AutoStartSync(Corvane::GameCardDataObject* aGameCard);
    void AutoStopSync();
    void AIDetectGameEventsEnabledChanged();
    void GameEnabledChanged(Corvane::GameCardDataObject* aGameCard);

public slots:
    void OnCheckForGamesToTrack();
    void OnProcessToTrackEnabledChanged();
    void OnProcessTotrackPresetChanged();
    void OnStartTimer();
    void OnProcessTotrackGamePresetChanged();
    void OnProcessToTrackAudioEnabledChanged();
    void OnProcessToTrackDisableFullScreenOptimizationChanged();
    void OnProcessToTrackEntertainmentAreaIdxChanged();
    void OnGameTitleChanged();
    void OnAIDetectGameEventsEnabledChanged();
    void OnAISelectedAdapterChanged();
    void OnAIEffectIntensityChanged();
    void OnCheckGetAppList();
    void OnStreamingChanged(Corvane::SyncReason aReason);
    void OnAppIsAboutToQuit();

private:
    // A running-application listing: the explorer's worker fills the list that the request owns,
    // so a tracker that goes away while the listing runs leaves nothing for it to write into.
    struct AppListRequest {
        std::future<void> done;
        std::vector<Util::Process> list;
    };

    void ConnectSignalSources(QObject* applicationObject, QObject* appEvents);
    void ListenToAreaChanges();
    void BuildGamePresetNames();
    void LoadGameCards();
    GameCardDataObject* CreateGameCard(const std::string& path, const std::string& sandboxTarget,
                                       const std::string& sandboxName, bool enabled, int preset, int gamePreset,
                                       bool audioEnabled, const std::string& title, const std::string& areaId,
                                       bool aiEnabled, uint64_t aiAdapter, int aiIntensity);
    std::string MakeIconSource(const std::wstring& target) const;
    void RefreshSandboxTarget(ProcessToTrack& record, const std::wstring& sandboxTarget);
    void StartGame(ProcessToTrack& game, const Util::Process& foreground);
    void EvaluateSession(bool autoAdd, bool suggest);
    void SuggestCandidate();
    bool IsIgnored(const Util::Process& process, std::string& type) const;
    void SetContextProperty(const char* name, const QVariant& value);
    void PublishCards();

    GameCardDataObject* FindCard(uint32_t cardId) const;
    std::shared_ptr<ProcessToTrack> FindRecord(uint32_t cardId) const;
    // The record of the card that sent the current signal.
    std::shared_ptr<ProcessToTrack> SenderRecord() const;
    // The configuration entry that belongs to the record; null when none does.
    Config::TrackingGame* FindEntry(const ProcessToTrack& record) const;
    std::string GamePresetName(int index) const;

    QQmlContext* mContext = nullptr;
    IAppControl* mApplication = nullptr;
    std::shared_ptr<Config::Configuration> mConfiguration;
    std::shared_ptr<Core::ICoreAccess> mCoreAccess;

    QList<GameCardDataObject*> mCards;
    QTimer mRunningProcessCheckTimer;
    QTimer mGetAppListCheckTimer;
    QList<ProcessDataObject*> mApplications;
    std::vector<std::shared_ptr<ProcessToTrack>> mTrackedGames;
    uint32_t mCardCounter = 0;
    QString mAutoStartSyncingGameName;
    std::vector<ForegroundSample> mHistory;
    ForegroundSample mCandidate;
    std::shared_ptr<AppListRequest> mAppListRequest;
    std::vector<std::string> mGamePresetNames;
    int mDefaultGamePresetIndex = -1;
    QList<QObject*> mEmptyList;

    // The streaming state seen at the end of the previous scan; unset before the first scan.
    bool mPreviousStreaming = false;
    bool mScannedOnce = false;
};

}  // namespace Corvane
