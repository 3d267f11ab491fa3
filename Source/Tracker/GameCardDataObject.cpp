#include "Source/Tracker/GameCardDataObject.h"

#include <QQmlContext>
#include <QVariant>

namespace Corvane {

GameCardDataObject::GameCardDataObject(std::shared_ptr<ProcessToTrack> record, QQmlContext* context)
    : record(std::move(record)), context(context) {}

QString GameCardDataObject::GetIconSource() const {
    return QString::fromStdString(record->iconSource);
}

QString GameCardDataObject::GetGameTitle() const {
    return QString::fromStdString(record->gameTitle);
}

void GameCardDataObject::SetGameTitle(const QString& value) {
    const std::string text = value.toStdString();
    if (text != record->gameTitle) {
        record->gameTitle = text;
        emit GameTitleChanged();
    }
}

void GameCardDataObject::SetEnabled(bool value) {
    if (value != record->enabled) {
        record->enabled = value;
        emit EnabledChanged();
    }
}

void GameCardDataObject::SetPreset(int value) {
    if (value != record->preset) {
        record->preset = value;
        emit PresetChanged();
    }
}

void GameCardDataObject::SetGamePreset(int value) {
    if (value != record->gamePreset) {
        record->gamePreset = value;
        emit GamePresetChanged();
    }
}

void GameCardDataObject::SetAudioEnabled(bool value) {
    if (value != record->audioEnabled) {
        record->audioEnabled = value;
        emit AudioEnabledChanged();
    }
}

void GameCardDataObject::SetDisableFullScreenOptimization(bool value) {
    if (value != record->disableFullScreenOptimization) {
        record->disableFullScreenOptimization = value;
        emit DisableFullScreenOptimizationChanged();
    }
}

void GameCardDataObject::SetEntertainmentAreaIdx(int value) {
    if (value != record->entertainmentAreaIdx) {
        record->entertainmentAreaIdx = value;
        emit EntertainmentAreaIdxChanged();
    }
}

void GameCardDataObject::SetAIDetectGameEventsEnabled(bool value) {
    if (value != record->aiDetectGameEventsEnabled) {
        record->aiDetectGameEventsEnabled = value;
        emit AIDetectGameEventsEnabledChanged();
    }
}

std::vector<std::optional<uint64_t>> GameCardDataObject::AdapterIdsByPosition() const {
    std::vector<std::optional<uint64_t>> ids;
    if (context == nullptr) {
        return ids;
    }
    const QVariant list = context->contextProperty("modelAdapterList");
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
        if (ids[position] == record->aiSelectedAdapter) {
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
    if (*ids[position] != record->aiSelectedAdapter) {
        record->aiSelectedAdapter = *ids[position];
        emit AISelectedAdapterChanged();
    }
}

void GameCardDataObject::SetAIEffectIntensity(int value) {
    if (value != record->aiEffectIntensity) {
        record->aiEffectIntensity = value;
        emit AIEffectIntensityChanged();
    }
}

}  // namespace Corvane
