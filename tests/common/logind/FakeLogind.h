#pragma once

#include "../dbus/PrivateSessionBus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

// A private D-Bus bus with a tiny stand-in for
// systemd-logind on it: org.freedesktop.login1 at /org/freedesktop/login1, whose Manager hands
// out sleep inhibitors (Inhibit returns a pipe's writing end), answers GetSession with the one
// session object it has, and sends PrepareForSleep and PrepareForShutdown when the test says so;
// the session object sends Lock and Unlock. The bus stops with the object.
class FakeLogind {
public:
    FakeLogind();
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    // False when dbus-daemon could not be started or the name not taken; the reason in error().
    bool started() const { return ready; }
    const std::string& error() const { return reason; }
    // The bus address for clients ("unix:path=...").
    const std::string& address() const { return bus.Address(); }

    // Sends Manager.PrepareForSleep(sleeping).
    void PrepareForSleep(bool sleeping);
    // Sends Manager.PrepareForShutdown(stopping).
    void PrepareForShutdown(bool stopping);
    // Sends Lock or Unlock from the session object.
    void LockSession();
    void UnlockSession();
    // Inhibitors handed out so far, and how many of them their holders have let go.
    int InhibitorsTaken() const;
    int InhibitorsReleased() const;
    // When each released inhibitor was let go, on the system's monotonic clock in milliseconds
    // (std::chrono::steady_clock), in the order they were handed out; -1 for one still held.
    std::vector<int64_t> InhibitorReleaseTimes() const;

private:
    class Service;
    PrivateSessionBus bus;
    std::string reason;
    bool ready = false;
    std::unique_ptr<Service> service;
};

}  // namespace corvane::test
