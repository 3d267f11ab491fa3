#include "qirsdk/mdns/QirMDNSService.h"

#include "common/log/LogSinkCapture.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace qirsdk {
namespace {

// Records every start and release; the test plays the network by calling the replies itself.
class ScriptedResponder : public IMDNSResponder {
public:
    struct Started {
        std::string kind;
        std::string name;
        std::uint32_t interface_index = 0;
        void* context = nullptr;
        DNSServiceRef reference = nullptr;
    };

    std::int32_t browse_result = 0;
    std::atomic<int> polls{0};
    BrowseReply browse_reply = nullptr;
    ResolveReply resolve_reply = nullptr;
    QueryRecordReply query_reply = nullptr;

    void process(const std::chrono::milliseconds&) override {
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::int32_t browse(DNSServiceRef* reference, std::uint32_t, std::uint32_t interface_index, const char* type,
                        const char*, BrowseReply reply, void* context) override {
        if (browse_result != 0) return browse_result;
        browse_reply = reply;
        return start(reference, "browse", type, interface_index, context);
    }
    std::int32_t resolve(DNSServiceRef* reference, std::uint32_t, std::uint32_t interface_index, const char* name,
                         const char*, const char*, ResolveReply reply, void* context) override {
        resolve_reply = reply;
        return start(reference, "resolve", name, interface_index, context);
    }
    std::int32_t query_record(DNSServiceRef* reference, std::uint32_t, std::uint32_t interface_index,
                              const char* full_name, std::uint16_t, std::uint16_t, QueryRecordReply reply,
                              void* context) override {
        query_reply = reply;
        return start(reference, "query", full_name, interface_index, context);
    }
    void release(DNSServiceRef reference) override {
        std::lock_guard<std::mutex> lock(mutex);
        released.push_back(reference);
    }
    std::vector<std::uint32_t> reply_senders() const override {
        std::lock_guard<std::mutex> lock(mutex);
        return senders;
    }
    // The devices the next replies' records come from.
    void reply_from(std::vector<std::uint32_t> devices) {
        std::lock_guard<std::mutex> lock(mutex);
        senders = std::move(devices);
    }

    std::vector<Started> started() {
        std::lock_guard<std::mutex> lock(mutex);
        return list;
    }
    std::vector<DNSServiceRef> released_references() {
        std::lock_guard<std::mutex> lock(mutex);
        return released;
    }

    // An address answer for `host`, as the service's query would receive it.
    void answer(const std::string& host, const std::string& data, std::uint32_t flags = kDNSServiceFlagsAdd) {
        const auto query = started().back();
        query_reply(query.reference, flags, 0, 0, host.c_str(), 1, 1, static_cast<std::uint16_t>(data.size()),
                    data.data(), 120, query.context);
    }

private:
    std::int32_t start(DNSServiceRef* reference, const std::string& kind, const std::string& name,
                       std::uint32_t interface_index, void* context) {
        std::lock_guard<std::mutex> lock(mutex);
        *reference = reinterpret_cast<DNSServiceRef>(static_cast<std::uintptr_t>(list.size() + 1));
        list.push_back({kind, name, interface_index, context, *reference});
        return 0;
    }

    mutable std::mutex mutex;
    std::vector<Started> list;
    std::vector<DNSServiceRef> released;
    std::vector<std::uint32_t> senders;
};

std::string ipv4(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return std::string(reinterpret_cast<const char*>(&address), 4);
}

class QirMDNSServiceTest : public ::testing::Test {
protected:
    // Plays an announced instance "B" whose resolve names the host: the service asks for its address.
    void announce_instance_on(const char* host) {
        const auto browse = responder->started().front();
        responder->browse_reply(browse.reference, kDNSServiceFlagsAdd, 0, 0, "B", "_qir._tcp.", "local.",
                                browse.context);
        const auto resolve = responder->started().back();
        responder->resolve_reply(resolve.reference, 0, 0, 0, "B._qir._tcp.local.", host, 0, 0, nullptr,
                                 resolve.context);
    }

    std::shared_ptr<ScriptedResponder> responder = std::make_shared<ScriptedResponder>();
    std::shared_ptr<support::OperationalQueue> queue = std::make_shared<support::OperationalQueue>();
};

TEST_F(QirMDNSServiceTest, BothBrowsesFailingLeavesNothingToPoll) {
    corvane::test::LogSinkCapture log;
    responder->browse_result = kDNSServiceErr_BadParam;
    {
        QirMDNSService service(queue, std::chrono::milliseconds(1000), responder);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(service.get_found_hosts().empty());
    }
    EXPECT_EQ(responder->polls.load(), 0);
    const auto lines = log.all();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Unable start browsing _qir._tcp [error: -65540]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Unable start browsing _hap._tcp [error: -65540]"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("QirMDNSService started."), std::string::npos);
    EXPECT_TRUE(log.contains("QirMDNSService stopped."));
    EXPECT_TRUE(responder->released_references().empty());
}

TEST_F(QirMDNSServiceTest, AnnouncedInstanceBecomesAHostWithItsLatestAddress) {
    {
        QirMDNSService service(queue, std::chrono::milliseconds(5), responder);
        const auto browses = responder->started();
        ASSERT_EQ(browses.size(), 2u);
        EXPECT_EQ(browses[0].name, "_qir._tcp");
        EXPECT_EQ(browses[1].name, "_hap._tcp");

        // A withdrawn instance starts nothing; an added one is resolved, and the resolve reply's
        // interface is the one the address question is asked on.
        responder->browse_reply(browses[0].reference, kDNSServiceFlagsRemoved, 0, 0, "Gone", "_qir._tcp.", "local.",
                                browses[0].context);
        EXPECT_EQ(responder->started().size(), 2u);
        responder->browse_reply(browses[0].reference, kDNSServiceFlagsAdd, 0, 0, "Bridge", "_qir._tcp.", "local.",
                                browses[0].context);
        const auto resolve = responder->started().back();
        EXPECT_EQ(resolve.kind, "resolve");
        responder->resolve_reply(resolve.reference, 0, 7, 0, "Bridge._qir._tcp.local.", "host.local.", htons(443), 0,
                                 nullptr, resolve.context);
        EXPECT_EQ(responder->started().back().kind, "query");
        EXPECT_EQ(responder->started().back().interface_index, 7u);

        responder->answer("host.local.", ipv4("10.0.0.5"));
        responder->answer("host.local.", ipv4("10.0.0.6"));
        responder->answer("host.local.", ipv4("10.0.0.7"), kDNSServiceFlagsRemoved);  // a withdrawal changes nothing
        const auto hosts = service.get_found_hosts();
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(hosts.at("host.local.").ip, "10.0.0.6");
        EXPECT_GE(hosts.at("host.local.").seconds_since_start, 0.0);
    }
    // Every browse, resolve and query reference is released exactly once.
    auto released = responder->released_references();
    std::sort(released.begin(), released.end());
    ASSERT_EQ(released.size(), 4u);
    EXPECT_EQ(std::unique(released.begin(), released.end()), released.end());
}

TEST_F(QirMDNSServiceTest, AddressAnswersThatCannotBeABridgeAreDropped) {
    QirMDNSService service(queue, std::chrono::milliseconds(5), responder);
    announce_instance_on("h.local.");
    const std::vector<std::string> unusable = {ipv4("10.0.0.5").substr(0, 3), ipv4("10.0.0.5") + "x", ipv4("0.0.0.0"),
                                               ipv4("127.0.0.1"),           ipv4("224.0.0.251"),
                                               ipv4("255.255.255.255")};
    for (const auto& data : unusable) {
        responder->answer("h.local.", data);
    }
    EXPECT_TRUE(service.get_found_hosts().empty());
    responder->answer("h.local.", ipv4("192.168.1.20"));
    EXPECT_EQ(service.get_found_hosts().at("h.local.").ip, "192.168.1.20");
}

// An instance announced again, by the same device or another, is resolved once, and a host is
// asked for once.
TEST_F(QirMDNSServiceTest, AnInstanceAndAHostAreAskedForOnce) {
    QirMDNSService service(queue, std::chrono::milliseconds(5), responder);
    const auto browse = responder->started().front();
    for (const std::uint32_t device : {1u, 2u, 1u}) {
        responder->reply_from({device});
        responder->browse_reply(browse.reference, kDNSServiceFlagsAdd, 0, 0, "B", "_qir._tcp.", "local.",
                                browse.context);
    }
    ASSERT_EQ(responder->started().size(), 3u);
    const auto resolve = responder->started().back();
    EXPECT_EQ(resolve.kind, "resolve");
    for (int time = 0; time < 2; ++time) {
        responder->resolve_reply(resolve.reference, 0, 0, 0, "B._qir._tcp.local.", "h.local.", 0, 0, nullptr,
                                 resolve.context);
    }
    ASSERT_EQ(responder->started().size(), 4u);
    EXPECT_EQ(responder->started().back().kind, "query");
}

// Hosts that share an address take one of the overall places however many devices name them, and
// a record that several devices sent counts against one of them with room left.
TEST_F(QirMDNSServiceTest, HostPlacesAreKeptPerDeviceAndPerAddress) {
    QirMDNSService service(queue, std::chrono::milliseconds(5), responder);
    announce_instance_on("h.local.");
    const std::size_t devices = QirMDNSService::max_senders + 1;
    for (std::uint32_t device = 1; device <= devices; ++device) {
        responder->reply_from({device});
        for (std::size_t i = 0; i <= QirMDNSService::max_hosts; ++i) {
            responder->answer("fake-" + std::to_string(device) + "-" + std::to_string(i) + ".local.",
                              ipv4("10.0.0.9"));
        }
    }
    EXPECT_EQ(service.get_found_hosts().size(), devices * QirMDNSService::max_hosts);
    responder->reply_from({1});
    responder->answer("bridge.local.", ipv4("10.0.0.2"));
    EXPECT_EQ(service.get_found_hosts().count("bridge.local."), 0u);
    responder->reply_from({1, 2, 99});
    responder->answer("bridge.local.", ipv4("10.0.0.2"));
    EXPECT_EQ(service.get_found_hosts().at("bridge.local.").ip, "10.0.0.2");
}

}  // namespace
}  // namespace qirsdk
