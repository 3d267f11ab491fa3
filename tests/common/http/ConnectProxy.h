#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// Loopback HTTP CONNECT proxy: tunnels to targets on 127.0.0.1 only.
class ConnectProxy {
public:
    ConnectProxy();
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    int port() const { return _port; }
    // "host:port" of every CONNECT request received, in order.
    std::vector<std::string> targets() const;

private:
    void serve();
    void tunnel(int client);

    int _listener = -1;
    int _wake[2] = {-1, -1};
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::vector<std::string> _targets;
    std::vector<std::thread> _tunnels;
};

}  // namespace corvane::test
