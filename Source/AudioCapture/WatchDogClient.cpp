#include "Source/AudioCapture/WatchDogClient.h"

#include "Source/Audio/AudioLog.h"
#include "Source/AudioCapture/AudioSyncBus.h"
#include "Source/AudioCapture/BusSignalReceiver.h"
#include "Source/Platform/Folders.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTimer>

#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

namespace AudioCapture {
namespace {

// The system log: the session's journal (through syslog) and the program's standard error.
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SystemLog(const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    ::syslog(LOG_NOTICE, "%s", text);
    std::fputs(text, stderr);
}

// The executable behind a process, without the mark the kernel adds when the file was replaced.
std::string ExecutableName(int pid) {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    return std::filesystem::path(path).filename().string();
}

std::atomic<unsigned> connectionCount{0};

}  // namespace

// The thread that owns the bus connection, observes the watchdog's announcement and runs the check.
class WatchDogClient::Worker : public QThread {
public:
    explicit Worker(WatchDogClient& owner) : mOwner(owner) {}

    std::future<bool> Ready() { return mConnected.get_future(); }
    // Ready once run() no longer touches this object or its owner; the owner waits for it before either
    // goes (QThread's own wait happens inside Qt, where the thread sanitizer cannot see it).
    std::future<void> Finished() { return mFinished.get_future(); }

protected:
    void run() override {
        QDBusConnection bus = AudioSyncBus::Connect(mOwner.mConnectionName);
        BusSignalReceiver receiver([this](const QDBusMessage&) { mOwner.mOnWatchDogStarted(); });
        const bool ok =
            bus.isConnected() && bus.connect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface,
                                             AudioSyncBus::kWatchDogStarted, &receiver, SLOT(OnSignal(QDBusMessage)));
        mConnected.set_value(ok);
        if (ok) {
            if (!mOwner.WatchDogIsRunning()) {
                mOwner.LaunchWatchDog();
            }
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, [this] { mOwner.CheckWatchDog(); });
            check.start(kCheckIntervalMs);
            exec();
            // The bus's own thread delivers to the receiver: it leaves its hooks before it is destroyed.
            bus.disconnect(QString(), AudioSyncBus::kPath, AudioSyncBus::kInterface, AudioSyncBus::kWatchDogStarted,
                           &receiver, SLOT(OnSignal(QDBusMessage)));
        }
        QDBusConnection::disconnectFromBus(mOwner.mConnectionName);
        mFinished.set_value();
    }

private:
    WatchDogClient& mOwner;
    std::promise<bool> mConnected;
    std::promise<void> mFinished;
};

WatchDogClient::WatchDogClient(std::function<void()> onWatchDogStarted)
    : mConnectionName(QStringLiteral("corvane-audio-sync-%1").arg(connectionCount++)),
      mOnWatchDogStarted(std::move(onWatchDogStarted)) {}

WatchDogClient::~WatchDogClient() {
    if (mWorker) {
        mWorker->quit();
        mWorkerFinished.wait();
        mWorker->wait();
    }
}

void WatchDogClient::GiveBackLeftOutput() {
    const std::string folder = Util::GetTempFolder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::exists(folder + AudioSyncBus::kStateFileName, error)) {
        return;
    }
    Audio::Log("The audio watchdog left a sync behind: starting it to give the output back.\n");
    WatchDogClient client([] {});
    client.Start();
}

bool WatchDogClient::Start() {
    if (mWorker) {
        return mConnected;
    }
    if (QCoreApplication::instance() == nullptr || AudioSyncBus::Address().empty()) {
        Audio::Log("No session bus: the watchdog is not started and the default output is left alone.\n");
        return false;
    }
    mWorker = std::make_unique<Worker>(*this);
    std::future<bool> ready = mWorker->Ready();
    mWorkerFinished = mWorker->Finished();
    mWorker->start();
    const bool ok = ready.get();
    std::lock_guard<std::mutex> lock(mPostMutex);
    mConnected = ok;
    if (!ok) {
        Audio::Log("Could not connect to the session bus: the watchdog is not started.\n");
    }
    return ok;
}

void WatchDogClient::PostStartAudioSync(std::uint32_t outputDevice, std::uint32_t inputDevice) {
    std::lock_guard<std::mutex> lock(mPostMutex);
    if (!mConnected) {
        return;
    }
    QDBusConnection(mConnectionName).send(AudioSyncBus::StartAudioSync(outputDevice, inputDevice));
}

void WatchDogClient::PostStopAudioSync() {
    std::lock_guard<std::mutex> lock(mPostMutex);
    if (!mConnected) {
        return;
    }
    QDBusConnection(mConnectionName).send(AudioSyncBus::Signal(AudioSyncBus::kStopAudioSync));
}

bool WatchDogClient::WatchDogIsRunning() {
    const int pid = AudioSyncBus::ProcessOf(QDBusConnection(mConnectionName), AudioSyncBus::kWatchDogName);
    return pid > 0 && ExecutableName(pid) == AudioSyncBus::kWatchDogExecutable;
}

void WatchDogClient::LaunchWatchDog() {
    const QString program = QString::fromStdString(
        Util::FindHelperExecutable(Util::GetExecutableFolder(), AudioSyncBus::kWatchDogExecutable));
    QProcess launcher;
    launcher.setProgram(program);
    // It outlives the program: it must not hold the program's output open. It logs to the system log.
    launcher.setStandardInputFile(QProcess::nullDevice());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    if (!launcher.startDetached()) {
        SystemLog("%s\n", launcher.errorString().toUtf8().constData());
    }
}

void WatchDogClient::CheckWatchDog() {
    if (!WatchDogIsRunning()) {
        SystemLog("Detected crash of WatchDog process, relaunching...\n");
        LaunchWatchDog();
    }
}

}  // namespace AudioCapture
