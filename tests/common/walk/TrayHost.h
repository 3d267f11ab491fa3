#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace corvane::test::walk {

// The desktop's tray host on the test's private session bus (a StatusNotifierWatcher): says that a
// host is there, and keeps the services of the tray icons that register.
class TrayHost : public QDBusVirtualObject {
public:
    bool Start(const std::string& busAddress);
    ~TrayHost() override;

    QString introspect(const QString&) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    QVariant Property(const QString& name) const;

    inline static const QString kConnection = QStringLiteral("corvane-test-tray-host");
    inline static const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    inline static const QString kPath = QStringLiteral("/StatusNotifierWatcher");
    // No connection until Start: naming one starts Qt's D-Bus thread, which reads the environment
    // as it starts, while the fixtures still set it up.
    QDBusConnection bus{QString()};
    std::vector<QString> items;
};

}  // namespace corvane::test::walk
