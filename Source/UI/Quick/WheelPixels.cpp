#include "Source/UI/Quick/WheelPixels.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFile>

#include <algorithm>
#include <cmath>

namespace Corvane {

namespace {

int PixelIndex(qreal position, int pixels, qreal shown) {
    if (!(shown > 0) || !std::isfinite(position)) {
        return 0;
    }
    const double index = std::floor(pixels / shown * position);
    return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(pixels - 1)));
}

}  // namespace

WheelPixels::WheelPixels(QObject* parent) : QObject(parent) {}

void WheelPixels::Register() {
    static const bool registered = [] {
        qmlRegisterType<WheelPixels>("WheelPixels", 1, 0, "CorvaneWheelPixels");
        return true;
    }();
    (void)registered;
}

void WheelPixels::SetSource(const QUrl& source) {
    if (source == mSource) {
        return;
    }
    mSource = source;
    if (mComplete) {
        Load();
    }
    emit PixelsChanged();
}

void WheelPixels::componentComplete() {
    mComplete = true;
    Load();
    emit PixelsChanged();
}

void WheelPixels::Load() {
    mPixels = QImage();
    if (mSource.isEmpty()) {
        return;
    }
    const QQmlContext* context = qmlContext(this);
    const QUrl resolved = context != nullptr ? context->resolvedUrl(mSource) : mSource;
    const QString path = QQmlFile::urlToLocalFileOrQrc(resolved);
    const QImage picture(path);
    if (picture.isNull()) {
        qWarning().noquote() << "The colour wheel's picture cannot be read:" << resolved.toString();
        return;
    }
    mPixels = picture.convertToFormat(QImage::Format_RGBA8888);
}

QColor WheelPixels::colourAt(qreal x, qreal y, qreal shownWidth, qreal shownHeight) const {
    if (mPixels.isNull()) {
        return QColor(0, 0, 0);
    }
    const int column = PixelIndex(x, mPixels.width(), shownWidth);
    const int row = PixelIndex(y, mPixels.height(), shownHeight);
    const uchar* pixel = mPixels.constScanLine(row) + static_cast<ptrdiff_t>(column) * 4;
    return QColor(pixel[0], pixel[1], pixel[2]);
}

}  // namespace Corvane
