#include "FakeScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace corvane::test {
namespace {

struct PortalPair {
    int first = 0;
    int second = 0;
};

struct PortalStream {
    uint nodeId = 0;
    QVariantMap properties;
};

}  // namespace
}  // namespace corvane::test

Q_DECLARE_METATYPE(corvane::test::PortalPair)
Q_DECLARE_METATYPE(corvane::test::PortalStream)

namespace corvane::test {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalPair& pair)
{
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalPair& pair)
{
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalStream& stream)
{
    argument.beginStructure();
    argument << stream.nodeId << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalStream& stream)
{
    argument.beginStructure();
    argument >> stream.nodeId >> stream.properties;
    argument.endStructure();
    return argument;
}

const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");

}  // namespace

class FakePortalObject : public QDBusVirtualObject {
public:
    explicit FakePortalObject(QString connectionName) : mConnectionName(std::move(connectionName)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == QLatin1String("org.freedesktop.portal.ScreenCast") && message.path() == kRoot) {
            return HandleScreenCast(message, connection);
        }
        if (interface == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++record.sessionsClosedByClient;
                const QString path = message.path();
                openSessions.erase(std::remove_if(openSessions.begin(), openSessions.end(),
                                                  [&](const auto& session) { return session.first == path; }),
                                   openSessions.end());
            }
            connection.send(message.createReply());
            return true;
        }
        if (interface == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            const QString name = message.arguments().value(1).toString();
            const uint value = name == QLatin1String("version") ? 4u : 7u;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)))));
            return true;
        }
        return false;
    }

    void CloseSessions()
    {
        std::vector<std::pair<QString, QString>> closing;
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing.swap(openSessions);
        }
        QDBusConnection connection(mConnectionName);
        for (const auto& [path, sender] : closing) {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(sender, path, QStringLiteral("org.freedesktop.portal.Session"),
                                                                     QStringLiteral("Closed"));
            signal.setArguments({QVariantMap()});
            connection.send(signal);
        }
    }

    mutable std::mutex mutex;
    FakeScreenCastPortal::Behaviour behaviour;
    std::function<int()> openRemote;
    FakeScreenCastPortal::Record record;

private:
    static QString SenderPart(const QDBusMessage& message)
    {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return sender;
    }

    QString RequestPath(const QDBusMessage& message, const QVariantMap& options)
    {
        return QStringLiteral("%1/request/%2/%3")
            .arg(kRoot, SenderPart(message), options.value(QStringLiteral("handle_token")).toString());
    }

    void Respond(const QDBusMessage& message, const QString& requestPath, uint code, const QVariantMap& results, int delayMs)
    {
        const QString sender = message.service();
        auto send = [connectionName = mConnectionName, sender, requestPath, code, results] {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(
                sender, requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal.setArguments({QVariant::fromValue(code), results});
            QDBusConnection(connectionName).send(signal);
        };
        if (delayMs <= 0) {
            send();
        } else {
            QMetaObject::invokeMethod(
                this, [this, send, delayMs] { QTimer::singleShot(delayMs, this, send); }, Qt::QueuedConnection);
        }
    }

    bool HandleScreenCast(const QDBusMessage& message, const QDBusConnection& connection)
    {
        const QString member = message.member();
        const QList<QVariant> arguments = message.arguments();
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
            const QString requestPath = RequestPath(message, options);
            const QString sessionPath =
                QStringLiteral("%1/session/%2/%3")
                    .arg(kRoot, SenderPart(message), options.value(QStringLiteral("session_handle_token")).toString());
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++record.sessionsCreated;
                record.lastSessionPath = sessionPath.toStdString();
                record.lastSender = message.service().toStdString();
                openSessions.emplace_back(sessionPath, message.service());
            }
            bool answers;
            {
                std::lock_guard<std::mutex> lock(mutex);
                answers = behaviour.sessionAnswers;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
            if (answers) {
                Respond(message, requestPath, 0, {{QStringLiteral("session_handle"), sessionPath}}, 0);
            }
            return true;
        }
        if (member == QLatin1String("SelectSources")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(1));
            const QString requestPath = RequestPath(message, options);
            {
                std::lock_guard<std::mutex> lock(mutex);
                record.lastSelectOptions = options;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
            Respond(message, requestPath, 0, {}, 0);
            return true;
        }
        if (member == QLatin1String("Start")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(2));
            const QString requestPath = RequestPath(message, options);
            FakeScreenCastPortal::Behaviour now;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++record.startRequests;
                now = behaviour;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
            switch (now.start) {
            case FakeScreenCastPortal::StartAnswer::Grant: {
                QList<PortalStream> streams;
                for (const auto& stream : now.streams) {
                    PortalStream entry;
                    entry.nodeId = stream.nodeId;
                    entry.properties.insert(QStringLiteral("position"), QVariant::fromValue(PortalPair{stream.x, stream.y}));
                    entry.properties.insert(QStringLiteral("size"),
                                            QVariant::fromValue(PortalPair{stream.width, stream.height}));
                    entry.properties.insert(QStringLiteral("source_type"), QVariant::fromValue(1u));
                    streams.push_back(entry);
                }
                QVariantMap results{{QStringLiteral("streams"), QVariant::fromValue(streams)}};
                if (!now.tokenToIssue.empty()) {
                    results.insert(QStringLiteral("restore_token"), QString::fromStdString(now.tokenToIssue));
                }
                Respond(message, requestPath, 0, results, now.startDelayMs);
                break;
            }
            case FakeScreenCastPortal::StartAnswer::Refuse:
                Respond(message, requestPath, 1, {}, now.startDelayMs);
                break;
            case FakeScreenCastPortal::StartAnswer::Other:
                Respond(message, requestPath, 2, {}, now.startDelayMs);
                break;
            case FakeScreenCastPortal::StartAnswer::Never:
                break;
            }
            return true;
        }
        if (member == QLatin1String("OpenPipeWireRemote")) {
            std::function<int()> open;
            {
                std::lock_guard<std::mutex> lock(mutex);
                open = openRemote;
                ++record.remotesOpened;
            }
            const int fd = open ? open() : -1;
            if (fd < 0) {
                connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no PipeWire remote")));
                return true;
            }
            QDBusUnixFileDescriptor descriptor(fd);  // duplicates it
            ::close(fd);
            connection.send(message.createReply(QVariant::fromValue(descriptor)));
            return true;
        }
        return false;
    }

    QString mConnectionName;
    std::vector<std::pair<QString, QString>> openSessions;  // path, client
};

FakeScreenCastPortal::FakeScreenCastPortal()
{
    static std::atomic<int> instances{0};
    mConnectionName = QStringLiteral("fake-portal-%1").arg(++instances);
}

FakeScreenCastPortal::~FakeScreenCastPortal()
{
    if (mThread) {
        QDBusConnection(mConnectionName).unregisterObject(kRoot, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(mConnectionName);
        QMetaObject::invokeMethod(object_, [object = object_] { delete object; }, Qt::BlockingQueuedConnection);
        mThread->quit();
        mThread->wait();
    }
}

bool FakeScreenCastPortal::Start(const std::string& busAddress)
{
    qDBusRegisterMetaType<PortalPair>();
    qDBusRegisterMetaType<PortalStream>();
    qDBusRegisterMetaType<QList<PortalStream>>();
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(busAddress), mConnectionName);
    if (!connection.isConnected()) {
        return false;
    }
    mThread = std::make_unique<QThread>();
    mThread->setObjectName("FakePortal");
    object_ = new FakePortalObject(mConnectionName);
    // Registered while the object still lives on this thread: QtDBus gives it a helper child
    // here, which cannot be parented to an object of another thread and would be left behind.
    // Moving the object afterwards takes the child along.
    const bool registered = connection.registerVirtualObject(kRoot, object_, QDBusConnection::SubPath);
    object_->moveToThread(mThread.get());
    mThread->start();
    if (!registered) {
        return false;
    }
    return connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void FakeScreenCastPortal::SetBehaviour(const Behaviour& behaviour)
{
    std::lock_guard<std::mutex> lock(object_->mutex);
    object_->behaviour = behaviour;
}

void FakeScreenCastPortal::SetRemoteSource(std::function<int()> openRemote)
{
    std::lock_guard<std::mutex> lock(object_->mutex);
    object_->openRemote = std::move(openRemote);
}

void FakeScreenCastPortal::CloseSessions()
{
    object_->CloseSessions();
}

FakeScreenCastPortal::Record FakeScreenCastPortal::Recorded() const
{
    std::lock_guard<std::mutex> lock(object_->mutex);
    return object_->record;
}

}  // namespace corvane::test
