#include "Source/UI/SoftwarePaintedItem.h"

namespace Corvane {

SoftwarePaintedItem::SoftwarePaintedItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFillColor(Qt::transparent);
}

SoftwarePaintedItem::Rgb::Rgb(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    red = static_cast<float>(rgb.redF());
    green = static_cast<float>(rgb.greenF());
    blue = static_cast<float>(rgb.blueF());
}

QRgb SoftwarePaintedItem::Mix(const Rgb& from, const Rgb& to, float weight) {
    const auto channel = [weight](float a, float b) { return static_cast<int>((a + (b - a) * weight) * 255.0f + 0.5f); };
    return qRgb(channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue));
}

bool SoftwarePaintedItem::TakeGeometryChange() {
    const bool changed = mGeometryChanged;
    mGeometryChanged = false;
    return changed;
}

void SoftwarePaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue) {
        update();
    }
}

}  // namespace Corvane
