#include "tools/corvane-shot/FakeWheelPlacement.h"

#include <QColor>
#include <QImage>
#include <QVariantMap>

#include <vector>

#include "Source/UI/LocateColorsOnWheel.h"

namespace CorvaneShot {

FakeWheelPlacement::FakeWheelPlacement(QObject* parent)
    : QObject(parent), mPicker(QImage(":/UI/Images/DailyUI/IMG_color_picker@2x.png")) {}

QVariantList FakeWheelPlacement::placed(const QVariantList& records) const {
    std::vector<std::vector<Corvane::ColorTarget>> targets;
    for (const QVariant& record : records) {
        std::vector<Corvane::ColorTarget>& group = targets.emplace_back();
        for (const QVariant& value : record.toMap().value("color").toList()) {
            const QColor color =
                value.canConvert<QColor>() ? value.value<QColor>() : QColor::fromString(value.toString());
            group.push_back({static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                             static_cast<float>(color.blueF())});
        }
    }
    std::vector<std::vector<Corvane::WheelLocation>> found;
    Corvane::LocateColorsOnWheel(mPicker.GetImage(), targets, found);
    QVariantList result;
    for (qsizetype i = 0; i < records.size(); ++i) {
        std::vector<QPoint> positions;
        for (const Corvane::WheelLocation& location : found[static_cast<size_t>(i)]) {
            positions.emplace_back(static_cast<int>(location.x), static_cast<int>(location.y));
        }
        const Corvane::ScenePickerData::DropletPlaces places = mPicker.DropletsAt(positions);
        QVariantMap record = records[i].toMap();
        record["color"] = places.colors;
        record["uv"] = places.uvs;
        result.append(record);
    }
    return result;
}

}  // namespace CorvaneShot
