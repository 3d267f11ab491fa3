#include "HttpTestSupport.h"
#include "common/http/HttpTestPeer.h"
#include "common/sim/ChildProcess.h"

#include "support/http/CurlHttpClient.h"
#include "support/http/HttpClientRequest.h"
#include "support/http/HttpRequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using corvane::test::ChildProcess;
using corvane::test::Deliveries;
using corvane::test::HttpTestPeer;
using corvane::test::test_pki_dir;
using support::CurlHttpClient;
using support::HttpClientRequest;
using support::HttpRequestError;

// A process that used the HTTP layer (here qir-http over TLS, whose connection stays open for
// reuse until the end) frees every TLS allocation before it exits: in the sanitizer builds the
// leak checker runs at each exit and would fail the tool. Several runs, since a late release
// shows only now and then.
TEST(HttpShutdownTest, AToolThatUsedTlsExitsWithNothingLeft) {
    ASSERT_FALSE(test_pki_dir().empty());
    HttpTestPeer peer(HttpTestPeer::TlsFiles{test_pki_dir() + "/leaf-bridge-a.pem", test_pki_dir() + "/leaf-bridge-a.key"});
    const std::string tool = std::string(CORVANE_BINARY_DIR) + "/bin/qir-http";
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const auto result = ChildProcess::run({tool, "-k", "GET", peer.url("/echo")}, "", std::chrono::seconds(60));
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(result.output.find("LeakSanitizer"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("status: 200"), std::string::npos) << result.output;
    }
}

namespace {

// A TLS server that never answers: it takes the connection and the client's hello and then
// stays silent, so the client's handshake stalls until someone stops it. No thread: the kernel
// completes the TCP handshake, the test reads the hello when it wants to know it was sent.
class StalledTlsPeer {
public:
    StalledTlsPeer() {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(_listener, 4) == 0 &&
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            _port = ntohs(address.sin_port);
        }
    }
    ~StalledTlsPeer() {
        for (int descriptor : {_connection, _listener}) {
            if (descriptor != -1) {
                ::close(descriptor);
            }
        }
    }
    StalledTlsPeer(const StalledTlsPeer&) = delete;
    StalledTlsPeer& operator=(const StalledTlsPeer&) = delete;

    std::string url() const { return "https://127.0.0.1:" + std::to_string(_port) + "/api/config"; }

    // True once a client connected and its TLS hello arrived: the handshake is in flight.
    bool wait_for_hello(std::chrono::milliseconds limit) {
        pollfd listening{_listener, POLLIN, 0};
        if (::poll(&listening, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        _connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        pollfd incoming{_connection, POLLIN, 0};
        if (_connection == -1 || ::poll(&incoming, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        char hello[4096];
        return ::recv(_connection, hello, sizeof(hello), 0) > 0;
    }

    // True when the client has closed its end (end of stream); false while it still holds it.
    bool client_closed(std::chrono::milliseconds limit) const {
        pollfd incoming{_connection, POLLIN, 0};
        if (::poll(&incoming, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        char byte = 0;
        return ::recv(_connection, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int _listener = -1;
    int _connection = -1;
    int _port = 0;
};

HttpClientRequest stalled_record(const StalledTlsPeer& peer) {
    HttpClientRequest record;
    record.url = peer.url();
    record.method = "GET";
    record.verify_ssl = false;
    record.connect_timeout = 60;
    record.timeout = 60;
    return record;
}

StalledTlsPeer* exit_peer = nullptr;

// Runs after every other exit handler of the process, the TLS library's clean-up included: by then
// the connection of the stalled handshake must have been closed by a worker that stopped.
void check_handshake_ended_before_exit() {
    std::_Exit(exit_peer->client_closed(std::chrono::milliseconds(0)) ? 0 : 3);
}

}  // namespace

// Shutting a client down ends a transfer that is stuck in its TLS handshake at once, closes the
// connection, joins the worker, and later transfers end at once instead of waiting for a worker
// that is gone.
TEST(HttpShutdownTest, ShutdownEndsATransferStalledInItsHandshake) {
    StalledTlsPeer peer;
    CurlHttpClient client;
    Deliveries stalled;
    void* handle = client.execute(stalled_record(peer), stalled.callback());
    ASSERT_TRUE(peer.wait_for_hello(std::chrono::seconds(10)));

    const auto started = std::chrono::steady_clock::now();
    client.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(stalled.wait_finals(1));
    EXPECT_EQ(stalled.final_delivery().error.get_code(), HttpRequestError::CANCELED);
    EXPECT_TRUE(peer.client_closed(std::chrono::seconds(5)));

    Deliveries late;
    void* late_handle = client.execute(stalled_record(peer), late.callback());
    ASSERT_TRUE(late.wait_finals(1, std::chrono::seconds(5)));
    EXPECT_EQ(late.final_delivery().error.get_code(), HttpRequestError::CANCELED);
    client.cancel(late_handle);
    client.cancel(handle);
}

// Cancels that race the shutdown (a request released while the program quits): every transfer
// still ends exactly once, whichever of the two reaches it first.
TEST(HttpShutdownTest, CancelsRacingTheShutdownEndEachTransferOnce) {
    StalledTlsPeer peer;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CurlHttpClient client;
        std::vector<std::unique_ptr<Deliveries>> deliveries;
        std::vector<void*> handles;
        for (int transfer = 0; transfer < 6; ++transfer) {
            deliveries.push_back(std::make_unique<Deliveries>());
            handles.push_back(client.execute(stalled_record(peer), deliveries.back()->callback()));
        }
        std::thread canceller([&] {
            for (void* handle : handles) {
                client.cancel(handle);
            }
        });
        client.shutdown();
        canceller.join();
        for (const auto& delivery : deliveries) {
            ASSERT_TRUE(delivery->wait_finals(1));
            EXPECT_EQ(delivery->final_count(), 1u);
            EXPECT_EQ(delivery->final_delivery().error.get_code(), HttpRequestError::CANCELED);
        }
    }
}

// The program quits while its first HTTPS request is still in its handshake and something still
// holds that request: the exit must stop the worker before the TLS library cleans up, or the
// worker may run TLS code inside freed state. A child process does the exit; its last exit
// handler checks that the connection was closed by then (the worker alone could close it).
TEST(HttpShutdownTest, ExitStopsAWorkerStillInATlsHandshake) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            exit_peer = new StalledTlsPeer;
            // Registered before the HTTP layer sets up TLS, so it runs after the TLS clean-up.
            std::atexit(&check_handshake_ended_before_exit);
            auto* never_released = new support::HttpRequest(exit_peer->url(), 60, 60, 60, false, 0);
            never_released->set_ssl_verification_enabled(false);
            never_released->do_get([](const HttpRequestError&, const support::IHttpResponse&) {});
            std::exit(exit_peer->wait_for_hello(std::chrono::seconds(10)) ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}
