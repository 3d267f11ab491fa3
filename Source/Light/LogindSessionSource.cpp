#include "Source/Light/LogindSessionSource.h"

#include "Source/Light/LogindSignalReceiver.h"
#include "Source/Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>

#include <atomic>
#include <future>
#include <utility>

namespace Qir {
namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// The object of the user's session: the caller's own, or the user's display session ("auto").
QString SessionPath(QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, managerInterface, QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid()) {
        Util::Print("[LogindSessionSource] No session to watch for lock and unlock: %s\n",
                    reply.error().message().toUtf8().constData());
        return {};
    }
    return reply.value().path();
}

}  // namespace

// The thread that owns the bus connection and runs its event loop.
class LogindSessionSource::Worker : public QThread {
public:
    Worker(std::string address, Handler onSleep, SessionHandler onSessionEvent)
        : busAddress(std::move(address)), handler(std::move(onSleep)), sessionHandler(std::move(onSessionEvent)) {}

    std::future<bool> ready() { return connected.get_future(); }

protected:
    void run() override {
        const QString name = QStringLiteral("corvane-logind-%1").arg(reinterpret_cast<quintptr>(this));
        QDBusConnection bus = busAddress.empty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                  : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
        LogindSignalReceiver receiver([this, &bus](bool sleeping) { OnPrepareForSleep(bus, sleeping); },
                                      [this](bool stopping) { OnPrepareForShutdown(stopping); },
                                      [this](bool locked) { OnLockChanged(locked); });
        const bool ok = bus.isConnected() && bus.connect(service, path, managerInterface,
                                                         QStringLiteral("PrepareForSleep"), &receiver,
                                                         SLOT(OnPrepareForSleep(bool)));
        if (ok) {
            TakeInhibitor(bus);
            if (sessionHandler) {
                WatchSession(bus, receiver);
            }
        }
        connected.set_value(ok);
        if (ok) {
            exec();
        }
        inhibitor = QDBusUnixFileDescriptor();
        QDBusConnection::disconnectFromBus(name);
    }

private:
    void OnPrepareForSleep(QDBusConnection& bus, bool sleeping) {
        if (sleeping) {
            handler(true);
            inhibitor = QDBusUnixFileDescriptor();  // now the system may sleep
        } else {
            TakeInhibitor(bus);
            handler(false);
        }
    }

    void OnPrepareForShutdown(bool stopping) {
        // PrepareForShutdown(false) only says that a shut-down was called off.
        if (stopping) {
            sessionHandler(SessionEvent::PowerOff);
        }
    }

    void OnLockChanged(bool locked) { sessionHandler(locked ? SessionEvent::Lock : SessionEvent::Unlock); }

    void WatchSession(QDBusConnection& bus, LogindSignalReceiver& receiver) {
        bus.connect(service, path, managerInterface, QStringLiteral("PrepareForShutdown"), &receiver,
                    SLOT(OnPrepareForShutdown(bool)));
        const QString sessionPath = SessionPath(bus);
        if (!sessionPath.isEmpty()) {
            bus.connect(service, sessionPath, sessionInterface, QStringLiteral("Lock"), &receiver, SLOT(OnLock()));
            bus.connect(service, sessionPath, sessionInterface, QStringLiteral("Unlock"), &receiver, SLOT(OnUnlock()));
        }
    }

    void TakeInhibitor(QDBusConnection& bus) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, managerInterface, QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << QStringLiteral("Corvane") << QStringLiteral("Ending the light stream")
             << QStringLiteral("delay");
        const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
        if (reply.isValid()) {
            inhibitor = reply.value();
        } else {
            Util::Print("[LogindSessionSource] No sleep inhibitor: %s\n", reply.error().message().toUtf8().constData());
        }
    }

    std::string busAddress;
    Handler handler;
    SessionHandler sessionHandler;
    std::promise<bool> connected;
    QDBusUnixFileDescriptor inhibitor;
};

LogindSessionSource::LogindSessionSource(std::string address) : busAddress(std::move(address)) {}

LogindSessionSource::~LogindSessionSource() {
    Stop();
}

bool LogindSessionSource::Start(Handler prepareForSleep) {
    if (worker) {
        return true;
    }
    worker = std::make_unique<Worker>(busAddress, std::move(prepareForSleep), sessionHandler);
    std::future<bool> ready = worker->ready();
    worker->start();
    if (!ready.get()) {
        Util::Print("[LogindSessionSource] Sleep and wake are not watched: no login manager on the bus\n");
        worker->wait();
        worker.reset();
        return false;
    }
    return true;
}

void LogindSessionSource::SetSessionHandler(SessionHandler handler) {
    sessionHandler = std::move(handler);
}

void LogindSessionSource::Stop() {
    if (worker) {
        worker->quit();
        worker->wait();
        worker.reset();
    }
}

}  // namespace Qir
