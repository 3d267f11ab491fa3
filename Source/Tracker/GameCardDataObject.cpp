#include "Source/Tracker/GameCardDataObject.h"

#include <QQmlContext>
#include <QVariant>

namespace Corvane {

GameCardDataObject::GameCardDataObject(std::shared_ptr<ProcessToTrack> record, QQmlContext* context)
    : mRecord(std::move(record)), mContext(context) {}

QString GameCardDataObject::GetIconSource() const {
    return QString::fromStdString(mRecord->iconSource);
}

QString GameCardDataObject::GetGameTitle() const {
    return QString::fromStdString(mRecord->gameTitle);
}

void GameCardDataObject::SetGameTitle(const QString& value) {
    const std::string text = value.toStdString();
    if (text != mRecord->gameTitle) {
        mRecord->gameTitle = text;
        emit GameTitleChanged();
    }
}

void GameCardDataObject::SetEnabled(bool value) {
    if (value != mRecord->enabled) {
        mRecord->enabled = value;
        emit EnabledChanged();
    }
}

void GameCardDataObject::SetPreset(int value) {
    if (value != mRecord->preset) {
        mRecord->preset = value;
        emit PresetChanged();
    }
}

void GameCardDataObject::SetGamePreset(int value) {
    if (value != mRecord->gamePreset) {
        mRecord->gamePreset = value;
        emit GamePresetChanged();
    }
}

void GameCardDataObject::SetAudioEnabled(bool value) {
    if (value != mRecord->audioEnabled) {
        mRecord->audioEnabled = value;
        emit AudioEnabledChanged();
    }
}

void GameCardDataObject::SetDisableFullScreenOptimization(bool value) {
    if (value != mRecord->disableFullScreenOptimization) {
        mRecord->disableFullScreenOptimization = value;
        emit DisableFullScreenOptimizationChanged();
    }
}

void GameCardDataObject::SetEntertainmentAreaIdx(int value) {
    if (value != mRecord->entertainmentAreaIdx) {
        mRecord->entertainmentAreaIdx = value;
        emit EntertainmentAreaIdxChanged();
    }
}

void GameCardDataObject::SetAIDetectGameEventsEnabled(bool value) {
    if (value != mRecord->aiDetectGameEventsEnabled) {
        mRecord->aiDetectGameEventsEnabled = value;
        emit AIDetectGameEventsEnabledChanged();
    }
}

std::vector<std::optional<uint64_t>> GameCardDataObject::AdapterIdsByPosition() const {
    std::vector<std::optional<uint64_t>> ids;
    if (mContext == nullptr) {
        return ids;
    }
    const QVariant list = mContext->contextProperty("modelAdapterList");
    if (!list.isValid() || list.isNull() || !list.canConvert<QVariantList>()) {
        return ids;
    }
    for (const QVariant& item : list.toList()) {
        const QObject* row = item.canConvert<QObject*>() ? item.value<QObject*>() : nullptr;
        const QVariant id = row != nullptr ? row->property("adapterId") : QVariant();
        ids.push_back(id.isValid() ? std::optional<uint64_t>(id.toULongLong()) : std::nullopt);
    }
    return ids;
}

int GameCardDataObject::GetAISelectedAdapter() const {
    const auto ids = AdapterIdsByPosition();
    for (size_t position = 0; position < ids.size(); ++position) {
        if (ids[position] == mRecord->aiSelectedAdapter) {
            return static_cast<int>(position);
        }
    }
    // Position 0 is the automatic choice.
    return 0;
}

void GameCardDataObject::SetAISelectedAdapter(int position) {
    const auto ids = AdapterIdsByPosition();
    if (position < 0 || static_cast<size_t>(position) >= ids.size() || !ids[position].has_value()) {
        return;
    }
    if (*ids[position] != mRecord->aiSelectedAdapter) {
        mRecord->aiSelectedAdapter = *ids[position];
        emit AISelectedAdapterChanged();
    }
}

void GameCardDataObject::SetAIEffectIntensity(int value) {
    if (value != mRecord->aiEffectIntensity) {
        mRecord->aiEffectIntensity = value;
        emit AIEffectIntensityChanged();
    }
}

}  // namespace Corvane
