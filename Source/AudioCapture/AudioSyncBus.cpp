#include "Source/AudioCapture/AudioSyncBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QVariantMap>

#include <sys/stat.h>

#include <cstdlib>

namespace AudioCapture {

std::string AudioSyncBus::Address() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return {};
    }
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status {};
    if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return {};
    }
    return "unix:path=" + socket;
}

QDBusConnection AudioSyncBus::Connect(const QString& name) {
    const std::string address = Address();
    if (address.empty()) {
        return QDBusConnection(name);
    }
    return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

QDBusMessage AudioSyncBus::StartAudioSync(std::uint32_t outputDevice, std::uint32_t inputDevice) {
    QDBusMessage start = Signal(kStartAudioSync);
    QVariantMap devices;
    devices.insert(kOutputDeviceId, QVariant::fromValue<uint>(outputDevice));
    devices.insert(kInputDeviceId, QVariant::fromValue<uint>(inputDevice));
    start << devices;
    return start;
}

QDBusMessage AudioSyncBus::Signal(const char* member) {
    return QDBusMessage::createSignal(kPath, kInterface, member);
}

int AudioSyncBus::ProcessOf(const QDBusConnection& bus, const QString& name) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr) {
        return -1;
    }
    const QDBusReply<uint> pid = daemon->servicePid(name);
    return pid.isValid() ? static_cast<int>(pid.value()) : -1;
}

}  // namespace AudioCapture
