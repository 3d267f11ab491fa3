#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

// The desktop's notification service on a test's private session bus: keeps what it is asked to
// show, as "summary: body"; or, refusing, answers every notice with an error.
class NotificationService : public QDBusVirtualObject {
public:
    explicit NotificationService(bool refusing = false) : refusing(refusing) {}

    bool Start(const std::string& busAddress) {
        bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), kConnection);
        return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
               bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
    }
    ~NotificationService() override {
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(kConnection);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.member() == QStringLiteral("Notify") && arguments.size() >= 5 && refusing) {
            refused.push_back(arguments[3].toString().toStdString() + ": " + arguments[4].toString().toStdString());
            connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("notices are off")));
        } else if (message.member() == QStringLiteral("Notify") && arguments.size() >= 5) {
            shown.push_back(arguments[3].toString().toStdString() + ": " + arguments[4].toString().toStdString());
            if (beforeTheAnswer)
                beforeTheAnswer(uint(shown.size()));
            connection.send(message.createReply(QVariant::fromValue(uint(shown.size()))));
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not offered")));
        }
        return true;
    }

    // The id the service gave a notice it showed ("summary: body"); 0 when it showed none such.
    uint IdOf(const std::string& notice) const {
        const auto found = std::find(shown.begin(), shown.end(), notice);
        return found == shown.end() ? 0 : uint(found - shown.begin() + 1);
    }

    // A click on the notice the service gave that id (counted from 1 in the order shown).
    bool Click(uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        return bus.send(signal);
    }

    inline static const QString kConnection = QStringLiteral("corvane-test-notifications");
    const bool refusing;
    QDBusConnection bus{kConnection};
    std::vector<std::string> shown;
    std::vector<std::string> refused;
    // Called with a shown notice's id before the service answers with it (a click sent there
    // reaches the program before the answer).
    std::function<void(uint id)> beforeTheAnswer;
};

}  // namespace corvane::test
