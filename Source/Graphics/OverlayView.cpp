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
      snapshot_(std::move(snapshot)),
      validSelectZone_(Util::CGRectFromRect(validSelectZone)),
      minWidth_(minWidth),
      minHeight_(minHeight),
      close_(std::move(close))
{
    setGeometry(frame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void OverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), snapshot_);
    const QColor dim(0, 0, 0, 128);
    const QRectF valid = Util::CGRectFromRect(Util::RectFromCGRect(validSelectZone_));
    const Util::TRect<int> selection = Util::RectFromCGRect(userSelectZone_);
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

void OverlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QRectF valid = Util::CGRectFromRect(Util::RectFromCGRect(validSelectZone_));
    if (!valid.contains(event->position())) {
        return;
    }
    dragging_ = true;
    dragStart_ = event->position();
}

void OverlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && !done) {
        Track(event->position());
    }
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) {
        return;
    }
    dragging_ = false;
    if (done) {
        return;
    }
    Track(event->position());
    const Util::TRect<int> selection = Util::RectFromCGRect(userSelectZone_);
    if (static_cast<unsigned>(selection.Height()) > minHeight_ && static_cast<unsigned>(selection.Width()) > minWidth_) {
        close_();
    }
}

void OverlayView::Track(const QPointF& point)
{
    const Util::TRect<int> selection{static_cast<int>(std::min(point.x(), dragStart_.x())),
                                     static_cast<int>(std::min(point.y(), dragStart_.y())),
                                     static_cast<int>(std::max(point.x(), dragStart_.x())),
                                     static_cast<int>(std::max(point.y(), dragStart_.y()))};
    userSelectZone_ = Util::CGRectFromRect(selection);
    update();
}

void OverlayView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void OverlayView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        close_();
    }
}

}  // namespace Graphics
