#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRgb>

#include <array>

namespace Corvane {

// Base of the items that paint for Qt Quick's software scene graph what a shader or a path fill
// draws elsewhere. A changed property repaints the item in the frame that shows it; a hidden item
// is repainted only when it is shown again. The picture is handed to the scene graph as a texture
// that shares its pixels and is drawn unscaled: two pictures take turns, so that the one painted
// is never the one the scene graph still holds, and no frame copies or clears a picture.
class SoftwarePaintedItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit SoftwarePaintedItem(QQuickItem* parent = nullptr);

    // Paints the next picture, as a frame does, and answers it.
    const QImage& PaintFrame();

signals:
    void AppearanceChanged();

protected:
    // An opaque colour as floating-point channels, for mixing.
    struct Rgb {
        float red, green, blue;
        explicit Rgb(const QColor& colour);
    };
    // The opaque colour `weight` of the way from `from` to `to`.
    static QRgb Mix(const Rgb& from, const Rgb& to, float weight);
    // All four channels of a pixel scaled by factor / 255, two channels per multiplication: an
    // opaque colour premultiplied by an alpha, or a premultiplied pixel given a coverage.
    static QRgb Scaled(QRgb pixel, uint factor) {
        uint redBlue = (pixel & 0xff00ff) * factor;
        redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        uint alphaGreen = ((pixel >> 8) & 0xff00ff) * factor;
        alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        return alphaGreen | redBlue;
    }

    // Sets a property; `geometry` marks a change of what the pixels are computed from.
    template <typename T>
    void Set(T& member, const T& value, bool geometry = false) {
        if (member == value) {
            return;
        }
        member = value;
        mGeometryChanged = mGeometryChanged || geometry;
        emit AppearanceChanged();
        if (isVisible()) {
            update();
        }
    }

    // Computes what the pixels of a picture of `size` depend on but the colours. Both pictures
    // start transparent after it.
    virtual void Layout(const QSize& size) = 0;
    // Paints the colours into a picture of the size last laid out. It holds what this item painted
    // two frames before (or is transparent after a layout).
    virtual void Paint(QImage& picture) = 0;

    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    std::array<QImage, 2> mPictures;
    size_t mNextPicture = 0;
    bool mGeometryChanged = true;
};

}  // namespace Corvane
