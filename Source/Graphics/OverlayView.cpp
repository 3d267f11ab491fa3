#include "Source/Graphics/OverlayView.h"

#include "Source/Graphics/RectConversions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace Graphics {

OverlayView::OverlayView(const QRect& frame, QPixmap snapshot, const Util::TRect<int>& validSelectZone,
                         unsigned minWidth, unsigned minHeight, std::function<void()> close)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::X11BypassWindowManagerHint),
      mSnapshot(std::move(snapshot)),
      mValidSelectZone(Util::CGRectFromRect(validSelectZone)),
      mMinWidth(minWidth),
      mMinHeight(minHeight),
      mClose(std::move(close)) {
    setGeometry(frame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void OverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), mSnapshot);
    const QColor dim(0, 0, 0, 128);
    const QRectF valid = Util::CGRectFromRect(Util::RectFromCGRect(mValidSelectZone));
    const Util::TRect<int> selection = Util::RectFromCGRect(mUserSelectZone);
    if (selection.Width() * selection.Height() == 0) {
        painter.fillRect(valid, dim);
        return;
    }
    const QRectF chosen = valid.intersected(Util::CGRectFromRect(selection));
    // The four bands of the valid zone around the selection.
    painter.fillRect(QRectF(valid.x(), valid.y(), valid.width(), chosen.y() - valid.y()), dim);
    painter.fillRect(QRectF(valid.x(), chosen.bottom(), valid.width(), valid.bottom() - chosen.bottom()), dim);
    painter.fillRect(QRectF(valid.x(), chosen.y(), chosen.x() - valid.x(), chosen.height()), dim);
    painter.fillRect(QRectF(chosen.right(), chosen.y(), valid.right() - chosen.right(), chosen.height()), dim);
    QPen pen(Qt::white, 3);
    pen.setDashPattern({7.0 / 3, 7.0 / 3});  // 7-pixel dashes and gaps at line width 3
    painter.setPen(pen);
    painter.drawRect(chosen);
}

void OverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QRectF valid = Util::CGRectFromRect(Util::RectFromCGRect(mValidSelectZone));
    if (!valid.contains(event->position())) {
        return;
    }
    mDragging = true;
    mDragStart = event->position();
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
    if (mDragging && !done) {
        Track(event->position());
    }
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (!mDragging || event->button() != Qt::LeftButton) {
        return;
    }
    mDragging = false;
    if (done) {
        return;
    }
    Track(event->position());
    const Util::TRect<int> selection = Util::RectFromCGRect(mUserSelectZone);
    if (static_cast<unsigned>(selection.Height()) > mMinHeight &&
        static_cast<unsigned>(selection.Width()) > mMinWidth) {
        mClose();
    }
}

void OverlayView::Track(const QPointF& point) {
    const Util::TRect<int> selection{
        static_cast<int>(std::min(point.x(), mDragStart.x())), static_cast<int>(std::min(point.y(), mDragStart.y())),
        static_cast<int>(std::max(point.x(), mDragStart.x())), static_cast<int>(std::max(point.y(), mDragStart.y()))};
    mUserSelectZone = Util::CGRectFromRect(selection);
    update();
}

void OverlayView::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void OverlayView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        mClose();
    }
}

}  // namespace Graphics
