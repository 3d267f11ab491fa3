// The private session bus of the tests beside a machine that has a notification service installed:
// the suite must give the same result on a bare server and on a desktop.

#include "common/dbus/InstalledService.h"
#include "common/dbus/PrivateSessionBus.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

using corvane::test::InstalledService;
using corvane::test::PrivateSessionBus;

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

TEST(PrivateSessionBusFixture, ANameNobodyOwnsStartsNoServiceOfTheMachine) {
    TestQt::EnsureCoreApplication();
    const InstalledService machineNotifications(kNotifications.toStdString());
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << bus.Output();
    const QString connectionName = QStringLiteral("corvane-test-private-bus");
    {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), connectionName);
        ASSERT_TRUE(connection.isConnected());
        EXPECT_FALSE(connection.interface()->activatableServiceNames().value().contains(kNotifications));
        const QDBusMessage reply = connection.call(
            QDBusMessage::createMethodCall(kNotifications, QStringLiteral("/org/freedesktop/Notifications"),
                                           kNotifications, QStringLiteral("GetServerInformation")),
            QDBus::Block, 5000);
        EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.ServiceUnknown");
    }
    QDBusConnection::disconnectFromBus(connectionName);
    EXPECT_FALSE(machineNotifications.Started()) << bus.Output();
}

}  // namespace
