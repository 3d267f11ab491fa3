#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace corvane::test {

// Loopback HTTP(S) peer for client tests. Listens on 127.0.0.1 on a free port.
//
// Endpoints (any method unless noted):
//   /echo            answers 200 with the request body; headers X-Method and X-Body-Length
//   /status/<n>      answers status n with the body "status <n>"
//   /slow/<ms>       waits ms milliseconds (cut short when the peer stops), then answers 200 "slow"
//   /redirect/<n>    302 to /redirect/<n-1> with header X-Hop-<n>; /redirect/0 answers 200 "redirected"
//   /redirect-to?url=<u>  302 to u
//   /events          event stream written as the scripted writes (`set_event_writes`)
//   /download/<n>    n bytes of `download_bytes(n)`
//   /upload          multipart form: answers "name=<n> filename=<f> length=<l>" for its first part
//   /count           answers the number of hits of /count so far
// Every request is recorded: its hit count per path and the last request seen.
class HttpTestPeer {
public:
    struct TlsFiles {
        std::string certificate_chain;  // PEM: leaf first, then intermediates
        std::string private_key;        // PEM
    };

    struct SeenRequest {
        std::string method;
        std::string path;
        std::string body;
        std::string server_name;  // TLS SNI; empty for plain HTTP or when none was sent
        std::multimap<std::string, std::string> headers;
        std::string upload_name;
        std::string upload_filename;
        std::string upload_content;

        // First value of the header (case-insensitive name); empty when absent.
        std::string header(const std::string& name) const;
    };

    struct EventWrite {
        std::string data;
        std::chrono::milliseconds delay_before{0};
    };

    HttpTestPeer();
    explicit HttpTestPeer(const TlsFiles& tls);
    ~HttpTestPeer();
    HttpTestPeer(const HttpTestPeer&) = delete;
    HttpTestPeer& operator=(const HttpTestPeer&) = delete;

    int port() const { return _port; }
    bool is_tls() const { return _tls; }
    // "http(s)://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

    int hits(const std::string& path) const;
    SeenRequest last_request() const;
    // Waits until the path has at least `count` hits; false on time-out.
    bool wait_for_hits(const std::string& path, int count, std::chrono::milliseconds timeout) const;

    // The writes of /events, each sent as one chunk after its delay.
    void set_event_writes(std::vector<EventWrite> writes);
    // The default script: two events in one write, then one event split over two writes.
    static std::vector<EventWrite> default_event_writes();

    // Deterministic content of /download/<size>.
    static std::string download_bytes(size_t size);

private:
    void install_routes();
    void record(const SeenRequest& seen);
    bool wait_while_running(std::chrono::milliseconds duration);
    void start();

    bool _tls = false;
    int _port = 0;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::map<std::string, int> _hits;
    SeenRequest _last;
    std::vector<EventWrite> _event_writes;
};

}  // namespace corvane::test
