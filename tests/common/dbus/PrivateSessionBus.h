#pragma once

#include "../sim/ChildProcess.h"

#include <chrono>
#include <string>

namespace corvane::test {

// A private `dbus-daemon --session` on a socket in a folder of its own, stopped when the object goes.
// Clients reach it through Address(); the test decides whether to export DBUS_SESSION_BUS_ADDRESS.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Whether the bus starts the services of the system's service folders when a name is asked for.
    // Without, every service a test needs is started by the test, with the test's environment.
    enum class Activation { Standard, None };

    // Starts the daemon and waits until it prints its address; false when it did not within the time-out.
    bool Start(std::chrono::milliseconds timeout = std::chrono::seconds(5), Activation activation = Activation::Standard);
    void Stop();

    // "unix:path=...,guid=..." as the daemon printed it.
    const std::string& Address() const { return address_; }
    std::string Output() const { return daemon_.output(); }

private:
    ChildProcess daemon_;
    std::string folder_;
    std::string address_;
};

}  // namespace corvane::test
