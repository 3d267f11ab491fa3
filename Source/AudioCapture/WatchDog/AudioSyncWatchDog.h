#pragma once

#include "Source/AudioCapture/BusSignalReceiver.h"
#include "Source/AudioCapture/WatchDog/DefaultOutputKeeper.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <string>

namespace AudioCapture {

// The watchdog helper: holds its name on the session bus, and while a program announces that played
// audio is passed through ("CorvaneStartAudioSync") keeps the loopback device the default output. When
// the program announces the end ("CorvaneStopAudioSync"), or its process or bus connection goes away,
// the user's output is given back. It announces itself ("CorvaneWatchDogStarted") once it listens, so
// that a running program repeats its start; a sync found in its state file is taken up again, or ended
// at once when its program is gone.
class AudioSyncWatchDog : public QObject {
    Q_OBJECT

public:
    explicit AudioSyncWatchDog(std::string stateFile);
    ~AudioSyncWatchDog() override;

    // Connects and takes the bus name; false when there is no bus or another watchdog holds the name.
    bool Start();
    // Gives the output back (when a sync runs) before the process ends.
    void Shutdown();

signals:
    // The bus connection ended: nothing can be heard any more.
    void BusLost();

private:
    void OnStartAudioSync(const QDBusMessage& message);
    void OnStopAudioSync(const QDBusMessage& message);
    void ResumeSavedSync();
    void Watch(const QString& busName, int pid);
    void Unwatch();
    void ProgramGone(const char* what);

    QString mConnectionName;
    QDBusConnection mBus;
    DefaultOutputKeeper mKeeper;
    BusSignalReceiver mStartReceiver;
    BusSignalReceiver mStopReceiver;
    QDBusServiceWatcher mProgramWatcher;
    QString mProgramBusName;
    int mProgramProcess = -1;
    // A child of this object: one released while its own signal runs goes later, or with this object.
    QSocketNotifier* mProcessNotifier = nullptr;
    QTimer mBusCheck;
};

}  // namespace AudioCapture
