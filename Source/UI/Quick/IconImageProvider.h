#pragma once

#include <QQuickImageProvider>

namespace Util {

// The image provider "Icon" of the QML screens: "image://Icon/<file path>" shows the picture of
// that file (an application's icon, for instance). This base shows nothing; the platform provider
// reads the files.
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// A new platform provider; the QML engine that it is added to owns it.
IconImageProvider* CreateIconImageProvider();

}  // namespace Util
