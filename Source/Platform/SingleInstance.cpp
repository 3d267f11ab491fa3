#include "Source/Platform/SingleInstance.h"

#include "Source/Platform/ApplicationId.h"
#include "Source/Platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QVariantMap>

namespace Util {

const char* const kInstanceBusName = kApplicationId;
const char* const kInstanceObjectPath = "/com/dravlen/Corvane";

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
constexpr int kActivateTimeoutMs = 5000;

}  // namespace

bool ClaimInstanceName() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        Log("No session bus: a second start cannot be detected\n");
        return true;
    }
    const auto reply = bus.interface()->registerService(QString::fromLatin1(kInstanceBusName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        Log("Unable to check for a running instance: %s\n", reply.error().message().toUtf8().constData());
        return true;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool ActivateRunningInstance() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kInstanceBusName), QString::fromLatin1(kInstanceObjectPath),
                                       applicationInterface, QStringLiteral("Activate"));
    call << QVariantMap();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kActivateTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// The object at kInstanceObjectPath: answers Activate and nothing else.
class InstanceActivationService::Object : public QDBusVirtualObject {
public:
    explicit Object(std::function<void()> onActivate) : mOnActivate(std::move(onActivate)) {}

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Application\">"
            "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != applicationInterface || message.member() != QStringLiteral("Activate")) {
            connection.send(
                message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("Only Activate is offered")));
            return true;
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), mOnActivate, Qt::QueuedConnection);
        connection.send(message.createReply());
        return true;
    }

private:
    std::function<void()> mOnActivate;
};

InstanceActivationService::InstanceActivationService(std::function<void()> onActivate)
    : mObject(std::make_unique<Object>(std::move(onActivate))) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    mIsRegistered =
        bus.isConnected() && bus.registerVirtualObject(QString::fromLatin1(kInstanceObjectPath), mObject.get());
}

InstanceActivationService::~InstanceActivationService() {
    if (mIsRegistered) {
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kInstanceObjectPath));
    }
}

}  // namespace Util
