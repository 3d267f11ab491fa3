#pragma once

#include "../sim/ChildProcess.h"

#include <chrono>
#include <string>

namespace corvane::test {

// A private session bus (`dbus-daemon`) on a socket in a folder of its own, stopped when the object
// goes. It lists no service folders: asked for a name nobody owns, it starts nothing, so the machine's
// own services (a notification daemon, a portal) never join a test; every service a test needs is
// started by the test, with the test's environment. Clients reach it through Address(); the test
// decides whether to export DBUS_SESSION_BUS_ADDRESS.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon and waits until it prints its address; false when it did not within the time-out.
    bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Stop();

    // Writes the configuration of such a bus into the folder; the path of the file. For a daemon a
    // fixture starts itself (its address comes with the daemon's command line).
    static std::string WriteConfiguration(const std::string& folder);

    // "unix:path=...,guid=..." as the daemon printed it.
    const std::string& Address() const { return address_; }
    std::string Output() const { return daemon_.output(); }

private:
    ChildProcess daemon_;
    std::string folder_;
    std::string address_;
};

}  // namespace corvane::test
