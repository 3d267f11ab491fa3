#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/files/ScratchFolder.h"
#include "common/http/HttpTestPeer.h"
#include "common/http/RawTcpPeer.h"
#include "common/netns/NetworkNamespace.h"
#include "common/netns/SilentNameServer.h"
#include "common/sim/ChildProcess.h"
#include "support/helpers/Digest.h"
#include "support/http/CurlHttpClient.h"
#include "support/http/HttpClientRequest.h"
#include "support/http/HttpSwitches.h"
#include "tests/support/http/HttpTestSupport.h"

using corvane::test::Deliveries;
using corvane::test::HttpTestPeer;
using corvane::test::RawTcpPeer;
using support::CurlHttpClient;
using support::HttpClientRequest;
using support::HttpRequestError;

namespace {

HttpClientRequest record_for(const std::string& url, const std::string& method = "GET") {
    HttpClientRequest record;
    record.url = url;
    record.method = method;
    record.connect_timeout = 5;
    record.timeout = 20;
    return record;
}

std::string md5_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return support::to_hex(std::string(reinterpret_cast<const char*>(digest), length));
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class CurlHttpClientTest : public ::testing::Test {
protected:
    // Runs one transfer to its end, releases it and returns its only final delivery.
    Deliveries::Delivery run(const HttpClientRequest& record) {
        void* handle = client.execute(record, deliveries.callback());
        EXPECT_TRUE(deliveries.wait_finals(1));
        client.cancel(handle);
        EXPECT_EQ(deliveries.final_count(), 1u);
        return deliveries.final_delivery();
    }

    HttpTestPeer peer;
    CurlHttpClient client;
    Deliveries deliveries;
};

struct OutcomeCase {
    const char* name;
    std::string url;
    int timeout;
    HttpRequestError::ErrorCode code;
    int curl_code;
    int status;
};

}  // namespace

TEST_F(CurlHttpClientTest, MapsEveryKindOfEndToItsOutcome) {
    RawTcpPeer silent(RawTcpPeer::Mode::CloseWithoutReply);
    RawTcpPeer reset(RawTcpPeer::Mode::Reset);
    RawTcpPeer reset_mid_body(RawTcpPeer::Mode::ResetMidBody);
    const std::string refused = "http://127.0.0.1:" + std::to_string(corvane::test::unused_loopback_port()) + "/";
    const OutcomeCase cases[] = {
        {"ok", peer.url("/status/200"), 20, HttpRequestError::SUCCESS, 0, 200},
        {"not found", peer.url("/status/404"), 20, HttpRequestError::SUCCESS, 0, 404},
        {"server error", peer.url("/status/503"), 20, HttpRequestError::SUCCESS, 0, 503},
        {"empty reply", silent.url("/"), 20, HttpRequestError::EMPTY_RESPONSE, 52, 0},
        {"refused", refused, 20, HttpRequestError::COULD_NOT_CONNECT, 7, 0},
        {"slow", peer.url("/slow/5000"), 1, HttpRequestError::TIMEOUT, 28, 0},
        {"reset", reset.url("/"), 20, HttpRequestError::UNDEFINED, 56, 0},
        {"reset mid body", reset_mid_body.url("/"), 20, HttpRequestError::UNDEFINED, -1, 200},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Deliveries one;
        HttpClientRequest record = record_for(c.url);
        record.timeout = c.timeout;
        void* handle = client.execute(record, one.callback());
        ASSERT_TRUE(one.wait_finals(1));
        client.cancel(handle);
        const auto delivery = one.final_delivery();
        EXPECT_EQ(one.all().size(), 1u);
        EXPECT_EQ(delivery.error.get_code(), c.code);
        if (c.curl_code >= 0) {
            EXPECT_EQ(delivery.error.get_curl_code(), c.curl_code);
        }
        EXPECT_EQ(delivery.response->get_status_code(), c.status);
        EXPECT_EQ(delivery.error.get_message().rfind("request finished with curl code " +
                                                         std::to_string(delivery.error.get_curl_code()) + " (",
                                                     0),
                  0u)
            << delivery.error.get_message();
    }
}

// The system's resolver waits its own time-out (seconds, several tries) for a name server that
// never answers; the transfer ends at its connect time-out all the same.
TEST(CurlHttpClientLookup, ANameServerThatNeverAnswersEndsTheTransferAtItsConnectTimeOut) {
    const std::string name_server = corvane::test::SilentNameServer::SystemNameServer();
    ASSERT_FALSE(name_server.empty()) << "no IPv4 name server in /etc/resolv.conf to stand in for";
    corvane::test::NetworkNamespace space;
    ASSERT_TRUE(space.valid()) << space.error();
    // The client's threads (and the lookups they start) are made inside the namespace.
    corvane::test::NetworkNamespace::Entered entered(space);
    ASSERT_TRUE(entered.ok() && space.setLinkUp("lo", true));
    ASSERT_EQ(corvane::test::ChildProcess::run({"ip", "addr", "add", name_server + "/32", "dev", "lo"}).exit_code, 0);
    corvane::test::SilentNameServer resolver(name_server);
    ASSERT_TRUE(resolver.Listening());
    CurlHttpClient client;
    Deliveries deliveries;
    HttpClientRequest record = record_for("https://updates.corvane.test/");
    record.connect_timeout = 2;
    const auto started = std::chrono::steady_clock::now();
    void* handle = client.execute(record, deliveries.callback());
    ASSERT_TRUE(deliveries.wait_finals(1));
    const auto took = std::chrono::steady_clock::now() - started;
    client.cancel(handle);
    EXPECT_FALSE(resolver.Questions().empty()) << "the name server was not asked";
    EXPECT_EQ(deliveries.final_delivery().error.get_code(), HttpRequestError::TIMEOUT);
    // Two seconds and a margin for a loaded machine, well short of the resolver's own ten.
    EXPECT_LT(took, std::chrono::milliseconds(4500));
}

TEST_F(CurlHttpClientTest, SuccessCarriesStatusBodyHeadersAndTheExactMessage) {
    const auto delivery = run(record_for(peer.url("/status/404")));
    EXPECT_EQ(delivery.error.get_message(), std::string("request finished with curl code 0 (") +
                                                curl_easy_strerror(CURLE_OK) + ")");
    EXPECT_EQ(delivery.body, "status 404");
    EXPECT_STREQ(delivery.response->get_header("CONTENT-TYPE"), "text/plain");
    EXPECT_TRUE(delivery.response->get_certificates().empty());
}

TEST_F(CurlHttpClientTest, SendsTheBodyOnlyWithPostAndPut) {
    struct BodyCase {
        const char* method;
        std::string body;
        std::string seen;
    };
    const BodyCase cases[] = {
        {"POST", "{\"a\":1}", "{\"a\":1}"},
        {"PUT", std::string("x\0y", 3), std::string("x\0y", 3)},
        {"POST", "", ""},
        {"DELETE", "not sent", ""},
        {"GET", "not sent", ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.method);
        Deliveries one;
        HttpClientRequest record = record_for(peer.url("/echo"), c.method);
        record.body = c.body;
        void* handle = client.execute(record, one.callback());
        ASSERT_TRUE(one.wait_finals(1));
        client.cancel(handle);
        const auto seen = peer.last_request();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.body, c.seen);
        EXPECT_EQ(one.final_delivery().body, c.seen);
        if (std::string(c.method) == "POST" && c.body.empty()) {
            EXPECT_EQ(seen.header("Content-Length"), "0");
        }
    }
}

TEST_F(CurlHttpClientTest, RefusesHeadersWithLineBreaksOrNul) {
    const std::string values[] = {"a\r\nX-Injected: 1", "a\nb", std::string("a\0b", 3)};
    for (const std::string& value : values) {
        Deliveries one;
        HttpClientRequest record = record_for(peer.url("/echo"));
        record.headers["X-Test"] = value;
        void* handle = client.execute(record, one.callback());
        ASSERT_TRUE(one.wait_finals(1));
        client.cancel(handle);
        EXPECT_NE(one.final_delivery().error.get_code(), HttpRequestError::SUCCESS);
    }
    HttpClientRequest bad_name = record_for(peer.url("/echo"));
    bad_name.headers["X-A\r\nX-B"] = "1";
    EXPECT_NE(run(bad_name).error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(peer.hits("/echo"), 0);
}

TEST_F(CurlHttpClientTest, FollowsAtMostFiveRedirectsAndKeepsEveryHeaderBlock) {
    const auto followed = run(record_for(peer.url("/redirect/3")));
    EXPECT_EQ(followed.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(followed.response->get_status_code(), 200);
    EXPECT_EQ(followed.body, "redirected");
    EXPECT_STREQ(followed.response->get_header("x-hop-3"), "yes");
    EXPECT_STREQ(followed.response->get_header("x-hop-1"), "yes");

    const int second_to_last_hits = peer.hits("/redirect/2");
    Deliveries too_many;
    void* handle = client.execute(record_for(peer.url("/redirect/7")), too_many.callback());
    ASSERT_TRUE(too_many.wait_finals(1));
    client.cancel(handle);
    EXPECT_EQ(too_many.final_delivery().error.get_curl_code(), CURLE_TOO_MANY_REDIRECTS);
    EXPECT_EQ(too_many.final_delivery().error.get_code(), HttpRequestError::UNDEFINED);
    // 7 -> 6 -> 5 -> 4 -> 3 -> 2 are five redirects; the one from 2 is not followed.
    EXPECT_EQ(peer.hits("/redirect/2"), second_to_last_hits + 1);
    EXPECT_EQ(peer.hits("/redirect/1"), 1);
}

TEST_F(CurlHttpClientTest, RedirectsAreNotFollowedWhenSwitchedOff) {
    HttpClientRequest record = record_for(peer.url("/redirect/1"));
    record.follow_redirects = false;
    const auto answer = run(record);
    EXPECT_EQ(answer.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(answer.response->get_status_code(), 302);
    EXPECT_EQ(peer.hits("/redirect/0"), 0);
}

struct BodyLimitCase {
    const char* name;
    std::string path;
    size_t limit;
    bool chunked;  // sent without a declared length, so only the bytes received can tell
    bool within;
};

class CurlBodyLimitTest : public CurlHttpClientTest, public ::testing::WithParamInterface<BodyLimitCase> {};

// A body over the limit ends the transfer as failed, whether the peer declares its length or
// only sends; nothing of it is handed over.
TEST_P(CurlBodyLimitTest, BodyOverTheLimitFailsTheTransfer) {
    const BodyLimitCase& c = GetParam();
    // Eight writes of 64 KiB without a declared length.
    peer.set_event_writes(std::vector<HttpTestPeer::EventWrite>(8, {std::string(64 * 1024, 'x')}));
    HttpClientRequest record = record_for(peer.url(c.path));
    record.max_body_size = c.limit;
    const auto answer = run(record);
    if (c.within) {
        EXPECT_EQ(answer.error.get_code(), HttpRequestError::SUCCESS) << answer.error.get_message();
        EXPECT_LE(answer.body.size(), c.limit);
        EXPECT_FALSE(answer.body.empty());
        return;
    }
    EXPECT_NE(answer.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(answer.error.get_curl_code(), c.chunked ? CURLE_WRITE_ERROR : CURLE_FILESIZE_EXCEEDED);
    if (c.chunked) {
        // Refused while it was received: the outcome says which limit it passed.
        EXPECT_NE(answer.error.get_message().find("response body longer than " + std::to_string(c.limit) + " bytes"),
                  std::string::npos)
            << answer.error.get_message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurlBodyLimitTest,
    ::testing::Values(BodyLimitCase{"DeclaredLengthAtTheLimit", "/download/1000", 1000, false, true},
                      BodyLimitCase{"DeclaredLengthOneOver", "/download/1001", 1000, false, false},
                      BodyLimitCase{"SentBodyWithinTheLimit", "/events", 512 * 1024, true, true},
                      BodyLimitCase{"SentBodyOverTheLimit", "/events", 100 * 1024, true, false},
                      BodyLimitCase{"DefaultLimitHoldsTheBridgeState", "/download/4000000",
                                    HttpClientRequest::default_max_body_size, false, true}),
    [](const ::testing::TestParamInfo<BodyLimitCase>& info) { return std::string(info.param.name); });

struct IdleCase {
    const char* name;
    const char* path;
    int idle_timeout;
    int timeout;
    HttpRequestError::ErrorCode code;
    bool idle_cut;
};

// The time allowed without a byte cuts an answer that does not come, long before the whole time-out,
// and never one whose bytes keep coming, however long it takes; the whole time-out still bounds that.
TEST_F(CurlHttpClientTest, TheTimeWithoutAByteCutsOnlyASilentAnswer) {
    // A hundred bytes every half second: five seconds for the whole body.
    peer.set_event_writes(std::vector<HttpTestPeer::EventWrite>(
        10, {std::string(100, 'x'), std::chrono::milliseconds(500)}));
    const IdleCase cases[] = {
        {"held answer", "/slow/8000", 2, 20, HttpRequestError::TIMEOUT, true},
        {"trickled answer", "/events", 2, 20, HttpRequestError::SUCCESS, false},
        {"trickled past the whole time-out", "/events", 2, 3, HttpRequestError::TIMEOUT, false},
        {"silence without an idle limit", "/slow/3000", 0, 20, HttpRequestError::SUCCESS, false},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Deliveries one;
        HttpClientRequest record = record_for(peer.url(c.path));
        record.idle_timeout = c.idle_timeout;
        record.timeout = c.timeout;
        const auto started = std::chrono::steady_clock::now();
        void* handle = client.execute(record, one.callback());
        ASSERT_TRUE(one.wait_finals(1));
        const auto took = std::chrono::steady_clock::now() - started;
        client.cancel(handle);
        const auto delivery = one.final_delivery();
        std::printf("%s: %s after %lld ms\n", c.name, delivery.error.get_message().c_str(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        EXPECT_EQ(delivery.error.get_code(), c.code) << delivery.error.get_message();
        EXPECT_EQ(delivery.error.is_idle_timeout(), c.idle_cut);
        if (c.idle_cut) {
            EXPECT_LT(took, std::chrono::seconds(6));
        }
        if (c.code == HttpRequestError::SUCCESS && c.path == std::string("/events")) {
            EXPECT_EQ(delivery.body.size(), 1000u);
        }
    }
}

TEST_F(CurlHttpClientTest, CancelOfARunningTransferDeliversCanceledOnceBeforeItReturns) {
    void* handle = client.execute(record_for(peer.url("/slow/10000")), deliveries.callback());
    ASSERT_TRUE(peer.wait_for_hits("/slow/10000", 1, std::chrono::seconds(10)));
    const auto started = std::chrono::steady_clock::now();
    client.cancel(handle);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The callback has run by the time cancel returns: no waiting here.
    ASSERT_EQ(deliveries.final_count(), 1u);
    const auto delivery = deliveries.final_delivery();
    EXPECT_EQ(delivery.error.get_code(), HttpRequestError::CANCELED);
    EXPECT_EQ(delivery.error.get_curl_code(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(deliveries.all().size(), 1u);
    // Woken through the socket pair, not after the worker's long wait.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(CurlHttpClientTest, CancelRightAfterExecuteAndAfterTheEndGiveOneCallback) {
    Deliveries immediate;
    void* handle = client.execute(record_for(peer.url("/slow/10000")), immediate.callback());
    client.cancel(handle);
    ASSERT_EQ(immediate.final_count(), 1u);
    EXPECT_EQ(immediate.final_delivery().error.get_code(), HttpRequestError::CANCELED);

    const auto finished = run(record_for(peer.url("/status/200")));
    EXPECT_EQ(finished.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(deliveries.all().size(), 1u);
}

TEST_F(CurlHttpClientTest, ManyConcurrentTransfersEachEndOnce) {
    constexpr int transfers = 16;
    std::vector<void*> handles;
    for (int i = 0; i < transfers; ++i) {
        handles.push_back(client.execute(record_for(peer.url("/echo"), "POST"), deliveries.callback()));
    }
    ASSERT_TRUE(deliveries.wait_finals(transfers));
    for (void* handle : handles) {
        client.cancel(handle);
    }
    EXPECT_EQ(deliveries.all().size(), static_cast<size_t>(transfers));
    for (const auto& delivery : deliveries.all()) {
        EXPECT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS);
    }
}

TEST_F(CurlHttpClientTest, EventStreamDeliversEveryWriteAndTheChunksReassemble) {
    using std::chrono::milliseconds;
    peer.set_event_writes({
        {"id: 1\ndata: one\n\nid: 2\ndata: two\n\n", milliseconds(0)},
        {"id: 3\ndata: thr", milliseconds(150)},
        {"ee\n\n", milliseconds(150)},
    });
    HttpClientRequest record = record_for(peer.url("/events"));
    record.headers["Accept"] = "text/event-stream";
    const auto final_delivery = run(record);
    EXPECT_EQ(final_delivery.error.get_code(), HttpRequestError::SUCCESS);

    std::string stream;
    std::vector<std::string> chunks;
    for (const auto& delivery : deliveries.all()) {
        if (!delivery.is_final()) {
            EXPECT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS);
            EXPECT_EQ(delivery.error.get_curl_code(), 0);
            EXPECT_EQ(delivery.response->get_status_code(), 200);
            chunks.push_back(delivery.body);
        }
        stream += delivery.body;
    }
    EXPECT_EQ(stream, "id: 1\ndata: one\n\nid: 2\ndata: two\n\nid: 3\ndata: three\n\n");
    ASSERT_GE(chunks.size(), 2u);
    // Two events arrived in one write, and the third was split across writes.
    EXPECT_NE(chunks.front().find("data: two"), std::string::npos);
    for (const auto& chunk : chunks) {
        EXPECT_EQ(chunk.find("data: three"), std::string::npos);
    }
}

TEST_F(CurlHttpClientTest, AcceptHeaderInOtherCaseIsNoStream) {
    HttpClientRequest record = record_for(peer.url("/events"));
    record.headers["Accept"] = "Text/Event-Stream";
    const auto delivery = run(record);
    EXPECT_EQ(deliveries.all().size(), 1u);
    EXPECT_EQ(delivery.body, "id: 1\ndata: one\n\nid: 2\ndata: two\n\nid: 3\ndata: three\n\n");
}

TEST_F(CurlHttpClientTest, UploadsOneMultipartPart) {
    support::File file{std::string("firmware\0bytes", 14)};
    HttpClientRequest record = record_for(peer.url("/upload"), "POST");
    record.file = &file;
    record.body = "ignored";
    const auto delivery = run(record);
    EXPECT_EQ(delivery.response->get_status_code(), 200);
    EXPECT_EQ(delivery.body, "name=file filename=file.fw length=14");
    EXPECT_EQ(peer.last_request().upload_content, file.content);
}

class CurlDownloadTest : public CurlHttpClientTest {
protected:
    void SetUp() override {
        folder = scratch.path();
    }

    size_t files_in_folder() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
    }

    corvane::test::ScratchFolder scratch;
    std::filesystem::path folder;
};

TEST_F(CurlDownloadTest, WritesTheFileWithSizeAndMd5) {
    const size_t size = 300000;
    HttpClientRequest record = record_for(peer.url("/download/" + std::to_string(size)));
    record.download_path = (folder / "payload.bin").string();
    record.generate_md5 = true;
    const auto delivery = run(record);
    const std::string expected = HttpTestPeer::download_bytes(size);
    EXPECT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(delivery.body, "");
    EXPECT_EQ(read_file(folder / "payload.bin"), expected);
    EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(CurlDownloadTest, ReportsSizeAndDigestToTheCallback) {
    const size_t size = 70001;
    HttpClientRequest record = record_for(peer.url("/download/" + std::to_string(size)));
    record.download_path = (folder / "payload.bin").string();
    record.generate_md5 = true;
    int64_t downloaded = -1;
    std::string digest;
    Deliveries done;
    auto inner = done.callback();
    void* handle = client.execute(record, [&](const HttpRequestError& error, const support::IHttpResponse& response) {
        downloaded = response.get_downloaded_size();
        digest = response.get_md5_digest();
        inner(error, response);
    });
    ASSERT_TRUE(done.wait_finals(1));
    client.cancel(handle);
    EXPECT_EQ(downloaded, static_cast<int64_t>(size));
    EXPECT_EQ(digest, md5_hex(HttpTestPeer::download_bytes(size)));
}

TEST_F(CurlDownloadTest, ADownloadLargerThanItsLimitEndsWithoutAFile) {
    // Without a declared length the limit holds while the body is written; with one, at its header.
    peer.set_event_writes({{std::string(300000, 'e'), std::chrono::milliseconds(0)}});
    struct Case {
        std::string path;
        int64_t limit;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"/download/300000", 100000, false},
        {"/events", 100000, false},
        {"/download/100000", 100000, true},
        {"/events", 300000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " limited to " + std::to_string(c.limit));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        HttpClientRequest record = record_for(peer.url(c.path));
        record.download_path = (folder / "payload.bin").string();
        record.max_download_size = c.limit;
        Deliveries one;
        void* handle = client.execute(record, one.callback());
        ASSERT_TRUE(one.wait_finals(1));
        client.cancel(handle);
        const auto delivery = one.final_delivery();
        EXPECT_EQ(delivery.error.get_code() == HttpRequestError::SUCCESS, c.complete) << delivery.error.get_message();
        EXPECT_EQ(files_in_folder(), c.complete ? 1u : 0u);
    }
}

TEST_F(CurlDownloadTest, AFailedDownloadLeavesTheOldFileAndNoTemporary) {
    const auto target = folder / "keep.bin";
    std::ofstream(target) << "old content";
    RawTcpPeer reset_mid_body(RawTcpPeer::Mode::ResetMidBody);
    const std::string urls[] = {reset_mid_body.url("/"), peer.url("/status/404")};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Deliveries one;
        HttpClientRequest record = record_for(url);
        record.download_path = target.string();
        void* handle = client.execute(record, one.callback());
        ASSERT_TRUE(one.wait_finals(1));
        client.cancel(handle);
        EXPECT_EQ(read_file(target), "old content");
        EXPECT_EQ(files_in_folder(), 1u);
    }
}

TEST_F(CurlDownloadTest, AFileThatCannotBeCreatedFailsTheTransfer) {
    HttpClientRequest record = record_for(peer.url("/download/100"));
    record.download_path = (folder / "missing-folder" / "payload.bin").string();
    const auto delivery = run(record);
    EXPECT_NE(delivery.error.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(peer.hits("/download/100"), 0);
}

TEST(CurlHttpClientSwitches, PipeliningFollowsTheHttp2SwitchAtConstruction) {
    ASSERT_TRUE(support::is_http2_enabled());
    CurlHttpClient multiplexing;
    support::set_http2_enabled(false);
    CurlHttpClient plain;
    support::set_http2_enabled(true);
    EXPECT_EQ(multiplexing.get_pipelining(), CURLPIPE_MULTIPLEX);
    EXPECT_EQ(plain.get_pipelining(), CURLPIPE_HTTP1);
}

TEST(CurlHttpClientSwitches, WorksWithHttp2AndReuseSwitchedOff) {
    HttpTestPeer peer;
    support::set_http2_enabled(false);
    support::set_connection_reuse_enabled(false);
    CurlHttpClient client;
    Deliveries deliveries;
    std::vector<void*> handles;
    for (int i = 0; i < 3; ++i) {
        handles.push_back(client.execute(record_for(peer.url("/echo")), deliveries.callback()));
    }
    const bool all = deliveries.wait_finals(3);
    support::set_http2_enabled(true);
    support::set_connection_reuse_enabled(true);
    ASSERT_TRUE(all);
    for (void* handle : handles) {
        client.cancel(handle);
    }
    for (const auto& delivery : deliveries.all()) {
        EXPECT_EQ(delivery.error.get_code(), HttpRequestError::SUCCESS);
    }
}
