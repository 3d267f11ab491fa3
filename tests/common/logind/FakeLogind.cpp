#include "FakeLogind.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The Manager object: answers Inhibit and GetSession, refuses everything else. A thread of its own
// notes the moment each inhibitor is let go.
class Manager : public QDBusVirtualObject {
public:
    Manager() {
        pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK);
        watcher = std::thread([this] { Watch(); });
    }

    ~Manager() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        Wake();
        watcher.join();
        for (const Inhibitor& inhibitor : inhibitors) {
            close(inhibitor.readEnd);
        }
        close(wakeUp[0]);
        close(wakeUp[1]);
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.login1.Manager\">"
            "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"h\" direction=\"out\"/></method>"
            "<method name=\"GetSession\"><arg type=\"s\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
            "<signal name=\"PrepareForSleep\"><arg type=\"b\"/></signal>"
            "<signal name=\"PrepareForShutdown\"><arg type=\"b\"/></signal></interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == managerInterface && message.member() == QStringLiteral("GetSession")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
            return true;
        }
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
            inhibitors.push_back(Inhibitor{ends[0], -1});
        }
        Wake();
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
        close(ends[1]);  // the descriptor was duplicated into the message
        return true;
    }

    int Taken() const {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(inhibitors.size());
    }

    // An inhibitor is released when every copy of its writing end is closed. It counts once the
    // watcher has noted when, so that a caller who sees it released also finds its release time.
    int Released() const {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count_if(inhibitors.begin(), inhibitors.end(),
                                               [](const Inhibitor& inhibitor) { return inhibitor.releasedAtMs >= 0; }));
    }

    std::vector<int64_t> ReleaseTimes() const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int64_t> times;
        for (const Inhibitor& inhibitor : inhibitors) {
            times.push_back(inhibitor.releasedAtMs);
        }
        return times;
    }

private:
    struct Inhibitor {
        int readEnd;
        int64_t releasedAtMs;
    };

    void Wake() {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wakeUp[1], &byte, 1);
    }

    void Watch() {
        for (;;) {
            std::vector<pollfd> entries{{wakeUp[0], POLLIN, 0}};
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) {
                    return;
                }
                for (const Inhibitor& inhibitor : inhibitors) {
                    if (inhibitor.releasedAtMs < 0) {
                        entries.push_back({inhibitor.readEnd, POLLIN, 0});
                    }
                }
            }
            if (poll(entries.data(), entries.size(), -1) <= 0) {
                continue;
            }
            const int64_t now = MonotonicMs();
            char drain[16];
            while (read(wakeUp[0], drain, sizeof drain) > 0) {
            }
            std::lock_guard<std::mutex> lock(mutex);
            for (size_t index = 1; index < entries.size(); ++index) {
                if (entries[index].revents & (POLLHUP | POLLERR)) {
                    for (Inhibitor& inhibitor : inhibitors) {
                        if (inhibitor.readEnd == entries[index].fd) {
                            inhibitor.releasedAtMs = now;
                        }
                    }
                }
            }
        }
    }

    mutable std::mutex mutex;
    std::vector<Inhibitor> inhibitors;
    int wakeUp[2] = {-1, -1};
    bool stopping = false;
    std::thread watcher;
};

}  // namespace

// The service's own bus connection, on a thread with an event loop.
class FakeLogind::Service : public QThread {
public:
    // The manager answers on this thread's event loop.
    explicit Service(std::string address) : busAddress(std::move(address)) { manager.moveToThread(this); }

    bool WaitReady() { return ready.get_future().get(); }

    void Send(const QString& path, const QString& interface, const QString& member, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
        signal.setArguments(arguments);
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
        service->Send(loginPath, managerInterface, QStringLiteral("PrepareForSleep"), {sleeping});
    }
}

void FakeLogind::PrepareForShutdown(bool stopping) {
    if (service) {
        service->Send(loginPath, managerInterface, QStringLiteral("PrepareForShutdown"), {stopping});
    }
}

void FakeLogind::LockSession() {
    if (service) {
        service->Send(sessionPath, sessionInterface, QStringLiteral("Lock"), {});
    }
}

void FakeLogind::UnlockSession() {
    if (service) {
        service->Send(sessionPath, sessionInterface, QStringLiteral("Unlock"), {});
    }
}

std::vector<int64_t> FakeLogind::InhibitorReleaseTimes() const {
    return service ? service->manager.ReleaseTimes() : std::vector<int64_t>{};
}

int FakeLogind::InhibitorsTaken() const {
    return service ? service->manager.Taken() : 0;
}

int FakeLogind::InhibitorsReleased() const {
    return service ? service->manager.Released() : 0;
}

}  // namespace corvane::test
