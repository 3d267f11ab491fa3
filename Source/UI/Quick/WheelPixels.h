#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QUrl>

namespace Corvane {

// The pixels of the colour picker's wheel picture for QML ("CorvaneWheelPixels" in the module
// "WheelPixels" 1.0), decoded once from `source` (resolved against the QML file that sets it).
// A Canvas cannot serve here: its images are drawn by the scene graph's render loop and are never
// read back under the software scene graph or without a shown window, so its pixel data stays
// empty; a picture decoded here reads the same on every backend.
class WheelPixels : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(CorvaneWheelPixels)
    Q_PROPERTY(QUrl source READ GetSource WRITE SetSource NOTIFY PixelsChanged)
    Q_PROPERTY(bool ready READ IsReady NOTIFY PixelsChanged)
    Q_PROPERTY(int imageWidth READ GetImageWidth NOTIFY PixelsChanged)
    Q_PROPERTY(int imageHeight READ GetImageHeight NOTIFY PixelsChanged)

public:
    explicit WheelPixels(QObject* parent = nullptr);
    static void Register();

    QUrl GetSource() const { return mSource; }
    void SetSource(const QUrl& source);
    bool IsReady() const { return !mPixels.isNull(); }
    int GetImageWidth() const { return mPixels.width(); }
    int GetImageHeight() const { return mPixels.height(); }

    // The picture's pixel under the point (x, y) of the picture shown at shownWidth × shownHeight,
    // made opaque: column floor(imageWidth / shownWidth × x), row likewise, kept inside the
    // picture. Opaque black while no picture is read.
    Q_INVOKABLE QColor colourAt(qreal x, qreal y, qreal shownWidth, qreal shownHeight) const;

    void classBegin() override {}
    void componentComplete() override;

signals:
    void PixelsChanged();

private:
    void Load();

    QUrl mSource;
    QImage mPixels;  // RGBA, 8 bits a channel, not premultiplied
    bool mComplete = false;
};

}  // namespace Corvane
