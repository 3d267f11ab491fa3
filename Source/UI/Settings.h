#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

#include "Source/UI/GeneralPreferences.h"
#include "Source/UI/ISettingsHost.h"

class QQmlContext;

namespace Corvane::Config {
class PrivateAppConfig;
}

namespace Corvane {

// The view model of the display, audio, AI, feedback, messaging, scale and beta preferences
// ("settings"). Properties are views of configuration values; a write from QML is a user action and
// reports its usage event. Owns the general preferences and the adapter list ("modelAdapterList").
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int syncDelay READ GetSyncDelay WRITE WriteSyncDelay NOTIFY SyncDelayChanged)
    Q_PROPERTY(bool productsAndServicesEnabled READ GetProductsAndServicesEnabled WRITE WriteProductsAndServicesEnabled
                   NOTIFY ProductsAndServicesEnabledChanged)
    Q_PROPERTY(bool tipsAndRecommendationsEnabled READ GetTipsAndRecommendationsEnabled WRITE
                   WriteTipsAndRecommendationsEnabled NOTIFY TipsAndRecommendationsEnabledChanged)
    Q_PROPERTY(QString lastFeedbackSentTime READ GetLastFeedbackSentTime WRITE SetLastFeedbackSentTime NOTIFY
                   LastFeedbackSentTimeChanged)
    Q_PROPERTY(bool autoAddGames READ GetAutoAddGames WRITE SetAutoAddGames NOTIFY AutoAddGamesChanged)
    Q_PROPERTY(float appScale READ GetAppScale WRITE SetAppScale NOTIFY AppScaleChanged)
    Q_PROPERTY(bool dontAskAgainFeedback READ GetDontAskAgainFeedback WRITE SetDontAskAgainFeedback NOTIFY
                   DontAskAgainFeedbackChanged)
    Q_PROPERTY(bool autoStartCorvaneSuggestion READ GetAutoStartCorvaneSuggestion WRITE SetAutoStartCorvaneSuggestion
                   NOTIFY AutoStartCorvaneSuggestionChanged)
    Q_PROPERTY(int selectedAudioDevice READ GetSelectedAudioDevice WRITE WriteSelectedAudioDevice NOTIFY
                   SelectedAudioDeviceChanged)
    Q_PROPERTY(bool betaUser READ GetBetaUser WRITE WriteBetaUser NOTIFY BetaUserChanged)
    Q_PROPERTY(QVariantList displayList READ GetDisplayList NOTIFY DisplayListChanged)
    Q_PROPERTY(
        bool automaticDisplay READ GetAutomaticDisplay WRITE WriteAutomaticDisplay NOTIFY AutomaticDisplayChanged)
    Q_PROPERTY(bool aiDetectGameEventsEnabled READ GetAIDetectGameEventsEnabled WRITE WriteAIDetectGameEventsEnabled
                   NOTIFY AIDetectGameEventsEnabledChanged)
    Q_PROPERTY(uint32_t aiSelectedAdapter READ GetAISelectedAdapter WRITE WriteAISelectedAdapter NOTIFY
                   AISelectedAdapterChanged)
    Q_PROPERTY(uint32_t aiEffectIntensity READ GetAIEffectIntensity WRITE WriteAIEffectIntensity NOTIFY
                   AIEffectIntensityChanged)

public:
    explicit Settings(QObject* parent = nullptr);
    ~Settings() override;

    void Init(const std::shared_ptr<ISettingsHost>& host, QQmlContext* context);
    void RefreshLists();
    void UpdateAdapterList();
    void ResetToDefaults();

    GeneralPreferences* GetGeneralPreferences() const { return mGeneralPreferences; }

    int GetSyncDelay() const { return mSyncDelay; }
    bool GetProductsAndServicesEnabled() const;
    bool GetTipsAndRecommendationsEnabled() const;
    QString GetLastFeedbackSentTime() const;
    bool GetAutoAddGames() const;
    float GetAppScale() const;
    bool GetDontAskAgainFeedback() const;
    bool GetAutoStartCorvaneSuggestion() const;
    bool GetBetaUser() const;
    bool GetAIDetectGameEventsEnabled() const;
    uint32_t GetAISelectedAdapter() const;
    uint32_t GetAIEffectIntensity() const;

    void SetSyncDelay(int value, bool userAction);
    void SetProductsAndServicesEnabled(bool value, bool userAction);
    void SetTipsAndRecommendationsEnabled(bool value, bool userAction);
    void SetLastFeedbackSentTime(const QString& value);
    void SetAutoAddGames(bool value);
    void SetAppScale(float value);
    void SetDontAskAgainFeedback(bool value);
    void SetAutoStartCorvaneSuggestion(bool value);
    void SetBetaUser(bool value, bool userAction);
    void SetAIDetectGameEventsEnabled(bool value, bool userAction);
    // The value is a row of the adapter list; rows outside it are ignored.
    void SetAISelectedAdapter(uint32_t row, bool userAction);
    void SetAIEffectIntensity(uint32_t value, bool userAction);

    QVariantList GetDisplayList() const;
    bool GetAutomaticDisplay() const;
    void SetAutomaticDisplay(bool value, bool userAction);
    Q_INVOKABLE void selectDisplay(int aIdx, bool aSelected, bool aUserAction = true);
    // Re-enumerates the displays and adapts the capture; report sends the usage events.
    void UpdateDisplayList(bool report);

    int GetSelectedAudioDevice() const { return mSelectedAudioDevice; }
    void SetSelectedAudioDevice(int row, bool userAction);
    void UpdateAudioDeviceList();
    // The audio service's events (GUI thread).
    void OnAudioDeviceAdded(const AudioSource& source);
    void OnAudioDeviceRemoved(const AudioSource& source);
    void OnDefaultAudioDeviceChanged(const AudioSource& source);
    void OnAudioDeviceChanged(const AudioSource& source, int kind);

signals:
    void SyncDelayChanged();
    void ProductsAndServicesEnabledChanged();
    void TipsAndRecommendationsEnabledChanged();
    void LastFeedbackSentTimeChanged();
    void AutoAddGamesChanged();
    void AppScaleChanged();
    void DontAskAgainFeedbackChanged();
    void AutoStartCorvaneSuggestionChanged();
    void SelectedAudioDeviceChanged();
    void BetaUserChanged();
    void DisplayListChanged();
    void AutomaticDisplayChanged();
    void AIDetectGameEventsEnabledChanged();
    void AISelectedAdapterChanged();
    void AIEffectIntensityChanged();

public slots:
    void OnAppIsAboutToQuit();

private:
    void WriteSyncDelay(int value) { SetSyncDelay(value, true); }
    void WriteProductsAndServicesEnabled(bool value) { SetProductsAndServicesEnabled(value, true); }
    void WriteTipsAndRecommendationsEnabled(bool value) { SetTipsAndRecommendationsEnabled(value, true); }
    void WriteBetaUser(bool value) { SetBetaUser(value, true); }
    void WriteAIDetectGameEventsEnabled(bool value) { SetAIDetectGameEventsEnabled(value, true); }
    void WriteAISelectedAdapter(uint32_t row) { SetAISelectedAdapter(row, true); }
    void WriteAIEffectIntensity(uint32_t value) { SetAIEffectIntensity(value, true); }
    void Track(bool userAction, unsigned int eventId);
    Config::PrivateAppConfig& App() const;
    void WriteAutomaticDisplay(bool value) { SetAutomaticDisplay(value, true); }
    void WriteSelectedAudioDevice(int row) { SetSelectedAudioDevice(row, true); }
    void RestoreAudioSelection();
    QObject* MakeAudioRow(const AudioSource& source);
    void PublishAudioRows();
    int FindAudioSource(const std::wstring& uid) const;
    class AudioNotificationSink;
    void ApplyPreferredDisplays(bool userAction);
    bool RestorePreferredDisplays();
    void HandToCapturer(const std::vector<Util::Display>& displays);
    std::vector<Util::Display> PreferredCaptureList(size_t& entries) const;
    Util::Display Primary() const;
    // The graphics driver's display-change callback: handled only while the QML context is set.
    void OnDisplaysChanged();

    QPointer<QQmlContext> mContext;
    std::shared_ptr<ISettingsHost> mHost;
    int mSyncDelay = 0;
    std::vector<Util::Display> mDisplays;
    std::shared_ptr<AudioNotificationSink> mAudioSink;
    std::vector<AudioSource> mAudioSources;
    std::unique_ptr<QList<QObject*>> mAudioRows;
    int mSelectedAudioDevice = 0;
    QString mSystemInputTitle;
    QString mSystemOutputTitle;
    bool mBatch = false;
    std::unique_ptr<QList<QObject*>> mAdapters;
    GeneralPreferences* mGeneralPreferences = nullptr;
};

}  // namespace Corvane
