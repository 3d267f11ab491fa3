#include "Source/UI/Quick/PlatformIconImageProvider.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>

namespace Util {

QPixmap PlatformIconImageProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) {
    QImageReader reader(id);
    if (!reader.canRead()) {
        return {};
    }
    QImage image;
    if (requestedSize.width() > 0 && requestedSize.height() > 0) {
        // The icon machinery chooses among the sizes the file holds and only ever scales down.
        const QIcon icon(id);
        image = icon.pixmap(requestedSize).toImage();
    } else {
        image = reader.read();
    }
    if (image.isNull()) {
        return {};
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (size != nullptr) {
        *size = image.size();
    }
    return QPixmap::fromImage(image);
}

}  // namespace Util
