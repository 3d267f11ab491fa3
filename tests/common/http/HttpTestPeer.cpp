#include "HttpTestPeer.h"

#include "tests/common/wait/Eventually.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <stdexcept>
#include <strings.h>

namespace corvane::test {

namespace {

constexpr int worker_threads = 64;

std::string path_only(const std::string& path) {
    return path.substr(0, path.find('?'));
}

}  // namespace

std::string HttpTestPeer::SeenRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

HttpTestPeer::HttpTestPeer() : _server(std::make_unique<httplib::Server>()) {
    start();
}

HttpTestPeer::HttpTestPeer(const TlsFiles& tls)
    : _tls(true),
      _server(std::make_unique<httplib::SSLServer>(tls.certificate_chain.c_str(), tls.private_key.c_str())) {
    if (!_server->is_valid()) {
        throw std::runtime_error("HttpTestPeer: cannot load " + tls.certificate_chain + " / " + tls.private_key);
    }
    start();
}

void HttpTestPeer::start() {
    _event_writes = default_event_writes();
    _server->new_task_queue = [] { return new httplib::ThreadPool(worker_threads); };
    _server->set_keep_alive_max_count(1000000);
    _server->set_keep_alive_timeout(1);
    install_routes();
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) {
        throw std::runtime_error("HttpTestPeer: cannot bind 127.0.0.1");
    }
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // The server's stop() does nothing before its loop runs, so a peer destroyed at once would
    // leave the listening thread blocked in accept and the destructor waiting for it.
    Eventually([this] { return _server->is_running(); });
}

HttpTestPeer::~HttpTestPeer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _server->stop();
    if (_thread.joinable()) {
        _thread.join();
    }
}

std::string HttpTestPeer::url(const std::string& path) const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

int HttpTestPeer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _hits.find(path);
    return found == _hits.end() ? 0 : found->second;
}

HttpTestPeer::SeenRequest HttpTestPeer::last_request() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _last;
}

bool HttpTestPeer::wait_for_hits(const std::string& path, int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, timeout, [&] {
        auto found = _hits.find(path);
        return found != _hits.end() && found->second >= count;
    });
}

void HttpTestPeer::set_event_writes(std::vector<EventWrite> writes) {
    std::lock_guard<std::mutex> lock(_mutex);
    _event_writes = std::move(writes);
}

std::vector<HttpTestPeer::EventWrite> HttpTestPeer::default_event_writes() {
    using std::chrono::milliseconds;
    return {
        {"id: 1\ndata: one\n\nid: 2\ndata: two\n\n", milliseconds(0)},
        {"id: 3\ndata: thr", milliseconds(30)},
        {"ee\n\n", milliseconds(30)},
    };
}

std::string HttpTestPeer::download_bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
    }
    return bytes;
}

void HttpTestPeer::record(const SeenRequest& seen) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_hits[seen.path];
        _last = seen;
    }
    _changed.notify_all();
}

bool HttpTestPeer::wait_while_running(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(_mutex);
    return !_changed.wait_for(lock, duration, [this] { return _stopping; });
}

void HttpTestPeer::install_routes() {
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    auto on_any = [this](const std::string& pattern, const Handler& handler) {
        auto recorded = [this, handler](const httplib::Request& request, httplib::Response& response) {
            SeenRequest seen;
            seen.method = request.method;
            seen.path = path_only(request.path);
            seen.body = request.body;
            seen.headers.insert(request.headers.begin(), request.headers.end());
            if (request.ssl != nullptr) {
                const char* name = SSL_get_servername(request.ssl, TLSEXT_NAMETYPE_host_name);
                seen.server_name = name != nullptr ? name : "";
            }
            if (!request.files.empty()) {
                const auto& part = request.files.begin()->second;
                seen.upload_name = part.name;
                seen.upload_filename = part.filename;
                seen.upload_content = part.content;
            }
            record(seen);
            handler(request, response);
        };
        _server->Get(pattern, recorded);
        _server->Post(pattern, recorded);
        _server->Put(pattern, recorded);
        _server->Delete(pattern, recorded);
        _server->Patch(pattern, recorded);
    };

    on_any("/echo", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("X-Method", request.method);
        response.set_header("X-Body-Length", std::to_string(request.body.size()));
        response.set_content(request.body, "application/octet-stream");
    });
    on_any(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.status = std::stoi(request.matches[1]);
        response.set_content("status " + std::string(request.matches[1]), "text/plain");
    });
    on_any(R"(/slow/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
        wait_while_running(std::chrono::milliseconds(std::stoi(request.matches[1])));
        response.set_content("slow", "text/plain");
    });
    on_any(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const int hops = std::stoi(request.matches[1]);
        if (hops == 0) {
            response.set_content("redirected", "text/plain");
            return;
        }
        response.set_header("X-Hop-" + std::to_string(hops), "yes");
        response.set_redirect("/redirect/" + std::to_string(hops - 1), 302);
    });
    on_any("/redirect-to", [](const httplib::Request& request, httplib::Response& response) {
        response.set_redirect(request.get_param_value("url"), 302);
    });
    on_any("/events", [this](const httplib::Request&, httplib::Response& response) {
        std::vector<EventWrite> writes;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            writes = _event_writes;
        }
        response.set_chunked_content_provider(
            "text/event-stream", [this, writes](size_t, httplib::DataSink& sink) {
                for (const auto& write : writes) {
                    if (write.delay_before.count() > 0 && !wait_while_running(write.delay_before)) {
                        return false;
                    }
                    if (!sink.write(write.data.data(), write.data.size())) {
                        return false;
                    }
                }
                sink.done();
                return true;
            });
    });
    on_any(R"(/download/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(download_bytes(std::stoul(request.matches[1])), "application/octet-stream");
    });
    on_any("/upload", [](const httplib::Request& request, httplib::Response& response) {
        if (request.files.empty()) {
            response.status = 400;
            response.set_content("no multipart part", "text/plain");
            return;
        }
        const auto& part = request.files.begin()->second;
        response.set_content("name=" + part.name + " filename=" + part.filename +
                                 " length=" + std::to_string(part.content.size()),
                             "text/plain");
    });
    on_any("/count", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::to_string(hits("/count")), "text/plain");
    });
}

}  // namespace corvane::test
