#pragma once

#include <functional>
#include <string>

namespace corvane::test {

// A fresh network namespace (only a loopback link, down) that lives as long as this object. It is
// made from a short-lived thread, so the test's own threads stay where they are; work is run in it
// either on a thread of its own (runInside) or by entering it for a scope (Entered). Commands
// started from inside inherit it. Needs the right to make namespaces (root, or a user namespace).
class NetworkNamespace {
public:
    NetworkNamespace();
    // An existing namespace named by `ip netns` (its file under /var/run/netns); the name's owner
    // deletes it.
    explicit NetworkNamespace(const std::string& name);
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // False when namespaces cannot be made here; the reason is in error().
    bool valid() const { return namespaceFd >= 0; }
    const std::string& error() const { return reason; }

    // Runs `work` on a new thread that has entered the namespace, and waits for it.
    bool runInside(const std::function<void()>& work) const;
    // Sets a link of the namespace up or down (as `ip link set <name> up|down` does).
    bool setLinkUp(const std::string& link, bool up) const;

    // The calling thread is inside the namespace while this object lives (sockets it opens then
    // belong to the namespace and stay there).
    class Entered {
    public:
        explicit Entered(const NetworkNamespace& networkNamespace);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;
        bool ok() const { return entered; }

    private:
        int previousFd = -1;
        bool entered = false;
    };

private:
    int namespaceFd = -1;
    std::string reason;
};

}  // namespace corvane::test
