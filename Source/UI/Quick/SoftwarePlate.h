#pragma once

#include "Source/UI/Quick/SoftwarePaintedItem.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>

#include <cstdint>
#include <vector>

namespace Corvane {

// The main menu's area-card plate for Qt Quick's software scene graph ("CorvaneSoftwarePlate" in
// the module "SoftwarePlate" 1.0): a rounded rectangle of a base colour with a horizontal gradient
// of three opaque colours over it at an opacity, as the plate and its gradient draw under OpenGL. The
// software scene graph would fill the rounded gradient as an antialiased path at every new live
// colour; this item keeps each pixel's coverage of the rounded corners and paints a new colour as
// one row of colours, copied down the plate and faded into the corners.
class SoftwarePlate : public Corvane::SoftwarePaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvaneSoftwarePlate)
    Q_PROPERTY(QColor color READ GetColor WRITE SetColor NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor leftColor READ GetLeftColor WRITE SetLeftColor NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor middleColor READ GetMiddleColor WRITE SetMiddleColor NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor rightColor READ GetRightColor WRITE SetRightColor NOTIFY AppearanceChanged)
    Q_PROPERTY(qreal gradientOpacity READ GetGradientOpacity WRITE SetGradientOpacity NOTIFY AppearanceChanged)
    Q_PROPERTY(qreal radius READ GetRadius WRITE SetRadius NOTIFY AppearanceChanged)

public:
    explicit SoftwarePlate(QQuickItem* parent = nullptr);
    static void Register();

    QColor GetColor() const { return mColor; }
    QColor GetLeftColor() const { return mLeftColor; }
    QColor GetMiddleColor() const { return mMiddleColor; }
    QColor GetRightColor() const { return mRightColor; }
    qreal GetGradientOpacity() const { return mGradientOpacity; }
    qreal GetRadius() const { return mRadius; }
    void SetColor(const QColor& colour) { Set(mColor, colour); }
    void SetLeftColor(const QColor& colour) { Set(mLeftColor, colour); }
    void SetMiddleColor(const QColor& colour) { Set(mMiddleColor, colour); }
    void SetRightColor(const QColor& colour) { Set(mRightColor, colour); }
    void SetGradientOpacity(qreal opacity) { Set(mGradientOpacity, opacity); }
    void SetRadius(qreal radius) { Set(mRadius, radius, true); }

protected:
    void Layout(const QSize& size) override;
    void Paint(QImage& picture) override;

private:
    // The premultiplied colour of each column: the gradient at its opacity over the base colour
    // (the gradient runs over the whole width, sampled at the centre of each column).
    void ComputeRow();

    QColor mColor = Qt::transparent;
    QColor mLeftColor;
    QColor mMiddleColor;
    QColor mRightColor;
    qreal mGradientOpacity = 1;
    qreal mRadius = 0;
    std::vector<QRgb> mRow;
    std::vector<uint8_t> mCoverage;  // per pixel: how much of it the rounded shape covers, 0..255
    std::vector<bool> mFullRows;     // per row: whether the shape covers all of it
};

}  // namespace Corvane
