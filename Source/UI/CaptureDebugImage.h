#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <QRect>

#include <atomic>
#include <memory>
#include <vector>

#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"
#include "Source/UI/ICaptureDebugSources.h"

namespace Util {
class Executor;
}

namespace Corvane {

// The developer window's view of the latest captured frame of every display, arranged as the
// displays are, with the outlines of the capture areas; a click shows the areas filled with their
// analysed colours instead ("CorvaneCaptureDebugImage").
class CaptureDebugImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvaneCaptureDebugImage)
public:
    // Receives the capture passes (any thread) and keeps a copy of each display's frame. Registered
    // with the screen capturer as one of its sinks while developer mode is on.
    class CaptureSinkProxy : public ScreenCapture::IMultiScreenCaptureSink {
    public:
        struct Entry {
            QRect placement;
            std::vector<uint8_t> pixels;
            QImage image;
        };

        CaptureSinkProxy(CaptureDebugImage* item, std::shared_ptr<Util::Executor> executor);
        // The capturer's pass: the frames are read through CaptureFrameBitmap.
        void OnCaptureData(const ScreenCapture::FrameSet& frames) override;
        void OnCaptureData(const DebugFrames& frames);

    private:
        friend class CaptureDebugImage;
        bool CopyFrames(const DebugFrames& frames);
        void RequestRepaint();

        CaptureDebugImage* mItem;
        std::shared_ptr<Util::Executor> mExecutor;
        std::vector<Entry> mEntries;
        std::atomic<int> mBusy{0};
    };

    explicit CaptureDebugImage(QQuickItem* parent = nullptr);

    void Init(const std::shared_ptr<ICaptureAreaSource>& areas, const std::shared_ptr<CaptureSinkProxy>& proxy);
    void Deinit();
    bool GetAreaView() const { return mAreaView; }

    void paint(QPainter* painter) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PaintFrames(QPainter* painter);
    void PaintAreas(QPainter* painter);

    std::shared_ptr<ICaptureAreaSource> mAreas;
    std::shared_ptr<CaptureSinkProxy> mProxy;
    bool mAreaView = false;
};

}  // namespace Corvane
