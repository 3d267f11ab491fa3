#pragma once

#include "Source/AudioCapture/BusSignalReceiver.h"
#include "Source/AudioCapture/WatchDog/DefaultOutputKeeper.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

namespace AudioCapture {

// The watchdog helper: holds its name on the session bus, and while programs announce that played
// audio is passed through ("CorvaneStartAudioSync") keeps the loopback device the default output. Each
// sender is followed on its own (the program and a developer tool may pass audio through at once): when
// the last one announces the end ("CorvaneStopAudioSync"), or its process or bus connection goes away,
// the user's output is given back. It announces itself ("CorvaneWatchDogStarted") once it listens, so
// that running programs repeat their start; a sync found in its state file is taken up again for the
// programs still there, or ended at once when none is.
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
    // Stops following one sender; the output is given back when it was the last.
    void Unwatch(const QString& busName);
    void UnwatchAll();
    void ProgramGone(const QString& busName, const char* what);
    void RestoreWhenNoneLeft();

    QString mConnectionName;
    QDBusConnection mBus;
    DefaultOutputKeeper mKeeper;
    BusSignalReceiver mStartReceiver;
    BusSignalReceiver mStopReceiver;
    QDBusServiceWatcher mProgramWatcher;
    struct Sender {
        int pid = -1;
        // A child of this object: one released while its own signal runs goes later, or with this object.
        QSocketNotifier* processNotifier = nullptr;
    };
    std::map<QString, Sender> mSenders;
    QTimer mBusCheck;
};

}  // namespace AudioCapture
