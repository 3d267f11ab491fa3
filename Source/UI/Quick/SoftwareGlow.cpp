#include "Source/UI/Quick/SoftwareGlow.h"

#include <QQmlEngine>

#include <algorithm>
#include <array>
#include <cmath>

namespace Corvane {

SoftwareGlow::SoftwareGlow(QQuickItem* parent) : SoftwarePaintedItem(parent) {}

void SoftwareGlow::Register() {
    static const bool registered = [] {
        qmlRegisterType<SoftwareGlow>("SoftwareGlow", 1, 0, "CorvaneSoftwareGlow");
        return true;
    }();
    (void)registered;
}

void SoftwareGlow::Layout(const QSize& size) {
    mGradientSteps.resize(static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()));
    mFade.resize(mGradientSteps.size());
    mVisibleColumns.assign(static_cast<size_t>(size.height()), {0, 0});
    const double glowWidth = mGlowSize.width();
    const double glowHeight = mGlowSize.height();
    const double diagonalSquared = std::max(glowWidth * glowWidth + glowHeight * glowHeight, 1.0);
    const double fadeRadius = std::max(std::min(glowWidth, glowHeight) * 0.25, 1.0);
    const double bandTop = glowHeight / 2 - mHiddenBandHeight / 2;
    const double bandBottom = glowHeight / 2 + mHiddenBandHeight / 2;
    size_t index = 0;
    for (int row = 0; row < size.height(); ++row) {
        const double y = mQuadOrigin.y() + row + 0.5;
        if (y - 0.5 >= bandTop && y + 0.5 <= bandBottom) {
            index += static_cast<size_t>(size.width());  // hidden: stays transparent
            continue;
        }
        for (int column = 0; column < size.width(); ++column, ++index) {
            const double x = mQuadOrigin.x() + column + 0.5;
            const double along = std::clamp((x * glowWidth + y * glowHeight) / diagonalSquared, 0.0, 1.0);
            const double distance = std::hypot(x - glowWidth / 2, y - glowHeight / 2);
            const double fade = std::clamp(1.0 - distance / fadeRadius, 0.0, 1.0);
            mGradientSteps[index] = static_cast<uint8_t>(std::lround(along * 255.0));
            mFade[index] = static_cast<uint8_t>(std::lround(fade * 255.0));
            if (mFade[index] != 0) {
                auto& visible = mVisibleColumns[static_cast<size_t>(row)];
                visible.first = visible.second == 0 ? column : visible.first;
                visible.second = column + 1;
            }
        }
    }
}

void SoftwareGlow::Paint(QImage& picture) {
    // The colour at each of the 256 steps along the gradient, then each pixel is its step's
    // colour faded by its alpha (premultiplied).
    const Rgb left(mLeftColor);
    const Rgb middle(mMiddleColor);
    const Rgb right(mRightColor);
    std::array<QRgb, 256> colours;
    for (size_t step = 0; step < colours.size(); ++step) {
        const float along = static_cast<float>(step) / 255.0f;
        if (!mThreeColours) {
            colours[step] = Mix(left, right, along);
        } else if (along < 0.5f) {
            colours[step] = Mix(left, middle, along * 2.0f);
        } else {
            colours[step] = Mix(middle, right, along * 2.0f - 1.0f);
        }
    }
    // Only the columns the fade reaches are written: the rest of the picture stays transparent
    // from the layout.
    const size_t width = static_cast<size_t>(picture.width());
    for (int row = 0; row < picture.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        const size_t rowStart = static_cast<size_t>(row) * width;
        const uint8_t* steps = mGradientSteps.data() + rowStart;
        const uint8_t* fades = mFade.data() + rowStart;
        const auto [first, end] = mVisibleColumns[static_cast<size_t>(row)];
        for (int column = first; column < end; ++column) {
            line[column] = Scaled(colours[steps[column]], fades[column]);
        }
    }
}

}  // namespace Corvane
