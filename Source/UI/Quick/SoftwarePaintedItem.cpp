#include "Source/UI/Quick/SoftwarePaintedItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace Corvane {

SoftwarePaintedItem::SoftwarePaintedItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

SoftwarePaintedItem::Rgb::Rgb(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    red = static_cast<float>(rgb.redF());
    green = static_cast<float>(rgb.greenF());
    blue = static_cast<float>(rgb.blueF());
}

QRgb SoftwarePaintedItem::Mix(const Rgb& from, const Rgb& to, float weight) {
    const auto channel = [weight](float a, float b) {
        return static_cast<int>((a + (b - a) * weight) * 255.0f + 0.5f);
    };
    return qRgb(channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue));
}

const QImage& SoftwarePaintedItem::PaintFrame() {
    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    if (mGeometryChanged || mPictures[0].size() != size) {
        mGeometryChanged = false;
        for (auto& picture : mPictures) {
            picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
        }
        Layout(size);
    }
    QImage& picture = mPictures[mNextPicture];
    mNextPicture = 1 - mNextPicture;
    if (!size.isEmpty()) {
        Paint(picture);
    }
    return picture;
}

QSGNode* SoftwarePaintedItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
    const QImage& picture = PaintFrame();
    if (picture.isNull()) {
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // Drawn pixel for pixel: without smoothing the software scene graph blends it fastest.
        node->setFiltering(QSGTexture::Nearest);
    }
    // The texture shares the picture's pixels. The node lets go of the previous texture, and with
    // it of the other picture, which the next frame paints.
    node->setTexture(window()->createTextureFromImage(picture));
    node->setRect(QRectF(QPointF(0, 0), picture.size()));
    return node;
}

void SoftwarePaintedItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue) {
        update();
    }
}

}  // namespace Corvane
