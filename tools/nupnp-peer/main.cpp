// qir-nupnp-peer: a cloud discovery service for tests. Answers GET of any path (the service's are
// / and /api/nupnp) over HTTPS with a list of bridge addresses (or a body and status of the
// caller's choice). As a hostile peer it answers with a body that never ends (--stream), with its
// body one byte a second (--trickle), with a redirect (--redirect), with a list padded by many
// more addresses (--junk), or by holding connections silent once it has served some (--silent-after).
// Given several --listen addresses it is that many devices, each answering the same way.
//
//   qir-nupnp-peer --listen HOST:PORT [--listen HOST:PORT]... --cert FILE --key FILE [--bridge IP]...
//                  [--body TEXT] [--status CODE] [--junk COUNT [--junk-from IP]] [--stream] [--trickle]
//                  [--redirect URL] [--silent-after N]
//
// Prints "nupnp listening on HOST:PORT" for each address, then "ready", and serves until SIGTERM or
// SIGINT.

#include <httplib.h>

#include "tools/common/PrivateNetworkNamespace.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void usage(FILE* out) {
    std::fprintf(
        out,
        "Usage: qir-nupnp-peer --listen HOST:PORT [--listen HOST:PORT]... --cert FILE --key FILE [--bridge IP]...\n"
        "                      [--body TEXT] [--status CODE] [--junk COUNT [--junk-from IP]] [--stream] [--trickle]\n"
        "                      [--redirect URL] [--silent-after N]\n"
        "Serves GET of any path over HTTPS: by default a JSON array with one object per --bridge\n"
        "({\"id\":...,\"internalipaddress\":IP,\"port\":443}). HOST must be a loopback address, or any address\n"
        "inside a private network namespace. PORT 0 picks a free port. Each --listen address answers alike.\n"
        "  --junk COUNT    append COUNT more objects, with the addresses from --junk-from (default 10.78.0.1) up\n"
        "  --stream        answer with a JSON body that never ends\n"
        "  --trickle       send the body one byte a second\n"
        "  --redirect URL  answer with 302 Found to URL\n"
        "  --silent-after N  serve the first N connections of each address; later ones are accepted and\n"
        "                  never answered, not even the TLS handshake\n");
}

// The address `steps` after `first`, as dotted text.
std::string addressAfter(const in_addr& first, unsigned steps) {
    in_addr next{htonl(ntohl(first.s_addr) + steps)};
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &next, text, sizeof(text));
    return text;
}

std::string listBody(const std::vector<std::string>& bridges, unsigned junk, const in_addr& junkFrom) {
    std::string body = "[";
    auto add = [&body](const std::string& id, const std::string& address) {
        if (body.size() > 1)
            body += ",";
        body += "{\"id\":\"" + id + "\",\"internalipaddress\":\"" + address + "\",\"port\":443}";
    };
    for (size_t i = 0; i < bridges.size(); ++i)
        add("bridge" + std::to_string(i), bridges[i]);
    for (unsigned i = 0; i < junk; ++i)
        add("junk" + std::to_string(i), addressAfter(junkFrom, i));
    return body + "]";
}

bool allowedHost(const std::string& host) {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127 || corvane::peer::insidePrivateNetworkNamespace();
}

struct Listener {
    std::string host;
    int port = -1;
};

// Runs each connection of a server on a few threads of its own, up to `served` connections (0: no
// limit); the connections after those are accepted and then held: nothing ever reads or writes
// them, and they stay open until the process ends.
class SilentAfter : public httplib::TaskQueue {
public:
    explicit SilentAfter(unsigned served) : served(served) {}

    void enqueue(std::function<void()> connection) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (served != 0 && started++ >= served) {
                held.push_back(std::move(connection));
                return;
            }
        }
        pool.enqueue(std::move(connection));
    }
    void shutdown() override { pool.shutdown(); }

private:
    static constexpr size_t threads = 4;
    const unsigned served;
    httplib::ThreadPool pool{threads};
    std::mutex mutex;
    unsigned started = 0;
    std::vector<std::function<void()>> held;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<Listener> listeners;
    std::string cert, key, body;
    bool haveBody = false;
    int status = 200;
    std::vector<std::string> bridges;
    unsigned junk = 0;
    in_addr junkFrom{};
    inet_pton(AF_INET, "10.78.0.1", &junkFrom);
    bool stream = false;
    bool trickle = false;
    std::string redirect;
    unsigned silentAfter = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage(stdout);
            return 0;
        }
        if (option == "--stream") {
            stream = true;
            continue;
        }
        if (option == "--trickle") {
            trickle = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage(stderr);
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--listen") {
            const auto colon = value.rfind(':');
            if (colon == std::string::npos) {
                usage(stderr);
                return 2;
            }
            listeners.push_back({value.substr(0, colon), std::atoi(value.substr(colon + 1).c_str())});
        } else if (option == "--cert") {
            cert = value;
        } else if (option == "--key") {
            key = value;
        } else if (option == "--bridge") {
            bridges.push_back(value);
        } else if (option == "--body") {
            body = value;
            haveBody = true;
        } else if (option == "--status") {
            status = std::atoi(value.c_str());
        } else if (option == "--junk") {
            junk = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (option == "--junk-from") {
            if (inet_pton(AF_INET, value.c_str(), &junkFrom) != 1) {
                usage(stderr);
                return 2;
            }
        } else if (option == "--redirect") {
            redirect = value;
        } else if (option == "--silent-after") {
            silentAfter = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else {
            usage(stderr);
            return 2;
        }
    }
    const bool listenersGood = !listeners.empty() && std::all_of(listeners.begin(), listeners.end(), [](const auto& l) {
        return l.port >= 0 && l.port <= 65535 && allowedHost(l.host);
    });
    if (!listenersGood || cert.empty() || key.empty()) {
        usage(stderr);
        return 2;
    }
    if (!haveBody) {
        body = listBody(bridges, junk, junkFrom);
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // One piece of a list that never ends.
    const std::string piece = listBody({}, 256, junkFrom).substr(1) + ",";
    auto answer = [&](const httplib::Request&, httplib::Response& response) {
        if (!redirect.empty()) {
            response.set_redirect(redirect, 302);
        } else if (stream) {
            response.status = 200;
            response.set_chunked_content_provider("application/json", [&piece](size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    sink.write("[", 1);
                return sink.write(piece.data(), piece.size());
            });
        } else if (trickle) {
            response.status = status;
            response.set_chunked_content_provider("application/json", [&body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));
                return sink.write(body.data() + offset, 1);
            });
        } else {
            response.status = status;
            response.set_content(body, "application/json");
        }
    };
    std::vector<std::unique_ptr<httplib::SSLServer>> servers;
    for (const auto& listener : listeners) {
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!server->is_valid()) {
            std::fprintf(stderr, "qir-nupnp-peer: cannot use the certificate or key\n");
            return 1;
        }
        server->new_task_queue = [silentAfter] { return new SilentAfter(silentAfter); };
        server->Get(".*", answer);
        const int bound = listener.port == 0
                              ? server->bind_to_any_port(listener.host)
                              : (server->bind_to_port(listener.host, listener.port) ? listener.port : -1);
        if (bound <= 0) {
            std::fprintf(stderr, "qir-nupnp-peer: cannot listen on %s:%d\n", listener.host.c_str(), listener.port);
            return 1;
        }
        std::printf("nupnp listening on %s:%d\n", listener.host.c_str(), bound);
        servers.push_back(std::move(server));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<std::thread> serving;
    for (auto& server : servers) {
        serving.emplace_back([&server] { server->listen_after_bind(); });
    }
    int received = 0;
    sigwait(&signals, &received);
    for (auto& server : servers) {
        server->stop();
    }
    for (auto& thread : serving) {
        thread.join();
    }
    return 0;
}
