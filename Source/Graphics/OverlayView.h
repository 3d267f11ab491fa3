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
    const QRectF& ValidSelectZone() const { return mValidSelectZone; }
    const QRectF& UserSelectZone() const { return mUserSelectZone; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Track(const QPointF& point);

    QPixmap mSnapshot;
    QRectF mValidSelectZone;  // top-left origin, view pixels
    QRectF mUserSelectZone;   // all zero while nothing is selected
    unsigned mMinWidth;
    unsigned mMinHeight;
    std::function<void()> mClose;
    bool mDragging = false;
    QPointF mDragStart;
};

}  // namespace Graphics
