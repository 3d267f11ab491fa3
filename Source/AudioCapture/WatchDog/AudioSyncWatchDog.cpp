#include "Source/AudioCapture/WatchDog/AudioSyncWatchDog.h"

#include "Source/Audio/AudioLog.h"
#include "Source/AudioCapture/AudioSyncBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace AudioCapture {

using Audio::Log;

namespace {

// How long a program may take to repeat its start after this watchdog announced itself.
constexpr std::chrono::milliseconds kResumeGrace{2000};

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
    UnwatchAll();
    // The bus's own thread delivers to the receivers: they leave its hooks before they are destroyed.
    mBus.disconnect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kStartAudioSync,
                    &mStartReceiver, SLOT(OnSignal(QDBusMessage)));
    mBus.disconnect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kStopAudioSync,
                    &mStopReceiver, SLOT(OnSignal(QDBusMessage)));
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
    connect(&mProgramWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) { ProgramGone(name, "bus connection"); });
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
    UnwatchAll();
    mKeeper.Restore();
}

void AudioSyncWatchDog::ResumeSavedSync() {
    const auto saved = mKeeper.Load();
    if (!saved) {
        if (mKeeper.StateFileLeft()) {
            // Whose sync it was cannot be read: a program still passing audio through repeats its start
            // when this watchdog announces itself, and then holds the loopback device again.
            Log("The saved state cannot be read: the output is given back unless a program takes up its sync.\n");
            QTimer::singleShot(kResumeGrace, this, [this] {
                if (mSenders.empty()) {
                    mKeeper.Restore();
                }
            });
        }
        return;
    }
    mKeeper.Adopt(*saved);
    for (const auto& program : saved->programs) {
        const bool alive = program.startTime != 0 &&
                           DefaultOutputKeeper::ProcessStartTime(program.pid) == program.startTime &&
                           mBus.interface()->isServiceRegistered(QString::fromStdString(program.busName)).value();
        if (alive) {
            Log("Taking up the sync of process %d again, remembered %s.\n", program.pid, saved->remembered.c_str());
            Watch(QString::fromStdString(program.busName), program.pid);
        } else {
            mKeeper.Release(program.busName);
        }
    }
    if (mSenders.empty()) {
        Log("The program that started the sync is gone: giving the output back.\n");
        mKeeper.Restore();
    }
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
    // The output a later sender names is the one it plays on, not the user's: the first sender's stays.
    const bool alone = mSenders.empty() || (mSenders.size() == 1 && mSenders.count(sender) == 1);
    if (mKeeper.Force(output, input, program, alone)) {
        Watch(sender, pid);
    }
}

void AudioSyncWatchDog::OnStopAudioSync(const QDBusMessage& message) {
    const QString sender = message.service();
    if (mSenders.count(sender) == 1) {
        Unwatch(sender);
        mKeeper.Release(sender.toStdString());
        RestoreWhenNoneLeft();
    } else if (mSenders.empty()) {
        mKeeper.Restore();
    }
    // Otherwise another program's end is not this sync's.
}

void AudioSyncWatchDog::Watch(const QString& busName, int pid) {
    const auto known = mSenders.find(busName);
    if (known != mSenders.end() && known->second.pid == pid && known->second.processNotifier) {
        return;
    }
    Unwatch(busName);
    Sender& watched = mSenders[busName];
    watched.pid = pid;
    mProgramWatcher.addWatchedService(busName);
    const int descriptor = OpenProcess(pid);
    if (descriptor >= 0) {
        watched.processNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(watched.processNotifier, &QSocketNotifier::activated, this,
                [this, busName] { ProgramGone(busName, "process"); });
    }
    // It may have gone before it was watched.
    if (descriptor < 0 || !mBus.interface()->isServiceRegistered(busName).value()) {
        ProgramGone(busName, descriptor < 0 ? "process" : "bus connection");
    }
}

void AudioSyncWatchDog::Unwatch(const QString& busName) {
    const auto watched = mSenders.find(busName);
    if (watched == mSenders.end()) {
        return;
    }
    mProgramWatcher.removeWatchedService(busName);
    if (QSocketNotifier* notifier = watched->second.processNotifier) {
        // This may run inside the notifier's own signal: it goes once that has returned.
        notifier->setEnabled(false);
        ::close(static_cast<int>(notifier->socket()));
        notifier->deleteLater();
    }
    mSenders.erase(watched);
}

void AudioSyncWatchDog::UnwatchAll() {
    while (!mSenders.empty()) {
        Unwatch(mSenders.begin()->first);
    }
}

void AudioSyncWatchDog::ProgramGone(const QString& busName, const char* what) {
    if (mSenders.count(busName) == 0) {
        return;
    }
    Log("The %s of %s went away.\n", what, busName.toUtf8().constData());
    Unwatch(busName);
    mKeeper.Release(busName.toStdString());
    RestoreWhenNoneLeft();
}

void AudioSyncWatchDog::RestoreWhenNoneLeft() {
    if (mSenders.empty()) {
        Log("No program passes audio through any more: giving the output back.\n");
        mKeeper.Restore();
    }
}

}  // namespace AudioCapture
