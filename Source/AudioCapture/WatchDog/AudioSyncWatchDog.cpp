#include "Source/AudioCapture/WatchDog/AudioSyncWatchDog.h"

#include "Source/Audio/AudioLog.h"
#include "Source/AudioCapture/AudioSyncBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace AudioCapture {

using Audio::Log;

namespace {

// A descriptor that becomes readable when the process ends; -1 when it is already gone.
int OpenProcess(int pid) {
    return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
}

}  // namespace

AudioSyncWatchDog::AudioSyncWatchDog(std::string stateFile)
    : connectionName(QStringLiteral("corvane-audio-watchdog")),
      bus(connectionName),
      keeper(std::move(stateFile)),
      startReceiver([this](const QDBusMessage& message) { OnStartAudioSync(message); }),
      stopReceiver([this](const QDBusMessage& message) { OnStopAudioSync(message); }) {}

AudioSyncWatchDog::~AudioSyncWatchDog() {
    Unwatch();
    QDBusConnection::disconnectFromBus(connectionName);
}

bool AudioSyncWatchDog::Start() {
    bus = AudioSyncBus::Connect(connectionName);
    if (!bus.isConnected()) {
        Log("No session bus.\n");
        return false;
    }
    const auto claimed =
        bus.interface()->registerService(AudioSyncBus::kWatchDogName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
        Log("Another watchdog is running.\n");
        return false;
    }
    bus.connect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kStartAudioSync, &startReceiver,
                SLOT(OnSignal(QDBusMessage)));
    bus.connect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kStopAudioSync, &stopReceiver,
                SLOT(OnSignal(QDBusMessage)));
    programWatcher.setConnection(bus);
    programWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&programWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        if (name == programBusName) {
            ProgramGone("bus connection");
        }
    });
    connect(&busCheck, &QTimer::timeout, this, [this] {
        if (!bus.isConnected()) {
            busCheck.stop();
            emit BusLost();
        }
    });
    busCheck.start(1000);
    ResumeSavedSync();
    bus.send(AudioSyncBus::Signal(AudioSyncBus::kWatchDogStarted));
    return true;
}

void AudioSyncWatchDog::Shutdown() {
    Unwatch();
    keeper.Restore();
}

void AudioSyncWatchDog::ResumeSavedSync() {
    const auto saved = keeper.Load();
    if (!saved) {
        return;
    }
    const auto& program = saved->program;
    const bool alive = program.startTime != 0 &&
                       DefaultOutputKeeper::ProcessStartTime(program.pid) == program.startTime &&
                       bus.interface()->isServiceRegistered(QString::fromStdString(program.busName)).value();
    if (!alive) {
        Log("The program that started the sync is gone: giving the output back.\n");
        keeper.Restore();
        return;
    }
    Log("Taking up the sync of process %d again, remembered %s.\n", program.pid, saved->remembered.c_str());
    Watch(QString::fromStdString(program.busName), program.pid);
}

void AudioSyncWatchDog::OnStartAudioSync(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty()) {
        return;
    }
    const QVariantMap devices = qdbus_cast<QVariantMap>(arguments.first());
    bool outputKnown = false;
    bool inputKnown = false;
    const uint output = devices.value(AudioSyncBus::kOutputDeviceId).toUInt(&outputKnown);
    const uint input = devices.value(AudioSyncBus::kInputDeviceId).toUInt(&inputKnown);
    if (!outputKnown || !inputKnown) {
        Log("A start without both devices is ignored.\n");
        return;
    }
    const QString sender = message.service();
    const int pid = AudioSyncBus::ProcessOf(bus, sender);
    const DefaultOutputKeeper::Program program{sender.toStdString(), pid, DefaultOutputKeeper::ProcessStartTime(pid)};
    if (keeper.Force(output, input, program)) {
        Watch(sender, pid);
    }
}

void AudioSyncWatchDog::OnStopAudioSync(const QDBusMessage& message) {
    if (!programBusName.isEmpty() && message.service() != programBusName) {
        return;  // another program's end is not this sync's
    }
    Unwatch();
    keeper.Restore();
}

void AudioSyncWatchDog::Watch(const QString& busName, int pid) {
    if (busName == programBusName && pid == programProcess && processNotifier) {
        return;
    }
    Unwatch();
    programBusName = busName;
    programProcess = pid;
    programWatcher.setWatchedServices({busName});
    const int descriptor = OpenProcess(pid);
    if (descriptor >= 0) {
        processNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(processNotifier, &QSocketNotifier::activated, this, [this] { ProgramGone("process"); });
    }
    // It may have gone before it was watched.
    if (descriptor < 0 || !bus.interface()->isServiceRegistered(busName).value()) {
        ProgramGone(descriptor < 0 ? "process" : "bus connection");
    }
}

void AudioSyncWatchDog::Unwatch() {
    programWatcher.setWatchedServices({});
    programBusName.clear();
    programProcess = -1;
    if (processNotifier) {
        // This may run inside the notifier's own signal: it goes once that has returned.
        processNotifier->setEnabled(false);
        ::close(static_cast<int>(processNotifier->socket()));
        processNotifier->deleteLater();
        processNotifier = nullptr;
    }
}

void AudioSyncWatchDog::ProgramGone(const char* what) {
    if (programBusName.isEmpty()) {
        return;
    }
    Log("The program's %s went away: giving the output back.\n", what);
    Unwatch();
    keeper.Restore();
}

}  // namespace AudioCapture
