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
    : mConnectionName(QStringLiteral("corvane-audio-watchdog")),
      mBus(mConnectionName),
      mKeeper(std::move(stateFile)),
      mStartReceiver([this](const QDBusMessage& message) { OnStartAudioSync(message); }),
      mStopReceiver([this](const QDBusMessage& message) { OnStopAudioSync(message); }) {}

AudioSyncWatchDog::~AudioSyncWatchDog() {
    Unwatch();
    QDBusConnection::disconnectFromBus(mConnectionName);
}

bool AudioSyncWatchDog::Start() {
    mBus = AudioSyncBus::Connect(mConnectionName);
    if (!mBus.isConnected()) {
        Log("No session bus.\n");
        return false;
    }
    const auto claimed =
        mBus.interface()->registerService(AudioSyncBus::kWatchDogName, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!claimed.isValid() || claimed.value() != QDBusConnectionInterface::ServiceRegistered) {
        Log("Another watchdog is running.\n");
        return false;
    }
    mBus.connect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kStartAudioSync,
                 &mStartReceiver, SLOT(OnSignal(QDBusMessage)));
    mBus.connect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kStopAudioSync, &mStopReceiver,
                 SLOT(OnSignal(QDBusMessage)));
    mProgramWatcher.setConnection(mBus);
    mProgramWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&mProgramWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        if (name == mProgramBusName) {
            ProgramGone("bus connection");
        }
    });
    connect(&mBusCheck, &QTimer::timeout, this, [this] {
        if (!mBus.isConnected()) {
            mBusCheck.stop();
            emit BusLost();
        }
    });
    mBusCheck.start(1000);
    ResumeSavedSync();
    mBus.send(AudioSyncBus::Signal(AudioSyncBus::kWatchDogStarted));
    return true;
}

void AudioSyncWatchDog::Shutdown() {
    Unwatch();
    mKeeper.Restore();
}

void AudioSyncWatchDog::ResumeSavedSync() {
    const auto saved = mKeeper.Load();
    if (!saved) {
        return;
    }
    const auto& program = saved->program;
    const bool alive = program.startTime != 0 &&
                       DefaultOutputKeeper::ProcessStartTime(program.pid) == program.startTime &&
                       mBus.interface()->isServiceRegistered(QString::fromStdString(program.busName)).value();
    if (!alive) {
        Log("The program that started the sync is gone: giving the output back.\n");
        mKeeper.Restore();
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
    const int pid = AudioSyncBus::ProcessOf(mBus, sender);
    const DefaultOutputKeeper::Program program{sender.toStdString(), pid, DefaultOutputKeeper::ProcessStartTime(pid)};
    if (mKeeper.Force(output, input, program)) {
        Watch(sender, pid);
    }
}

void AudioSyncWatchDog::OnStopAudioSync(const QDBusMessage& message) {
    if (!mProgramBusName.isEmpty() && message.service() != mProgramBusName) {
        return;  // another program's end is not this sync's
    }
    Unwatch();
    mKeeper.Restore();
}

void AudioSyncWatchDog::Watch(const QString& busName, int pid) {
    if (busName == mProgramBusName && pid == mProgramProcess && mProcessNotifier) {
        return;
    }
    Unwatch();
    mProgramBusName = busName;
    mProgramProcess = pid;
    mProgramWatcher.setWatchedServices({busName});
    const int descriptor = OpenProcess(pid);
    if (descriptor >= 0) {
        mProcessNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(mProcessNotifier, &QSocketNotifier::activated, this, [this] { ProgramGone("process"); });
    }
    // It may have gone before it was watched.
    if (descriptor < 0 || !mBus.interface()->isServiceRegistered(busName).value()) {
        ProgramGone(descriptor < 0 ? "process" : "bus connection");
    }
}

void AudioSyncWatchDog::Unwatch() {
    mProgramWatcher.setWatchedServices({});
    mProgramBusName.clear();
    mProgramProcess = -1;
    if (mProcessNotifier) {
        // This may run inside the notifier's own signal: it goes once that has returned.
        mProcessNotifier->setEnabled(false);
        ::close(static_cast<int>(mProcessNotifier->socket()));
        mProcessNotifier->deleteLater();
        mProcessNotifier = nullptr;
    }
}

void AudioSyncWatchDog::ProgramGone(const char* what) {
    if (mProgramBusName.isEmpty()) {
        return;
    }
    Log("The program's %s went away: giving the output back.\n", what);
    Unwatch();
    mKeeper.Restore();
}

}  // namespace AudioCapture
