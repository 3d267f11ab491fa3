#include "Source/UI/ExternalLinkGuard.h"

namespace Corvane {

QUrl ExternalLinkGuard::Check(const QString& link, const QList<QUrl>& ownFiles) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) {
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") && !url.host().isEmpty()) {
        return url;
    }
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty()) {
        return url;
    }
    if (url.isLocalFile() && ownFiles.contains(url)) {
        return url;
    }
    return {};
}

}  // namespace Corvane
