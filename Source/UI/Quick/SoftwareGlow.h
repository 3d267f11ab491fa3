#pragma once

#include "Source/UI/Quick/SoftwarePaintedItem.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>
#include <utility>
#include <vector>

namespace Corvane {

// The menu glow for Qt Quick's software scene graph, which draws no shader effects
// ("CorvaneSoftwareGlow" in the module "SoftwareGlow" 1.0). It covers the part of the glow item
// that is not transparent and paints what the glow's fragment shader draws there: the diagonal
// gradient of the live colours over the whole glow item, faded out radially from its centre to a
// quarter of its smaller side. The gradient position and the fade of each pixel are kept, so a
// new colour only looks up each pixel's colour.
class SoftwareGlow : public Corvane::SoftwarePaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvaneSoftwareGlow)
    Q_PROPERTY(QColor leftColor READ GetLeftColor WRITE SetLeftColor NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor middleColor READ GetMiddleColor WRITE SetMiddleColor NOTIFY AppearanceChanged)
    Q_PROPERTY(QColor rightColor READ GetRightColor WRITE SetRightColor NOTIFY AppearanceChanged)
    Q_PROPERTY(bool threeColours READ GetThreeColours WRITE SetThreeColours NOTIFY AppearanceChanged)
    // The whole glow item's size, and where this item lies in it.
    Q_PROPERTY(QSizeF glowSize READ GetGlowSize WRITE SetGlowSize NOTIFY AppearanceChanged)
    Q_PROPERTY(QPointF quadOrigin READ GetQuadOrigin WRITE SetQuadOrigin NOTIFY AppearanceChanged)
    // The height of an opaque band across this whole item, centred on the glow, that lies in front
    // of it: the rows it hides are not painted.
    Q_PROPERTY(qreal hiddenBandHeight READ GetHiddenBandHeight WRITE SetHiddenBandHeight NOTIFY AppearanceChanged)

public:
    explicit SoftwareGlow(QQuickItem* parent = nullptr);
    static void Register();

    QColor GetLeftColor() const { return mLeftColor; }
    QColor GetMiddleColor() const { return mMiddleColor; }
    QColor GetRightColor() const { return mRightColor; }
    bool GetThreeColours() const { return mThreeColours; }
    QSizeF GetGlowSize() const { return mGlowSize; }
    QPointF GetQuadOrigin() const { return mQuadOrigin; }
    qreal GetHiddenBandHeight() const { return mHiddenBandHeight; }
    void SetLeftColor(const QColor& colour) { Set(mLeftColor, colour); }
    void SetMiddleColor(const QColor& colour) { Set(mMiddleColor, colour); }
    void SetRightColor(const QColor& colour) { Set(mRightColor, colour); }
    void SetThreeColours(bool threeColours) { Set(mThreeColours, threeColours); }
    void SetGlowSize(const QSizeF& size) { Set(mGlowSize, size, true); }
    void SetQuadOrigin(const QPointF& origin) { Set(mQuadOrigin, origin, true); }
    void SetHiddenBandHeight(qreal height) { Set(mHiddenBandHeight, height, true); }

protected:
    void Layout(const QSize& size) override;
    void Paint(QImage& picture) override;

private:
    QColor mLeftColor;
    QColor mMiddleColor;
    QColor mRightColor;
    bool mThreeColours = false;
    QSizeF mGlowSize;
    QPointF mQuadOrigin;
    qreal mHiddenBandHeight = 0;
    std::vector<uint8_t> mGradientSteps;  // per pixel: the position along the gradient, 0..255
    std::vector<uint8_t> mFade;           // per pixel: the alpha of the radial fade, 0..255
    // Per row, the columns [first, second) where the fade is not 0; the rest stays transparent.
    std::vector<std::pair<int, int>> mVisibleColumns;
};

}  // namespace Corvane
