#include "Source/Tracker/GameCardDataObject.h"

#include <QQmlContext>
#include <QVariant>

namespace Corvane {

GameCardDataObject::GameCardDataObject(std::shared_ptr<ProcessToTrack> record, QQmlContext* context)
    : record(std::move(record)), context(context) {}

QString GameCardDataObject::GetIconSource() const { return QString::fromStdString(record->iconSource); }

QString GameCardDataObject::GetGameTitle() const { return QString::fromStdString(record->gameTitle); }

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

QList<uint64_t> GameCardDataObject::AdapterIds() const {
    QList<uint64_t> ids;
    if (context == nullptr) {
        return ids;
    }
    const QVariant list = context->contextProperty("modelAdapterList");
    for (const QVariant& item : list.toList()) {
        QVariant id = item;
        if (item.canConvert<QObject*>() && item.value<QObject*>() != nullptr) {
            id = item.value<QObject*>()->property("id");
        } else if (item.typeId() == QMetaType::QVariantMap) {
            id = item.toMap().value("id");
        }
        ids.append(id.toULongLong());
    }
    return ids;
}

int GameCardDataObject::GetAISelectedAdapter() const {
    const QList<uint64_t> ids = AdapterIds();
    const auto position = ids.indexOf(record->aiSelectedAdapter);
    return position < 0 ? 0 : static_cast<int>(position);
}

void GameCardDataObject::SetAISelectedAdapter(int position) {
    const QList<uint64_t> ids = AdapterIds();
    if (position < 0 || position >= ids.size()) {
        return;
    }
    const uint64_t id = ids[position];
    if (id != record->aiSelectedAdapter) {
        record->aiSelectedAdapter = id;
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
