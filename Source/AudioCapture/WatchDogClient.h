#pragma once

#include <QThread>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace AudioCapture {

// The program's side of the watchdog helper (corvane-audio-watchdog beside the executable): keeps it
// running (launched when it is not, checked every 5 seconds and relaunched after a crash), tells it
// when played audio starts and stops being passed through to an output device, and reports when it
// announces itself (a relaunched watchdog must hear the start again). Works on its own session-bus
// connection and thread; without a session bus or an application object nothing is launched or sent.
class WatchDogClient {
public:
    static constexpr int kCheckIntervalMs = 5000;

    // `onWatchDogStarted` runs on the client's thread and must not block.
    explicit WatchDogClient(std::function<void()> onWatchDogStarted);
    ~WatchDogClient();
    WatchDogClient(const WatchDogClient&) = delete;
    WatchDogClient& operator=(const WatchDogClient&) = delete;

    // At the program's start: when a watchdog state was left behind (program and watchdog ended together),
    // launches the watchdog, which gives the output back at once unless a sync still runs.
    static void GiveBackLeftOutput();

    // Connects, launches the watchdog unless it runs and starts the periodic check; false without a bus.
    bool Start();

    // "CorvaneStartAudioSync" with the output device and the loopback (capture) device; any thread.
    void PostStartAudioSync(std::uint32_t outputDevice, std::uint32_t inputDevice);
    // "CorvaneStopAudioSync"; any thread.
    void PostStopAudioSync();

    // Whether a watchdog holds its bus name, and that name belongs to the watchdog executable.
    bool WatchDogIsRunning();
    // Starts the watchdog executable from the program's folder, detached from this process.
    void LaunchWatchDog();
    // Relaunches the watchdog when it is not running.
    void CheckWatchDog();

private:
    class Worker;

    QString mConnectionName;
    std::function<void()> mOnWatchDogStarted;
    std::unique_ptr<Worker> mWorker;
    std::future<void> mWorkerFinished;
    std::mutex mPostMutex;
    bool mConnected = false;
};

}  // namespace AudioCapture
