#include "Source/UI/IconImageProvider.h"

#include "Source/UI/PlatformIconImageProvider.h"

namespace Util {

QPixmap IconImageProvider::requestPixmap(const QString&, QSize*, const QSize&) {
    return {};
}

IconImageProvider* CreateIconImageProvider() {
    return new PlatformIconImageProvider();
}

}  // namespace Util
