#include "Source/Graphics/RectConversions.h"

namespace Util {

TRect<int> RectFromCGRect(const QRectF& rect) {
    return {static_cast<int>(rect.x()), static_cast<int>(rect.y()), static_cast<int>(rect.x() + rect.width()),
            static_cast<int>(rect.y() + rect.height())};
}

QRectF CGRectFromRect(const TRect<int>& rect) {
    return QRectF(rect.x1, rect.y1, rect.Width(), rect.Height());
}

QRectF FlippedCGRectFromRect(const TRect<int>& rect, const QRectF& frame) {
    return QRectF(rect.x1, frame.height() - rect.y2, rect.Width(), rect.Height());
}

}  // namespace Util
