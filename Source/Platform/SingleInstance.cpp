#include "Source/Platform/SingleInstance.h"

#include "Source/Platform/ApplicationId.h"
#include "Source/Platform/DesktopNotices.h"
#include "Source/Platform/InstanceNameHolder.h"
#include "Source/Platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace Util {

const char* const kInstanceBusName = kApplicationId;
const char* const kInstanceObjectPath = "/com/dravlen/Corvane";

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
constexpr int kActivateTimeoutMs = 5000;
constexpr int kNotifyTimeoutMs = 2000;
// How long a start waits for a holder that does not come forward to let go of the name: a little
// longer than a quit may take (10 s with every bridge request held).
constexpr std::chrono::milliseconds kHolderGoneLimit{12000};
// Between two questions to a holder whose answer was an error (its object not up yet, or gone).
constexpr int kAskAgainMs = 250;

std::atomic<bool> refusingActivation{false};
// Set by a failed claim on the GUI thread, read there afterwards.
bool holderCameForward = false;

// The process's command name, empty when it cannot be read.
QString CommandOf(uint pid) {
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.read(256)).trimmed();
}

QString Translated(const char* source) {
    return QCoreApplication::translate("Util::SingleInstance", source);
}

QString UnansweringInstanceText() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString name = QString::fromLatin1(kInstanceBusName);
    const QDBusReply<uint> owner =
        bus.interface() ? bus.interface()->servicePid(name) : QDBusReply<uint>(QDBusMessage());
    if (!owner.isValid() || owner.value() == 0) {
        return Translated(
                   "L-Corvane cannot start: another program holds the name %1 on the session bus and does not "
                   "answer. End that program (or log out and in again), then start Corvane again.")
            .arg(name);
    }
    const QString pid = QString::number(owner.value());
    const QString command = CommandOf(owner.value());
    if (command.isEmpty()) {
        return Translated(
                   "L-Corvane cannot start: process %1 holds the name %2 on the session bus and does not answer. "
                   "End it with \"kill %1\" (\"kill -9 %1\" if it does not end), then start Corvane again.")
            .arg(pid, name);
    }
    return Translated(
               "L-Corvane cannot start: process %1 (%2) holds the name %3 on the session bus and does not answer. "
               "End it with \"kill %1\" (\"kill -9 %1\" if it does not end), then start Corvane again.")
        .arg(pid, command, name);
}

// A notification through the desktop's notification service; false when there is none.
bool NotifyDesktop(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(service).value()) {
        return false;
    }
    const QDBusMessage notify = DesktopNotices::NotifyCall(summary, body, QStringLiteral("dialog-error"), -1, false);
    return bus.call(notify, QDBus::Block, kNotifyTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// True when this process holds the name now, or when that cannot be checked.
bool TakeName(QDBusConnection& bus) {
    const auto reply = bus.interface()->registerService(QString::fromLatin1(kInstanceBusName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        Log("Unable to check for a running instance: %s\n", reply.error().message().toUtf8().constData());
        return true;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

}  // namespace

bool ClaimInstanceName() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        Log("No session bus: a second start cannot be detected\n");
        return true;
    }
    // Watched before the first try, so that a holder that goes in between is noticed.
    InstanceNameHolder holder(bus, QString::fromLatin1(kInstanceBusName), QString::fromLatin1(kInstanceObjectPath));
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    bool waiting = false;
    bool quitting = false;
    while (!TakeName(bus)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(started + kHolderGoneLimit - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        if (quitting) {
            // It said it is going: only a new holder is asked again.
            quitting = !holder.AwaitChange(static_cast<int>(left.count()));
            continue;
        }
        const auto answer = holder.Ask(static_cast<int>(std::min<long long>(kActivateTimeoutMs, left.count())));
        if (answer == InstanceNameHolder::Answer::CameForward) {
            holderCameForward = true;
            return false;
        }
        if (!waiting && answer != InstanceNameHolder::Answer::Changed) {
            waiting = true;
            Log("The running instance does not come forward (%s): waiting for it to answer or end\n",
                answer == InstanceNameHolder::Answer::Quitting ? "it is quitting" : "no answer");
        }
        quitting = answer == InstanceNameHolder::Answer::Quitting;
        if (answer == InstanceNameHolder::Answer::NotYet) {
            holder.AwaitChange(static_cast<int>(std::min<long long>(kAskAgainMs, left.count())));
        }
    }
    if (waiting) {
        Log("The running instance has gone: starting (waited %lld ms)\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
    }
    return true;
}

bool RunningInstanceCameForward() {
    return holderCameForward;
}

void RefuseActivation() {
    refusingActivation = true;
}

void ReportUnansweringInstance() {
    const QString text = UnansweringInstanceText();
    Log("%s\n", text.toUtf8().constData());
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    if (!NotifyDesktop(Translated("L-Corvane cannot start"), text)) {
        Log("No desktop notification could be shown\n");
    }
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
        if (refusingActivation) {
            connection.send(message.createErrorReply(InstanceNameHolder::QuittingError(),
                                                     QStringLiteral("The program is quitting")));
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
