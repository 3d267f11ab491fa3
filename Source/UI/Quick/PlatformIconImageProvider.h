#pragma once

#include "Source/UI/Quick/IconImageProvider.h"

namespace Util {

// Reads the picture file named by the id with Qt's image readers. Of a file that holds several
// sizes (an icon file) it takes the best one for the requested size, never scaling a picture up,
// so the result may be smaller than asked; that size is what is reported. A file that cannot be
// read gives an empty pixmap and leaves the reported size alone. Keeps no state between requests.
class PlatformIconImageProvider : public IconImageProvider {
public:
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace Util
