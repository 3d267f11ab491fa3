#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "Source/UI/CaptureDebugImage.h"

namespace CorvaneShot {

// Hands the capture debug view a captured frame as a capture method does (a bitmap over a pixel
// buffer, read through the view's frame reader), in the byte order a screen cast may deliver.
class FakeCaptureFrames : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Attaches the item (a CorvaneCaptureDebugImage) and gives it one 640 x 360 frame of four
    // quarters, red, green, blue and white, in `byteOrder`: "BGRA", "BGRx", "RGBA" or "RGBx".
    Q_INVOKABLE void show(QObject* item, const QString& byteOrder);

private:
    std::shared_ptr<Corvane::CaptureDebugImage::CaptureSinkProxy> mProxy;
};

}  // namespace CorvaneShot
