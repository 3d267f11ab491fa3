#pragma once

#include <QString>
#include <QUrl>

namespace Corvane {

// Decides which links from texts shown in the window may be handed to the desktop. Message texts
// can come from the online services, so only web pages over https and mail addresses are opened;
// file, custom-scheme and plain-http links are refused.
class ExternalLinkGuard {
public:
    // The link as a URL to open, or an invalid URL when it must not be opened.
    static QUrl Check(const QString& link);
};

}  // namespace Corvane
