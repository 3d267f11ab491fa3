#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/http/ConnectProxy.h"
#include "common/http/HttpTestPeer.h"
#include "common/http/RawTcpPeer.h"
#include "common/http/TcpRelay.h"
#include "common/sim/ChildProcess.h"
#include "support/http/CertificateText.h"
#include "support/http/CurlHttpClient.h"
#include "support/http/HttpClientRequest.h"
#include "tests/support/http/HttpTestSupport.h"

using corvane::test::ChildProcess;
using corvane::test::ConnectProxy;
using corvane::test::Deliveries;
using corvane::test::HttpTestPeer;
using corvane::test::LogCapture;
using corvane::test::RawTcpPeer;
using corvane::test::TcpRelay;
using corvane::test::test_pki_dir;
using support::CurlHttpClient;
using support::HttpClientRequest;
using support::HttpRequestError;

namespace {

std::string pki_file(const std::string& name) {
    return test_pki_dir() + "/" + name;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A TLS peer presenting the leaf of the test PKI with the given file base name.
std::unique_ptr<HttpTestPeer> tls_peer(const std::string& leaf) {
    return std::make_unique<HttpTestPeer>(HttpTestPeer::TlsFiles{pki_file(leaf + ".pem"), pki_file(leaf + ".key")});
}

class CurlTlsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(test_pki_dir().empty()) << "the test PKI could not be generated"; }

    HttpClientRequest record_for(const HttpTestPeer& peer, const std::string& path = "/echo") const {
        HttpClientRequest record;
        record.url = peer.url(path);
        record.method = "GET";
        record.connect_timeout = 5;
        record.timeout = 20;
        record.common_name = "bridge-a";
        record.trusted_certificates = {read_text(pki_file("root-p256.pem"))};
        return record;
    }

    // Each transfer gets its own client, so its connection is closed before its peer stops.
    Deliveries::Delivery run(const HttpClientRequest& record) {
        CurlHttpClient client;
        Deliveries deliveries;
        void* handle = client.execute(record, deliveries.callback());
        EXPECT_TRUE(deliveries.wait_finals(1));
        client.cancel(handle);
        EXPECT_EQ(deliveries.all().size(), 1u);
        return deliveries.final_delivery();
    }
};

}  // namespace

TEST_F(CurlTlsTest, AddressUrlIsRewrittenToTheExpectedName) {
    auto peer = tls_peer("leaf-bridge-a");
    const auto delivery = run(record_for(*peer, "/echo?x=1"));
    ASSERT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS) << delivery.error.get_message();
    const auto seen = peer->last_request();
    EXPECT_EQ(seen.server_name, "bridge-a");
    EXPECT_EQ(seen.header("Host"), "127.0.0.1:" + std::to_string(peer->port()));
    EXPECT_EQ(seen.path, "/echo");
    // The presented certificate is reported, in the one-line PEM form.
    const auto certificates = delivery.response->get_certificates();
    ASSERT_FALSE(certificates.empty());
    EXPECT_TRUE(support::certificates_equal(certificates.front(), read_text(pki_file("leaf-bridge-a.pem"))) ||
                support::certificates_equal(certificates.back(), read_text(pki_file("leaf-bridge-a.pem"))));
}

TEST_F(CurlTlsTest, RejectsCertificatesThatDoNotFitTheRequest) {
    struct Case {
        const char* leaf;
        const char* why;
    };
    const Case cases[] = {
        {"leaf-wrongcn", "another common name"},
        {"leaf-bridge-a-upper", "the common name in other case"},
        {"leaf-bridge-a-selfsigned", "not issued by a trusted root"},
        {"leaf-bridge-a-expired", "expired"},
        {"leaf-bridge-a-r521", "issued by a root that is not trusted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto peer = tls_peer(c.leaf);
        LogCapture log;
        const auto delivery = run(record_for(*peer));
        EXPECT_EQ(delivery.error.get_code(), HttpRequestError::SSL_ERROR) << delivery.error.get_message();
        EXPECT_EQ(peer->hits("/echo"), 0);
        EXPECT_TRUE(log.contains("SSL: certificate at depth 0 verification result: "));
    }
}

TEST_F(CurlTlsTest, TrustsOnlyTheRequestsOwnCertificates) {
    auto peer = tls_peer("leaf-bridge-a");
    HttpClientRequest no_trust = record_for(*peer);
    no_trust.trusted_certificates.clear();
    EXPECT_EQ(run(no_trust).error.get_code(), HttpRequestError::SSL_ERROR);

    HttpClientRequest unparsable = record_for(*peer);
    unparsable.trusted_certificates = {"not a certificate"};
    EXPECT_EQ(run(unparsable).error.get_code(), HttpRequestError::SSL_ERROR);

    // A text with both roots trusts both; the leaf of the second root is accepted too.
    auto second_root_peer = tls_peer("leaf-bridge-a-r521");
    HttpClientRequest both = record_for(*second_root_peer);
    both.trusted_certificates = {read_text(pki_file("roots.pem"))};
    EXPECT_EQ(run(both).error.get_code(), HttpRequestError::SUCCESS);
}

TEST_F(CurlTlsTest, AcceptsTheOneLinePemFormAndANameLineAhead) {
    auto peer = tls_peer("leaf-bridge-a");
    HttpClientRequest record = record_for(*peer);
    const std::string root = read_text(pki_file("root-p256.pem"));
    mbedtls_x509_crt parsed;
    mbedtls_x509_crt_init(&parsed);
    ASSERT_EQ(mbedtls_x509_crt_parse(&parsed, reinterpret_cast<const unsigned char*>(root.c_str()), root.size() + 1),
              0);
    record.trusted_certificates = {"Test root\n==========\n" + support::der_to_pem(parsed.raw.p, parsed.raw.len)};
    mbedtls_x509_crt_free(&parsed);
    EXPECT_EQ(run(record).error.get_code(), HttpRequestError::SUCCESS);
}

TEST_F(CurlTlsTest, WithoutVerificationAnyCertificateIsAcceptedSilently) {
    auto peer = tls_peer("leaf-bridge-a-selfsigned");
    HttpClientRequest record = record_for(*peer);
    record.verify_ssl = false;
    record.trusted_certificates.clear();
    LogCapture log;
    const auto delivery = run(record);
    EXPECT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_FALSE(log.contains("SSL: "));
    EXPECT_FALSE(delivery.response->get_certificates().empty());
}

// The server's first TLS record is reported, once, whether or not its handshake then verifies; a
// peer that takes the connection and sends nothing, or one that speaks plain HTTP, is not.
TEST_F(CurlTlsTest, TheFirstRecordOfTheServersHandshakeIsReportedOnce) {
    struct Case {
        const char* name;
        const char* leaf;  // empty: no TLS peer
        bool verify;
        bool reported;
    };
    const Case cases[] = {
        {"Verified", "leaf-bridge-a", true, true},
        {"VerificationFails", "leaf-wrongcn", true, true},
        {"VerificationOff", "leaf-bridge-a-selfsigned", false, true},
        {"PlainHttp", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = std::string(c.leaf).empty() ? std::make_unique<HttpTestPeer>() : tls_peer(c.leaf);
        HttpClientRequest record = record_for(*peer);
        record.verify_ssl = c.verify;
        std::atomic<int> reports{0};
        record.handshake_answered_callback = [&reports] { ++reports; };
        run(record);
        EXPECT_EQ(reports.load(), c.reported ? 1 : 0);
    }
    RawTcpPeer silent(RawTcpPeer::Mode::CloseWithoutReply);
    HttpClientRequest record;
    record.url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/echo";
    record.method = "GET";
    record.connect_timeout = 5;
    record.timeout = 20;
    std::atomic<int> reports{0};
    record.handshake_answered_callback = [&reports] { ++reports; };
    EXPECT_NE(run(record).error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(silent.connections(), 1);
    EXPECT_EQ(reports.load(), 0);
}

// The report comes with the first record, not with the end of the handshake: a server whose
// handshake is held back after its first record has answered already.
TEST_F(CurlTlsTest, AHandshakeHeldBackAfterItsFirstRecordIsReportedBeforeItEnds) {
    auto peer = tls_peer("leaf-bridge-a");
    TcpRelay relay(peer->port(), TcpRelay::Options{"127.0.0.1", 0, std::chrono::milliseconds(1500)});
    ASSERT_TRUE(relay.listening());
    HttpClientRequest record = record_for(*peer);
    record.url = "https://" + relay.address() + "/echo";
    std::mutex mutex;
    std::chrono::steady_clock::time_point answered{};
    record.handshake_answered_callback = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        answered = std::chrono::steady_clock::now();
    };
    const auto delivery = run(record);
    ASSERT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS) << delivery.error.get_message();
    const auto released = relay.last_release();
    ASSERT_NE(released, std::chrono::steady_clock::time_point{}) << "the relay held nothing back";
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_NE(answered, std::chrono::steady_clock::time_point{});
    EXPECT_LT(answered, released);
}

// A kept connection answered its handshake before: the next transfer on it is told so at once, and
// what the connection reads later (the server's session tickets, the next answer) is reported to no
// transfer, least of all to one that is gone.
TEST_F(CurlTlsTest, AKeptConnectionReportsItsAnswerToTheTransferThatTakesIt) {
    auto peer = tls_peer("leaf-bridge-a");
    TcpRelay relay(peer->port(), TcpRelay::Options{});
    ASSERT_TRUE(relay.listening());
    HttpClientRequest record = record_for(*peer);
    record.url = "https://" + relay.address() + "/echo";
    CurlHttpClient client;
    std::atomic<int> reports[2] = {0, 0};
    for (auto& count : reports) {
        record.handshake_answered_callback = [&count] { ++count; };
        Deliveries deliveries;
        void* handle = client.execute(record, deliveries.callback());
        ASSERT_TRUE(deliveries.wait_finals(1));
        EXPECT_EQ(deliveries.final_delivery().error.get_code(), HttpRequestError::SUCCESS);
        client.cancel(handle);
    }
    EXPECT_EQ(relay.connections(), 1) << "the connection was not kept";
    EXPECT_EQ(reports[0].load(), 1);
    EXPECT_EQ(reports[1].load(), 1);
}

TEST_F(CurlTlsTest, WithoutExpectedNameTheUrlHostIsChecked) {
    auto peer = tls_peer("leaf-bridge-a");
    HttpClientRequest record = record_for(*peer);
    record.common_name.clear();
    // The certificate names bridge-a, not 127.0.0.1.
    EXPECT_EQ(run(record).error.get_code(), HttpRequestError::SSL_ERROR);
}

TEST_F(CurlTlsTest, ThroughAProxyTheNameIsCheckedExactlyByTheVerification) {
    ConnectProxy proxy;
    struct Case {
        const char* leaf;
        HttpRequestError::ErrorCode code;
    };
    const Case cases[] = {
        {"leaf-bridge-a", HttpRequestError::SUCCESS},
        {"leaf-bridge-a-upper", HttpRequestError::SSL_ERROR},
        {"leaf-wrongcn", HttpRequestError::SSL_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        auto peer = tls_peer(c.leaf);
        HttpClientRequest record = record_for(*peer);
        record.proxy = "127.0.0.1";
        record.proxy_port = proxy.port();
        const auto delivery = run(record);
        EXPECT_EQ(delivery.error.get_code(), c.code) << delivery.error.get_message();
        const auto targets = proxy.targets();
        ASSERT_FALSE(targets.empty());
        // The URL keeps the address: the tunnel goes to it and no name is sent.
        EXPECT_EQ(targets.back(), "127.0.0.1:" + std::to_string(peer->port()));
        if (c.code == HttpRequestError::SUCCESS) {
            EXPECT_EQ(peer->last_request().server_name, "");
        }
    }
}

TEST_F(CurlTlsTest, RedirectFromHttpsToPlainHttpIsRefused) {
    auto peer = tls_peer("leaf-bridge-a");
    HttpTestPeer plain;
    HttpClientRequest record = record_for(*peer, "/redirect-to?url=" + plain.url("/echo"));
    const auto delivery = run(record);
    EXPECT_NE(delivery.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(plain.hits("/echo"), 0);
}

// TLS sessions are shared by every transfer, so a second request to a server resumes the first
// one's session and its handshake carries no certificate; every response still reports the chain.
TEST_F(CurlTlsTest, EveryRequestReportsTheChainAlsoOnAResumedSession) {
    const std::string leaf = read_text(pki_file("leaf-bridge-a.pem"));
    for (const char* protocol : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(protocol);
        ChildProcess server;
        ASSERT_TRUE(server.start({"openssl", "s_server", protocol, "-accept", "127.0.0.1:0", "-www", "-cert",
                                  pki_file("leaf-bridge-a.pem"), "-key", pki_file("leaf-bridge-a.key")}));
        ASSERT_TRUE(server.wait_for_output("ACCEPT 127.0.0.1:", std::chrono::seconds(10)));
        const std::string output = server.output();
        const std::string port = output.substr(output.find("ACCEPT 127.0.0.1:") + 17, 5);
        HttpClientRequest record;
        record.url = "https://127.0.0.1:" + std::to_string(std::stoi(port)) + "/";
        record.method = "GET";
        record.connect_timeout = 5;
        record.timeout = 20;
        record.common_name = "bridge-a";
        record.trusted_certificates = {read_text(pki_file("root-p256.pem"))};

        std::vector<std::string> first_chain;
        for (int request = 0; request < 3; ++request) {
            const auto delivery = run(record);
            ASSERT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS) << delivery.error.get_message();
            // The server's status page tells whether it resumed the session.
            EXPECT_NE(delivery.body.find(request == 0 ? "\nNew, " : "\nReused, "), std::string::npos)
                << "request " << request << ": " << delivery.body.substr(0, 400);
            const auto certificates = delivery.response->get_certificates();
            ASSERT_FALSE(certificates.empty()) << "request " << request;
            EXPECT_TRUE(support::certificates_equal(certificates.back(), leaf)) << "request " << request;
            if (request == 0) {
                first_chain = certificates;
            }
            EXPECT_EQ(certificates, first_chain) << "request " << request;
        }
    }
}
