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
        : mBusAddress(std::move(address)), mHandler(std::move(onSleep)), mSessionHandler(std::move(onSessionEvent)) {}

    ~Worker() { Stop(); }

    // False (with the thread ended) when the bus or the login manager cannot be reached.
    bool Start() {
        std::future<bool> connected = mReady.get_future();
        mThread = std::thread([this] { Run(); });
        if (!connected.get()) {
            mThread.join();
            return false;
        }
        return true;
    }

    void Stop() {
        if (!mThread.joinable()) {
            return;
        }
        // The loop lives until this call has been taken from its queue.
        QMetaObject::invokeMethod(mLoop, "quit", Qt::QueuedConnection);
        mThread.join();
    }

private:
    void Run() {
        const QString name = QStringLiteral("corvane-logind-%1").arg(reinterpret_cast<quintptr>(this));
        {
            QDBusConnection bus = mBusAddress.empty()
                                      ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                      : QDBusConnection::connectToBus(QString::fromStdString(mBusAddress), name);
            QEventLoop events;
            LogindSignalReceiver receiver([this, &bus](bool sleeping) { OnPrepareForSleep(bus, sleeping); },
                                          [this](bool stopping) { OnPrepareForShutdown(stopping); },
                                          [this](bool locked) { OnLockChanged(locked); });
            const bool ok =
                bus.isConnected() && bus.connect(service, path, managerInterface, QStringLiteral("PrepareForSleep"),
                                                 &receiver, SLOT(OnPrepareForSleep(bool)));
            if (ok) {
                TakeInhibitor(bus);
                if (mSessionHandler) {
                    WatchSession(bus, receiver);
                }
            }
            mLoop = &events;
            mReady.set_value(ok);
            if (ok) {
                events.exec();
            }
            mInhibitor = QDBusUnixFileDescriptor();
        }
        QDBusConnection::disconnectFromBus(name);
    }

    void OnPrepareForSleep(QDBusConnection& bus, bool sleeping) {
        if (sleeping) {
            mHandler(true);
            mInhibitor = QDBusUnixFileDescriptor();  // now the system may sleep
        } else {
            TakeInhibitor(bus);
            mHandler(false);
        }
    }

    void OnPrepareForShutdown(bool stopping) {
        // PrepareForShutdown(false) only says that a shut-down was called off.
        if (stopping) {
            mSessionHandler(SessionEvent::PowerOff);
        }
    }

    void OnLockChanged(bool locked) { mSessionHandler(locked ? SessionEvent::Lock : SessionEvent::Unlock); }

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
            mInhibitor = reply.value();
        } else {
            Util::Print("[LogindSessionSource] No sleep inhibitor: %s\n", reply.error().message().toUtf8().constData());
        }
    }

    std::string mBusAddress;
    Handler mHandler;
    SessionHandler mSessionHandler;
    std::promise<bool> mReady;
    QEventLoop* mLoop = nullptr;
    QDBusUnixFileDescriptor mInhibitor;
    std::thread mThread;
};

LogindSessionSource::LogindSessionSource(std::string address) : mBusAddress(std::move(address)) {}

LogindSessionSource::~LogindSessionSource() {
    Stop();
}

bool LogindSessionSource::Start(Handler prepareForSleep) {
    if (mWorker) {
        return true;
    }
    mWorker = std::make_unique<Worker>(mBusAddress, std::move(prepareForSleep), mSessionHandler);
    if (!mWorker->Start()) {
        Util::Print("[LogindSessionSource] Sleep and wake are not watched: no login manager on the bus\n");
        mWorker.reset();
        return false;
    }
    return true;
}

void LogindSessionSource::SetSessionHandler(SessionHandler handler) {
    mSessionHandler = std::move(handler);
}

void LogindSessionSource::Stop() {
    mWorker.reset();
}

}  // namespace Qir
