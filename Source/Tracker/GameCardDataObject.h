#pragma once

#include "Source/Tracker/ProcessToTrack.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QQmlContext;

namespace Corvane {

// A tracked game as the game-preferences screen shows it. Reads and writes the shared record; a
// write stores the value and notifies only when it changed.
class GameCardDataObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString iconSource READ GetIconSource NOTIFY IconSourceChanged)
    Q_PROPERTY(QString gameTitle READ GetGameTitle WRITE SetGameTitle NOTIFY GameTitleChanged)
    Q_PROPERTY(bool enabled READ GetEnabled WRITE SetEnabled NOTIFY EnabledChanged)
    Q_PROPERTY(int preset READ GetPreset WRITE SetPreset NOTIFY PresetChanged)
    Q_PROPERTY(int cardId READ GetCardId NOTIFY CardIdChanged)
    Q_PROPERTY(int gamePreset READ GetGamePreset WRITE SetGamePreset NOTIFY GamePresetChanged)
    Q_PROPERTY(bool audioEnabled READ GetAudioEnabled WRITE SetAudioEnabled NOTIFY AudioEnabledChanged)
    Q_PROPERTY(bool disableFullScreenOptimization READ GetDisableFullScreenOptimization WRITE
                   SetDisableFullScreenOptimization NOTIFY DisableFullScreenOptimizationChanged)
    Q_PROPERTY(bool isSandboxedGame READ GetIsSandboxedGame NOTIFY IsSandboxedGameChanged)
    Q_PROPERTY(int entertainmentAreaIdx READ GetEntertainmentAreaIdx WRITE SetEntertainmentAreaIdx NOTIFY
                   EntertainmentAreaIdxChanged)
    Q_PROPERTY(bool aiDetectGameEventsEnabled READ GetAIDetectGameEventsEnabled WRITE SetAIDetectGameEventsEnabled
                   NOTIFY AIDetectGameEventsEnabledChanged)
    Q_PROPERTY(
        int aiSelectedAdapter READ GetAISelectedAdapter WRITE SetAISelectedAdapter NOTIFY AISelectedAdapterChanged)
    Q_PROPERTY(
        int aiEffectIntensity READ GetAIEffectIntensity WRITE SetAIEffectIntensity NOTIFY AIEffectIntensityChanged)

public:
    GameCardDataObject(std::shared_ptr<ProcessToTrack> record, QQmlContext* context);

    const std::shared_ptr<ProcessToTrack>& GetRecord() const { return mRecord; }

    QString GetIconSource() const;
    QString GetGameTitle() const;
    void SetGameTitle(const QString& value);
    bool GetEnabled() const { return mRecord->enabled; }
    void SetEnabled(bool value);
    int GetPreset() const { return mRecord->preset; }
    void SetPreset(int value);
    int GetCardId() const { return static_cast<int>(mRecord->cardId); }
    int GetGamePreset() const { return mRecord->gamePreset; }
    void SetGamePreset(int value);
    bool GetAudioEnabled() const { return mRecord->audioEnabled; }
    void SetAudioEnabled(bool value);
    bool GetDisableFullScreenOptimization() const { return mRecord->disableFullScreenOptimization; }
    void SetDisableFullScreenOptimization(bool value);
    bool GetIsSandboxedGame() const { return mRecord->isSandboxedGame; }
    int GetEntertainmentAreaIdx() const { return mRecord->entertainmentAreaIdx; }
    void SetEntertainmentAreaIdx(int value);
    bool GetAIDetectGameEventsEnabled() const { return mRecord->aiDetectGameEventsEnabled; }
    void SetAIDetectGameEventsEnabled(bool value);
    // A position in the context list "modelAdapterList"; the record keeps the adapter's id.
    int GetAISelectedAdapter() const;
    void SetAISelectedAdapter(int position);
    int GetAIEffectIntensity() const { return mRecord->aiEffectIntensity; }
    void SetAIEffectIntensity(int value);

signals:
    void IconSourceChanged();
    void GameTitleChanged();
    void EnabledChanged();
    void PresetChanged();
    void CardIdChanged();
    void GamePresetChanged();
    void AudioEnabledChanged();
    void DisableFullScreenOptimizationChanged();
    void EntertainmentAreaIdxChanged();
    void IsSandboxedGameChanged();
    void AIDetectGameEventsEnabledChanged();
    void AISelectedAdapterChanged();
    void AIEffectIntensityChanged();

private:
    // The `adapterId` of each row of the context list "modelAdapterList", by position; a row that is
    // no object has none. Empty when there is no context or the list cannot be read.
    std::vector<std::optional<uint64_t>> AdapterIdsByPosition() const;

    std::shared_ptr<ProcessToTrack> mRecord;
    QQmlContext* mContext;
};

}  // namespace Corvane
