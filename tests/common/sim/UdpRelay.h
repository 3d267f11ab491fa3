#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvane::test {

// Passes datagrams between a client and a UDP service on loopback, in both directions, so a
// test can take the service's port away mid-stream: after `CloseListeningPort` the port is
// closed, and the client's next datagrams are answered "port unreachable" as for a bridge whose
// stream endpoint has gone; `ReopenListeningPort` brings it back (a listener that restarts).
class UdpRelay {
public:
    // Listens on 127.0.0.1 at `listenPort` (0: any free port) and passes on to 127.0.0.1:`targetPort`.
    UdpRelay(std::uint16_t listenPort, std::uint16_t targetPort);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    bool Listening() const { return listening.load(); }
    std::uint16_t Port() const { return port; }
    // Datagrams passed from the client to the service so far.
    std::uint64_t Forwarded() const { return forwarded.load(); }
    // The client's address once it has sent a datagram.
    std::optional<sockaddr_in> ClientAddress() const;
    void CloseListeningPort();
    // Listens on the same port again; false when it could not.
    bool ReopenListeningPort();

private:
    void Run();

    bool BindClientSide(std::uint16_t listenPort);

    int clientSide = -1;  // bound to the listening port
    int serviceSide = -1; // connected to the service
    std::uint16_t port = 0;
    std::atomic<bool> listening{false};
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> forwarded{0};
    mutable std::mutex mutex; // the client-side socket against its closing, and the client's address
    std::optional<sockaddr_in> client;
    std::thread worker;
};

}  // namespace corvane::test
