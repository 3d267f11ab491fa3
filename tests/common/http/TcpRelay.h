#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::test {

// TCP relay: forwards every connection it takes to a target, as a device on the LAN that forwards a
// bridge's connections would. It can hold back what the server sends after its first TLS record, as
// a lost packet delays the rest of a handshake. Made inside a network namespace, it listens and
// connects there.
class TcpRelay {
public:
    struct Options {
        std::string host = "127.0.0.1";  // an address of this host (any of 127.0.0.0/8)
        int port = 0;                    // 0: a free one
        // What the server sends after its first TLS record reaches the client this much later.
        std::chrono::milliseconds hold_after_first_record{0};
    };

    TcpRelay(int target_port, Options options) : TcpRelay("127.0.0.1", target_port, std::move(options)) {}
    TcpRelay(std::string target_host, int target_port, Options options);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    bool listening() const { return _port != 0; }
    int port() const { return _port; }
    // "host:port".
    std::string address() const;
    int connections() const { return _connections; }
    // When held-back bytes last went on to the client; the clock's epoch when none have.
    std::chrono::steady_clock::time_point last_release() const;

private:
    void serve();
    void relay(int client);
    void note_release();

    const std::string _target_host;
    const int _target_port;
    const Options _options;
    int _listener = -1;
    int _wake[2] = {-1, -1};
    int _port = 0;
    std::atomic<int> _connections{0};
    mutable std::mutex _mutex;
    std::chrono::steady_clock::time_point _last_release{};
    std::vector<std::thread> _relays;
    std::thread _thread;
};

}  // namespace corvane::test
