#pragma once

#include "Source/Platform/Rect.h"

#include <QRectF>

namespace Util {

// Rectangles given by origin and size in doubles (QRectF) and by integer corners.
// (x, y, width, height) -> (trunc(x), trunc(y), trunc(x + width), trunc(y + height)).
TRect<int> RectFromCGRect(const QRectF& rect);
// (x1, y1, x2, y2) -> (x1, y1, x2 - x1, y2 - y1).
QRectF CGRectFromRect(const TRect<int>& rect);
// A top-left-origin rectangle expressed with the bottom-left origin of the frame:
// (x1, frame height - y2, x2 - x1, y2 - y1).
QRectF FlippedCGRectFromRect(const TRect<int>& rect, const QRectF& frame);

}  // namespace Util
