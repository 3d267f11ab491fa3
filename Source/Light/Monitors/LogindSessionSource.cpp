#include "Source/Light/Monitors/LogindSessionSource.h"

#include "Source/Light/Monitors/LogindSignalReceiver.h"
#include "Source/Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QMetaObject>

#include <future>
#include <thread>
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

// The thread that owns the bus connection and runs its event loop. A plain thread, joined when
// the watch ends: the join orders everything it did before the end, also for the thread
// sanitizer, which cannot see Qt's own wait.
class LogindSessionSource::Worker {
public:
    Worker(std::string address, Handler onSleep, SessionHandler onSessionEvent)
        : busAddress(std::move(address)), handler(std::move(onSleep)), sessionHandler(std::move(onSessionEvent)) {}

    ~Worker() { Stop(); }

    // False (with the thread ended) when the bus or the login manager cannot be reached.
    bool Start() {
        std::future<bool> connected = ready.get_future();
        thread = std::thread([this] { Run(); });
        if (!connected.get()) {
            thread.join();
            return false;
        }
        return true;
    }

    void Stop() {
        if (!thread.joinable()) {
            return;
        }
        // The loop lives until this call has been taken from its queue.
        QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
        thread.join();
    }

private:
    void Run() {
        const QString name = QStringLiteral("corvane-logind-%1").arg(reinterpret_cast<quintptr>(this));
        {
            QDBusConnection bus = busAddress.empty()
                                      ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                      : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
            QEventLoop events;
            LogindSignalReceiver receiver([this, &bus](bool sleeping) { OnPrepareForSleep(bus, sleeping); },
                                          [this](bool stopping) { OnPrepareForShutdown(stopping); },
                                          [this](bool locked) { OnLockChanged(locked); });
            const bool ok =
                bus.isConnected() && bus.connect(service, path, managerInterface, QStringLiteral("PrepareForSleep"),
                                                 &receiver, SLOT(OnPrepareForSleep(bool)));
            if (ok) {
                TakeInhibitor(bus);
                if (sessionHandler) {
                    WatchSession(bus, receiver);
                }
            }
            loop = &events;
            ready.set_value(ok);
            if (ok) {
                events.exec();
            }
            inhibitor = QDBusUnixFileDescriptor();
        }
        QDBusConnection::disconnectFromBus(name);
    }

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
    std::promise<bool> ready;
    QEventLoop* loop = nullptr;
    QDBusUnixFileDescriptor inhibitor;
    std::thread thread;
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
    if (!worker->Start()) {
        Util::Print("[LogindSessionSource] Sleep and wake are not watched: no login manager on the bus\n");
        worker.reset();
        return false;
    }
    return true;
}

void LogindSessionSource::SetSessionHandler(SessionHandler handler) {
    sessionHandler = std::move(handler);
}

void LogindSessionSource::Stop() {
    worker.reset();
}

}  // namespace Qir
