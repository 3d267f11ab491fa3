#include "Source/Light/LogindSessionSource.h"

#include "Source/Light/LogindSignalReceiver.h"
#include "Source/Platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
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

}  // namespace

// The thread that owns the bus connection and runs its event loop.
class LogindSessionSource::Worker : public QThread {
public:
    Worker(std::string address, Handler onSleep) : busAddress(std::move(address)), handler(std::move(onSleep)) {}

    std::future<bool> ready() { return connected.get_future(); }

protected:
    void run() override {
        const QString name = QStringLiteral("corvane-logind-%1").arg(reinterpret_cast<quintptr>(this));
        QDBusConnection bus = busAddress.empty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                  : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name);
        LogindSignalReceiver receiver([this, &bus](bool sleeping) { OnPrepareForSleep(bus, sleeping); });
        const bool ok = bus.isConnected() && bus.connect(service, path, managerInterface,
                                                         QStringLiteral("PrepareForSleep"), &receiver,
                                                         SLOT(OnPrepareForSleep(bool)));
        if (ok) {
            TakeInhibitor(bus);
        }
        connected.set_value(ok);
        if (ok) {
            exec();
        }
        inhibitor = QDBusUnixFileDescriptor();
        bus.disconnect(service, path, managerInterface, QStringLiteral("PrepareForSleep"), &receiver,
                       SLOT(OnPrepareForSleep(bool)));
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
    worker = std::make_unique<Worker>(busAddress, std::move(prepareForSleep));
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

void LogindSessionSource::Stop() {
    if (worker) {
        worker->quit();
        worker->wait();
        worker.reset();
    }
}

}  // namespace Qir
