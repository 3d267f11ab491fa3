#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace corvane::test {

// Minimal HTTP/1.1 responder on 127.0.0.1 for load: one thread polls every connection, and the
// listening socket takes a full backlog, so hundreds of simultaneous connects are accepted at
// once. Connections are kept alive unless the client asks to close them.
//
// Every request is answered 200 with the body "ok", except paths starting with "/hold", which
// are never answered (the connection stays open until the client closes it).
class LoopbackHttpResponder {
public:
    LoopbackHttpResponder();
    ~LoopbackHttpResponder();
    LoopbackHttpResponder(const LoopbackHttpResponder&) = delete;
    LoopbackHttpResponder& operator=(const LoopbackHttpResponder&) = delete;

    int port() const { return _port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

    // Complete request heads received so far (answered or held).
    int requests() const;
    // Connections accepted so far.
    int connections() const;
    // Waits until at least `count` request heads have arrived; false on time-out.
    bool wait_for_requests(int count, std::chrono::milliseconds timeout) const;

private:
    struct Connection {
        std::string input;
        std::string output;
        size_t body_to_skip = 0;
        bool close_after_output = false;
    };

    void serve();
    void accept_all();
    // False when the connection is to be closed.
    bool read_from(int fd, Connection& connection);
    bool write_to(int fd, Connection& connection);
    void handle_requests(Connection& connection);
    void count_request();

    int _listener = -1;
    int _wake[2] = {-1, -1};
    int _port = 0;
    std::map<int, Connection> _connections;
    std::thread _thread;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    int _requests = 0;
    int _accepted = 0;
};

}  // namespace corvane::test
