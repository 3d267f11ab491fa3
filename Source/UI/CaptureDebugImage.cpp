#include "Source/UI/CaptureDebugImage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Source/Graphics/OpaqueCopy.h"
#include "Source/Platform/Executor.h"
#include "Source/UI/CaptureFrameBitmap.h"

namespace Corvane {

namespace {

float AreaSize(const DebugArea& area) {
    return (area.x1 - area.x0) * (area.y1 - area.y0);
}

std::vector<DebugArea> LargestFirst(std::vector<DebugArea> areas) {
    std::stable_sort(areas.begin(), areas.end(),
                     [](const DebugArea& a, const DebugArea& b) { return AreaSize(a) > AreaSize(b); });
    return areas;
}

}  // namespace

CaptureDebugImage::CaptureSinkProxy::CaptureSinkProxy(CaptureDebugImage* item, std::shared_ptr<Util::Executor> executor)
    : mItem(item), mExecutor(std::move(executor)) {}

void CaptureDebugImage::CaptureSinkProxy::OnCaptureData(const ScreenCapture::FrameSet& frames) {
    // Checked here too, so that a hidden window costs the capturer nothing.
    if (frames.empty() || !mItem->isVisible()) {
        return;
    }
    DebugFrames readable;
    readable.reserve(frames.size());
    for (const auto& [display, frame] : frames) {
        readable.emplace_back(display, std::make_shared<CaptureFrameBitmap>(frame));
    }
    OnCaptureData(readable);
}

void CaptureDebugImage::CaptureSinkProxy::OnCaptureData(const DebugFrames& frames) {
    int idle = 0;
    if (!mItem->isVisible() || frames.empty() || !mBusy.compare_exchange_strong(idle, 1)) {
        return;
    }
    const bool copied = CopyFrames(frames);
    mBusy.store(0);
    if (copied) {
        RequestRepaint();
    }
}

bool CaptureDebugImage::CaptureSinkProxy::CopyFrames(const DebugFrames& frames) {
    if (mEntries.size() < frames.size()) {
        mEntries.resize(frames.size());
    }
    int left = frames.front().first.bounds.x1;
    int top = frames.front().first.bounds.y1;
    int right = frames.front().first.bounds.x2;
    int bottom = frames.front().first.bounds.y2;
    for (const auto& [display, bitmap] : frames) {
        left = std::min(left, display.bounds.x1);
        top = std::min(top, display.bounds.y1);
        right = std::max(right, display.bounds.x2);
        bottom = std::max(bottom, display.bounds.y2);
    }
    const double itemWidth = mItem->width();
    const double itemHeight = mItem->height();
    const double boxWidth = std::max(1, right - left);
    const double boxHeight = std::max(1, bottom - top);
    const double scale = std::min(itemWidth / boxWidth, itemHeight / boxHeight);
    const double offsetX = -left * scale + (itemWidth - boxWidth * scale) / 2.0;
    const double offsetY = -top * scale + (itemHeight - boxHeight * scale) / 2.0;

    for (size_t i = 0; i < frames.size(); ++i) {
        const Util::Display& display = frames[i].first;
        IDebugBitmap* bitmap = frames[i].second.get();
        Entry& entry = mEntries[i];
        const int x = static_cast<int>(display.bounds.x1 * scale + offsetX);
        const int y = static_cast<int>(display.bounds.y1 * scale + offsetY);
        entry.placement = QRect(QPoint(x, y), QPoint(static_cast<int>(x + display.width * scale) - 1,
                                                     static_cast<int>(y + display.height * scale) - 1));
        if (bitmap == nullptr || !bitmap->LockRead()) {
            return false;
        }
        const int width = bitmap->Width();
        const int height = bitmap->Height();
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        entry.pixels.resize(rowBytes * static_cast<size_t>(height));
        Graphics::CopyOpaque(bitmap->Pixels(), static_cast<std::uint32_t>(bitmap->RowBytes()), width, height,
                             entry.pixels.data());
        // A little-endian BGRA word is Qt's ARGB32; RGBA is byte for byte RGBA8888.
        const QImage::Format format =
            bitmap->Format() == Graphics::PixelFormat::RGBA ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
        entry.image = QImage(entry.pixels.data(), width, height, static_cast<qsizetype>(rowBytes), format);
        bitmap->Unlock();
    }
    return true;
}

void CaptureDebugImage::CaptureSinkProxy::RequestRepaint() {
    if (QThread::currentThread() == mItem->thread()) {
        mItem->update();
        return;
    }
    if (mExecutor) {
        QPointer<CaptureDebugImage> item(mItem);
        mExecutor->QueueTask([item] {
            if (item) {
                item->update();
            }
        });
    }
}

CaptureDebugImage::CaptureDebugImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void CaptureDebugImage::Init(const std::shared_ptr<ICaptureAreaSource>& areas,
                             const std::shared_ptr<CaptureSinkProxy>& proxy) {
    mAreas = areas;
    mProxy = proxy;
}

void CaptureDebugImage::Deinit() {
    mAreas.reset();
    mProxy.reset();
}

void CaptureDebugImage::paint(QPainter* painter) {
    painter->fillRect(QRectF(0, 0, width(), height()), QColor(0, 0, 0));
    if (!mProxy) {
        return;
    }
    if (!mAreaView) {
        PaintFrames(painter);
    }
    if (mAreas) {
        PaintAreas(painter);
    }
}

void CaptureDebugImage::PaintFrames(QPainter* painter) {
    int idle = 0;
    while (!mProxy->mBusy.compare_exchange_weak(idle, 1)) {
        idle = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const CaptureSinkProxy::Entry& entry : mProxy->mEntries) {
        if (!entry.image.isNull()) {
            painter->drawImage(entry.placement, entry.image);
        }
    }
    mProxy->mBusy.store(0);
}

void CaptureDebugImage::PaintAreas(QPainter* painter) {
    std::vector<DebugArea> areas;
    std::vector<std::vector<DebugArea>> perDisplay;
    mAreas->CopyAreas(areas, perDisplay);
    painter->setPen(Qt::white);
    const double w = width();
    const double h = height();
    if (mAreaView) {
        const std::vector<DebugArea> sorted = LargestFirst(areas);
        for (const DebugArea& area : sorted) {
            painter->fillRect(QRectF(area.x0 * w, area.y0 * h, (area.x1 - area.x0) * w, (area.y1 - area.y0) * h),
                              QColor(static_cast<int>(area.red * 255), static_cast<int>(area.green * 255),
                                     static_cast<int>(area.blue * 255)));
        }
        for (const DebugArea& area : sorted) {
            painter->drawRect(QRectF(area.x0 * w, area.y0 * h, (area.x1 - area.x0) * w, (area.y1 - area.y0) * h));
        }
        return;
    }
    const auto& entries = mProxy->mEntries;
    for (size_t d = 0; d < entries.size() && d < perDisplay.size(); ++d) {
        const QRect& placement = entries[d].placement;
        for (const DebugArea& area : LargestFirst(perDisplay[d])) {
            painter->drawRect(
                QRectF(area.x0 * placement.width() + placement.left(), area.y0 * placement.height() + placement.top(),
                       (area.x1 - area.x0) * placement.width(), (area.y1 - area.y0) * placement.height()));
        }
    }
}

void CaptureDebugImage::mousePressEvent(QMouseEvent* event) {
    mAreaView = !mAreaView;
    update();
    event->accept();
}

}  // namespace Corvane
