#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace corvane::test {

// Loopback TCP peer for the failures an HTTP server library cannot produce. It accepts each
// connection, reads the request head and then behaves as its mode says.
class RawTcpPeer {
public:
    enum class Mode {
        CloseWithoutReply,  // closes the connection without sending a byte
        Reset,              // resets the connection (RST) without sending a byte
        ResetMidBody,       // sends a head announcing 1000 bytes, 10 of them, then resets
    };

    explicit RawTcpPeer(Mode mode);
    ~RawTcpPeer();
    RawTcpPeer(const RawTcpPeer&) = delete;
    RawTcpPeer& operator=(const RawTcpPeer&) = delete;

    int port() const { return _port; }
    std::string url(const std::string& path) const;
    int connections() const { return _connections; }

private:
    void serve();
    void handle(int connection);

    Mode _mode;
    int _listener = -1;
    int _wake[2] = {-1, -1};
    int _port = 0;
    std::atomic<int> _connections{0};
    std::thread _thread;
};

// A port on 127.0.0.1 on which nothing listens (bound, then closed).
int unused_loopback_port();

}  // namespace corvane::test
