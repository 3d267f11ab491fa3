#include "HttpsFrontend.h"

#include "SocketActions.h"

#include <algorithm>
#include <chrono>

namespace bridgesim {

namespace {

constexpr size_t kWorkerThreads = 64;

int onClientHello(SSL* ssl, int* alert, void* store) {
    if (static_cast<CertificateStore*>(store)->apply(ssl))
        return SSL_CLIENT_HELLO_SUCCESS;
    *alert = SSL_AD_INTERNAL_ERROR;
    return SSL_CLIENT_HELLO_ERROR;
}

HttpRequestView viewOf(const httplib::Request& request) {
    HttpRequestView view;
    view.method = request.method;
    const auto query = request.target.find('?');
    view.path = request.target.substr(0, query);
    view.query = query == std::string::npos ? "" : request.target.substr(query + 1);
    view.body = request.body;
    view.header = [&request](const std::string& name) { return request.get_header_value(name); };
    return view;
}

void send(httplib::Response& response, const HttpReply& reply) {
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    if (!reply.body.empty())
        response.set_content(reply.body, reply.contentType);
}

}  // namespace

HttpsFrontend::HttpsFrontend(BridgeState& state, EventHub& hub, RequestLog& log, FaultInjector& faults,
                             CertificateStore& certificates, StopSignal& stop)
    : mState(state),
      log_(log),
      faults_(faults),
      certificates_(certificates),
      stop_(stop),
      v1_(state),
      v2_(state),
      events_(state, hub, stop) {
    server_ = std::make_unique<httplib::SSLServer>([this](SSL_CTX& context) {
        SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
        SSL_CTX_set_client_hello_cb(&context, onClientHello, &certificates_);
        return true;
    });
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server_->set_payload_max_length(kMaxBodyBytes);
    server_->set_keep_alive_timeout(2);
    server_->set_tcp_nodelay(true);
    server_->set_read_timeout(10);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { route(request, response); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Patch(".*", handler);
    server_->Delete(".*", handler);
    server_->Options(".*", handler);
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        send(response, V2Api::errorReply(500, "internal error"));
    });
}

HttpsFrontend::~HttpsFrontend() {
    stop();
}

int HttpsFrontend::bind(const std::string& host, int port) {
    if (!server_->is_valid())
        return -1;
    if (port == 0)
        return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

void HttpsFrontend::start() {
    mThread = std::thread([this] { server_->listen_after_bind(); });
}

void HttpsFrontend::stop() {
    if (!mThread.joinable())
        return;
    server_->stop();
    mThread.join();
}

void HttpsFrontend::logRequest(const httplib::Request& request) {
    RequestLog::Entry entry;
    entry.method = request.method;
    entry.target = request.target;
    for (const auto& [name, value] : request.headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        entry.headers.emplace_back(name, value);
    }
    entry.body = request.body;
    log_.add(std::move(entry));
}

bool HttpsFrontend::applyFault(const FaultInjector::Rule& rule, const httplib::Request& request,
                               httplib::Response& response) {
    if (rule.delayMs > 0 && stop_.waitFor(std::chrono::milliseconds(rule.delayMs))) {
        SocketActions::reset(request.ssl);
        return true;
    }
    if (rule.action == "hang") {
        while (!stop_.waitFor(std::chrono::milliseconds(100))) {
            if (SocketActions::peerGone(request.ssl))
                break;
        }
        SocketActions::reset(request.ssl);
        return true;
    }
    if (rule.action == "hold") {
        while (faults_.stands(rule.serial)) {
            if (stop_.waitFor(std::chrono::milliseconds(100)) || SocketActions::peerGone(request.ssl)) {
                SocketActions::reset(request.ssl);
                return true;
            }
        }
        return false;
    }
    if (rule.action == "endless") {
        sendEndlessBody(response);
        return true;
    }
    if (rule.action == "empty") {
        SocketActions::closeQuietly(request.ssl);
        return true;
    }
    if (rule.action == "reset") {
        SocketActions::reset(request.ssl);
        return true;
    }
    if (rule.status != 0) {
        HttpReply reply;
        reply.status = rule.status;
        reply.body = rule.body.value_or("");
        reply.contentType = rule.contentType;
        reply.headers = rule.headers;
        send(response, reply);
        return true;
    }
    return false;
}

// 200 and a JSON body that never ends (one long string), written as fast as the client takes it,
// until the client goes or the simulator stops.
void HttpsFrontend::sendEndlessBody(httplib::Response& response) {
    static const std::string piece(16 * 1024, 'x');
    response.status = 200;
    response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0)
            sink.write("{\"name\":\"", 9);
        return !stop_.stopping() && sink.write(piece.data(), piece.size());
    });
}

// The reply with its body written at `bytesPerSecond`, a tenth of a second's share at a time (a slow
// link): the client sees bytes flow all along.
void HttpsFrontend::sendTrickled(httplib::Response& response, const HttpReply& reply, int bytesPerSecond) {
    const size_t share = std::max<size_t>(1, static_cast<size_t>(bytesPerSecond) / 10);
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    response.set_chunked_content_provider(
        reply.contentType, [this, body = reply.body, share](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            if (offset > 0 && stop_.waitFor(std::chrono::milliseconds(100)))
                return false;
            return sink.write(body.data() + offset, std::min(share, body.size() - offset));
        });
}

void HttpsFrontend::route(const httplib::Request& request, httplib::Response& response) {
    logRequest(request);
    const HttpRequestView view = viewOf(request);
    const auto fault = faults_.match(view.method, view.path);
    if (fault && applyFault(*fault, request, response))
        return;

    if (view.path == EventStreamEndpoint::kPath && view.method == "GET" && mState.snapshot().bridge.v2) {
        events_.handle(request, response, fault ? fault->firstBytesMs : 0);
        return;
    }
    const auto answer = [&](const HttpReply& reply) {
        if (fault && fault->action == "trickle")
            return sendTrickled(response, reply, fault->bytesPerSecond);
        send(response, reply);
    };
    if (auto reply = v2_.handle(view))
        return answer(*reply);
    if (auto reply = v1_.handle(view))
        return answer(*reply);
    response.status = 404;
    response.set_content("<html><body>404 Not Found</body></html>", "text/html");
}

}  // namespace bridgesim
