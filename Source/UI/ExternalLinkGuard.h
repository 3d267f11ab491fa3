#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace Corvane {

// Decides which links from texts shown in the window may be handed to the desktop. Message texts
// can come from the online services, so only web pages over https, mail addresses and the files
// the program ships itself (named by the caller) are opened; other file, custom-scheme and
// plain-http links are refused.
class ExternalLinkGuard {
public:
    // The link as a URL to open, or an invalid URL when it must not be opened. A file link opens
    // only when it is one of `ownFiles` exactly.
    static QUrl Check(const QString& link, const QList<QUrl>& ownFiles = {});
};

}  // namespace Corvane
