#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <cstdint>
#include <string>

namespace AudioCapture {

// The session-bus side of played-audio sync, shared by the capture method and the watchdog helper.
// While played audio is passed through, the capture method announces which output device and which
// loopback device are in use; the watchdog keeps the loopback device the default output meanwhile and
// gives the user's output back when the announcement ends or its sender goes away.
class AudioSyncBus {
public:
    static constexpr const char* kInterface = "com.dravlen.Corvane.AudioSync";
    static constexpr const char* kPath = "/com/dravlen/Corvane/AudioSync";
    // Signals: the start carries one a{sv} argument with both device ids (unsigned 32-bit).
    static constexpr const char* kStartAudioSync = "CorvaneStartAudioSync";
    static constexpr const char* kStopAudioSync = "CorvaneStopAudioSync";
    static constexpr const char* kWatchDogStarted = "CorvaneWatchDogStarted";
    static constexpr const char* kOutputDeviceId = "CorvaneOutputDeviceID";
    static constexpr const char* kInputDeviceId = "CorvaneInputDeviceID";
    // The bus name the watchdog holds while it runs, and its executable beside the program.
    static constexpr const char* kWatchDogName = "com.dravlen.corvane.watchdog";
    static constexpr const char* kWatchDogExecutable = "corvane-audio-watchdog";
    // The watchdog's state, in the private runtime folder.
    static constexpr const char* kStateFileName = "audio-watchdog.state";

    // The user's session bus: DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in XDG_RUNTIME_DIR; empty
    // when neither exists. Never an address that would start a bus daemon of its own.
    static std::string Address();
    // A connection of its own to the session bus under `name`; not connected without a session bus.
    static QDBusConnection Connect(const QString& name);
    // The signals, ready to send.
    static QDBusMessage StartAudioSync(std::uint32_t outputDevice, std::uint32_t inputDevice);
    static QDBusMessage Signal(const char* member);
    // The process behind a unique or well-known bus name; -1 when it has no owner.
    static int ProcessOf(const QDBusConnection& bus, const QString& name);
};

}  // namespace AudioCapture
