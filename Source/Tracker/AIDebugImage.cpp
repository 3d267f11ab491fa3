#include "Source/Tracker/AIDebugImage.h"

#include "Source/Graphics/IBitmap.h"
#include "Source/Graphics/OpaqueCopy.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <thread>

namespace Corvane {

AIDebugImage::AIDebugImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void AIDebugImage::SetExecutor(std::shared_ptr<Util::Executor> aExecutor) {
    mExecutor = std::move(aExecutor);
}

bool AIDebugImage::TryTake() {
    uint8_t expected = 0;
    return mBusy.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

void AIDebugImage::Release() {
    mBusy.store(0, std::memory_order_release);
}

void AIDebugImage::Update(const std::shared_ptr<Graphics::IBitmap>& bitmap, const AIResult& aResult) {
    if (!TryTake()) {
        return;
    }
    mResult = aResult;
    const bool lockedHere = bitmap && !bitmap->IsLocked();
    if (!bitmap || (lockedHere && !bitmap->Lock())) {
        Util::Log("[AIDebugImage.Update] Unable to read texture!");
        Release();
        return;
    }
    std::uint32_t stride = 0;
    int width = 0;
    int height = 0;
    Graphics::PixelFormat format = Graphics::PixelFormat::BGRA;
    int bytesPerPixel = 0;
    const std::uint8_t* data = bitmap->GetPixels(stride, width, height, format, bytesPerPixel);
    if (data != nullptr && width > 0 && height > 0 && bytesPerPixel == 4) {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
        mPixels.resize(rowBytes * static_cast<std::size_t>(height));
        Graphics::CopyOpaque(data, stride, width, height, mPixels.data());
        // Blue-first pixels are a 32-bit ARGB word on this little-endian machine.
        const QImage::Format imageFormat =
            format == Graphics::PixelFormat::RGBA ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
        mImage = QImage(mPixels.data(), width, height, static_cast<qsizetype>(rowBytes), imageFormat);
    }
    if (lockedHere) {
        bitmap->Unlock();
    }
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        update();
    } else if (mExecutor) {
        QPointer<AIDebugImage> self(this);
        mExecutor->QueueTask([self] {
            if (self) {
                self->update();
            }
        });
    }
    Release();
}

void AIDebugImage::paint(QPainter* painter) {
    painter->fillRect(QRect(0, 0, static_cast<int>(width()), static_cast<int>(height())), Qt::black);
    while (!TryTake()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (mImage.width() > 0) {
        painter->drawImage(0, 0, mImage);
    }
    QString accuracy;
    QString classes;
    for (const AIDetection& detection : mResult.detections) {
        const bool shown = detection.score >= detection.threshold;
        if (shown) {
            painter->setPen(detection.unassigned ? Qt::red : Qt::green);
            painter->drawRect(
                QRect(QPoint(detection.left, detection.top), QPoint(detection.right - 1, detection.bottom - 1)));
        }
        accuracy += QString::asprintf("[%.2f] ", detection.score);
        const QString label = detection.name.empty()
                                  ? QString::asprintf("[%d] [%.2f]", detection.classIndex, detection.score)
                                  : QString::asprintf("[%s] [%.2f]", detection.name.c_str(), detection.score);
        classes += label;
        if (shown) {
            painter->drawText(detection.left, detection.top - 5, label);
        }
    }
    setProperty("infDuration", mResult.inferenceMs);
    setProperty("ppDuration", mResult.preProcessMs);
    setProperty("detectedClass", classes);
    setProperty("accuracy", accuracy);
    setProperty("rcDuration", mResult.inputMs);
    Release();
}

}  // namespace Corvane
