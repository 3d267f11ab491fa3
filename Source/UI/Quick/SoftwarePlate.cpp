#include "Source/UI/Quick/SoftwarePlate.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvane {

namespace {

constexpr int kSubsamples = 4;  // per side of a pixel, for the coverage of the rounded corners

// How much of the pixel at (column, row) the rounded rectangle of `size` and `radius` covers.
uint8_t Coverage(int column, int row, const QSize& size, double radius) {
    int inside = 0;
    for (int i = 0; i < kSubsamples; ++i) {
        for (int j = 0; j < kSubsamples; ++j) {
            const double x = column + (i + 0.5) / kSubsamples;
            const double y = row + (j + 0.5) / kSubsamples;
            // The nearest point of the rectangle shrunk by the radius: within the radius of it
            // is inside the rounded shape.
            const double nearestX = std::clamp(x, radius, size.width() - radius);
            const double nearestY = std::clamp(y, radius, size.height() - radius);
            const double dx = x - nearestX;
            const double dy = y - nearestY;
            inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
        }
    }
    return static_cast<uint8_t>((inside * 255 + kSubsamples * kSubsamples / 2) / (kSubsamples * kSubsamples));
}

}  // namespace

SoftwarePlate::SoftwarePlate(QQuickItem* parent) : SoftwarePaintedItem(parent) {}

void SoftwarePlate::Register() {
    static const bool registered = [] {
        qmlRegisterType<SoftwarePlate>("SoftwarePlate", 1, 0, "CorvaneSoftwarePlate");
        return true;
    }();
    (void)registered;
}

void SoftwarePlate::Layout(const QSize& size) {
    mRow.resize(static_cast<size_t>(size.width()));
    mCoverage.resize(static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()));
    mFullRows.assign(static_cast<size_t>(size.height()), true);
    const double radius = std::clamp(mRadius, 0.0, std::min(size.width(), size.height()) / 2.0);
    size_t index = 0;
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column, ++index) {
            mCoverage[index] = Coverage(column, row, size, radius);
            mFullRows[static_cast<size_t>(row)] = mFullRows[static_cast<size_t>(row)] && mCoverage[index] == 255;
        }
    }
}

void SoftwarePlate::ComputeRow() {
    const Rgb left(mLeftColor);
    const Rgb middle(mMiddleColor);
    const Rgb right(mRightColor);
    const QColor base = mColor.toRgb();
    const float baseAlpha = static_cast<float>(base.alphaF());
    const float opacity = std::clamp(static_cast<float>(mGradientOpacity), 0.0f, 1.0f);
    const float under = baseAlpha * (1.0f - opacity);  // what the base colour adds, premultiplied
    const auto channel = [](float value) { return static_cast<int>(value * 255.0f + 0.5f); };
    const size_t width = mRow.size();
    for (size_t column = 0; column < width; ++column) {
        const float along = (static_cast<float>(column) + 0.5f) / static_cast<float>(width);
        const QRgb gradient = along < 0.5f ? Mix(left, middle, along * 2.0f) : Mix(middle, right, along * 2.0f - 1.0f);
        mRow[column] = qRgba(channel(qRed(gradient) / 255.0f * opacity + static_cast<float>(base.redF()) * under),
                             channel(qGreen(gradient) / 255.0f * opacity + static_cast<float>(base.greenF()) * under),
                             channel(qBlue(gradient) / 255.0f * opacity + static_cast<float>(base.blueF()) * under),
                             channel(opacity + under));
    }
}

void SoftwarePlate::Paint(QImage& picture) {
    ComputeRow();
    const size_t width = mRow.size();
    for (int row = 0; row < picture.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        if (mFullRows[static_cast<size_t>(row)]) {
            std::memcpy(line, mRow.data(), width * sizeof(QRgb));
            continue;
        }
        const uint8_t* coverage = mCoverage.data() + static_cast<size_t>(row) * width;
        for (size_t column = 0; column < width; ++column) {
            line[column] = Scaled(mRow[column], coverage[column]);
        }
    }
}

}  // namespace Corvane
