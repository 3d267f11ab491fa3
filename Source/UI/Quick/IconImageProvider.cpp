#include "Source/UI/Quick/IconImageProvider.h"

#include "Source/UI/Quick/PlatformIconImageProvider.h"

namespace Util {

QPixmap IconImageProvider::requestPixmap(const QString&, QSize*, const QSize&) {
    return {};
}

IconImageProvider* CreateIconImageProvider() {
    return new PlatformIconImageProvider();
}

}  // namespace Util
