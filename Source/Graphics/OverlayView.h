#pragma once

#include "Source/Platform/Rect.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace Graphics {

// The overlay's window on one screen: the frozen snapshot of the screen, everything of the valid
// zone outside the selection darkened, the selection framed with a dashed white line. A drag that
// starts inside the valid zone selects; a large enough selection, or Escape, closes the overlay.
class OverlayView : public QWidget {
public:
    OverlayView(const QRect& frame, QPixmap snapshot, const Util::TRect<int>& validSelectZone, unsigned minWidth,
                unsigned minHeight, std::function<void()> close);

    bool done = false;  // set when the overlay closes; ends a drag in progress
    const QRectF& ValidSelectZone() const { return validSelectZone_; }
    const QRectF& UserSelectZone() const { return userSelectZone_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Track(const QPointF& point);

    QPixmap snapshot_;
    QRectF validSelectZone_;   // top-left origin, view pixels
    QRectF userSelectZone_;    // all zero while nothing is selected
    unsigned minWidth_;
    unsigned minHeight_;
    std::function<void()> close_;
    bool dragging_ = false;
    QPointF dragStart_;
};

}  // namespace Graphics
