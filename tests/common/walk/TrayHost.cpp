#include "common/walk/TrayHost.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace corvane::test::walk {

bool TrayHost::Start(const std::string& busAddress) {
    bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), kConnection);
    return bus.isConnected() && bus.registerService(kWatcher) && bus.registerVirtualObject(kPath, this);
}

TrayHost::~TrayHost() {
    if (bus.name().isEmpty()) {
        return;
    }
    bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnection);
}

QString TrayHost::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
}

bool TrayHost::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Qt answers the introspection itself, from introspect().
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable"))
        return false;
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == QStringLiteral("RegisterStatusNotifierItem") && !arguments.isEmpty()) {
        const QString service = arguments[0].toString();
        // A path instead of a service name means the sender's own connection.
        items.push_back(service.startsWith('/') ? message.service() : service);
        connection.send(message.createReply());
    } else if (message.member() == QStringLiteral("RegisterStatusNotifierHost")) {
        connection.send(message.createReply());
    } else if (message.member() == QStringLiteral("Get") && arguments.size() == 2) {
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(Property(arguments[1].toString())))));
    } else if (message.member() == QStringLiteral("GetAll")) {
        QVariantMap all;
        for (const char* name : {"IsStatusNotifierHostRegistered", "ProtocolVersion", "RegisteredStatusNotifierItems"})
            all.insert(QString::fromLatin1(name), Property(QString::fromLatin1(name)));
        connection.send(message.createReply(all));
    } else {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not offered")));
    }
    return true;
}

QVariant TrayHost::Property(const QString& name) const {
    if (name == QStringLiteral("IsStatusNotifierHostRegistered"))
        return true;
    if (name == QStringLiteral("ProtocolVersion"))
        return 0;
    return QStringList(items.begin(), items.end());
}

}  // namespace corvane::test::walk
