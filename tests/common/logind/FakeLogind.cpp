#include "FakeLogind.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace corvane::test {
namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// The Manager object: answers Inhibit, refuses everything else.
class Manager : public QDBusVirtualObject {
public:
    ~Manager() override {
        for (int fd : readEnds) {
            close(fd);
        }
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.login1.Manager\">"
            "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"h\" direction=\"out\"/></method>"
            "<signal name=\"PrepareForSleep\"><arg type=\"b\"/></signal></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != managerInterface || message.member() != QStringLiteral("Inhibit")) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not here")));
            return true;
        }
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no pipe")));
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            readEnds.push_back(ends[0]);
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        close(ends[1]);  // the descriptor was duplicated into the message
        return true;
    }

    int Taken() const {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(readEnds.size());
    }

    // An inhibitor is released when every copy of its writing end is closed.
    int Released() const {
        std::lock_guard<std::mutex> lock(mutex);
        int released = 0;
        for (int fd : readEnds) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP)) {
                ++released;
            }
        }
        return released;
    }

private:
    mutable std::mutex mutex;
    std::vector<int> readEnds;
};

}  // namespace

// The service's own bus connection, on a thread with an event loop.
class FakeLogind::Service : public QThread {
public:
    // The manager answers on this thread's event loop.
    explicit Service(std::string address) : busAddress(std::move(address)) { manager.moveToThread(this); }

    bool WaitReady() { return ready.get_future().get(); }

    void Send(bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(loginPath, managerInterface, QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        QDBusConnection(connectionName).send(signal);
    }

    Manager manager;

protected:
    void run() override {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), connectionName);
        const bool ok = bus.isConnected() && bus.registerVirtualObject(loginPath, &manager) &&
                        bus.registerService(loginService);
        ready.set_value(ok);
        if (ok) {
            exec();
        }
        bus.unregisterObject(loginPath);
        QDBusConnection::disconnectFromBus(connectionName);
    }

private:
    std::string busAddress;
    const QString connectionName = QStringLiteral("fake-logind");
    std::promise<bool> ready;
};

FakeLogind::FakeLogind() {
    if (!bus.Start(std::chrono::seconds(10))) {
        reason = "dbus-daemon did not start: " + bus.Output();
        return;
    }
    service = std::make_unique<Service>(bus.Address());
    service->start();
    ready = service->WaitReady();
    if (!ready) {
        reason = "the login manager's name could not be taken";
    }
}

FakeLogind::~FakeLogind() {
    if (service) {
        service->quit();
        service->wait();
        service.reset();
    }
}

void FakeLogind::PrepareForSleep(bool sleeping) {
    if (service) {
        service->Send(sleeping);
    }
}

int FakeLogind::InhibitorsTaken() const {
    return service ? service->manager.Taken() : 0;
}

int FakeLogind::InhibitorsReleased() const {
    return service ? service->manager.Released() : 0;
}

}  // namespace corvane::test
