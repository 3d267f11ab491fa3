// The mDNS responder's cache against what any device on the link can send, in a network of the
// test's own: answers nobody asked for, more answers than the cache holds, answers from off the
// link, and answers that arrive while nobody searches. The body of each test runs in the client
// namespace (see NamespaceRig); a socket of the test's own plays the other device.

#include "NamespaceRig.h"

#include "qirsdk/mdns/DnsWire.h"
#include "qirsdk/mdns/MDNSResponder.h"
#include "qirsdk/multicast/DatagramSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qirsdk::test {
namespace {

using corvane::test::ChildProcess;
using corvane::test::NamespaceRig;
using corvane::test::NetworkNamespacePair;

constexpr const char* service_type = "_lamp._tcp";

// The instances a browse reported as added.
struct AddedInstances {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> added;

    static void on_reply(DNSServiceRef, std::uint32_t flags, std::uint32_t, std::int32_t, const char* instance,
                         const char*, const char*, void* context) {
        auto* self = static_cast<AddedInstances*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        if ((flags & kDNSServiceFlagsAdd) != 0) {
            self->added.emplace_back(instance);
        }
        self->changed.notify_all();
    }

    bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return added.size() >= count; });
    }

    std::size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return added.size();
    }
};

// Polls a responder on a thread of its own while it lives.
class Poller {
public:
    explicit Poller(MDNSResponder& responder)
        : thread([this, &responder] {
              while (polling) responder.process(std::chrono::milliseconds(50));
          }) {}
    ~Poller() {
        polling = false;
        thread.join();
    }

private:
    std::atomic<bool> polling{true};
    std::thread thread;
};

// One browse of a responder, which is polled while the browse lives. The responder's socket is
// open once the browse is constructed, so that nothing a test sends afterwards is lost.
class Browse {
public:
    explicit Browse(MDNSResponder& responder, const char* type = service_type) : responder(responder) {
        EXPECT_EQ(responder.browse(&reference, 0, 0, type, "", &AddedInstances::on_reply, &log), 0);
        responder.process(std::chrono::milliseconds(1));
        poller.emplace(responder);
    }
    ~Browse() {
        poller.reset();
        responder.release(reference);
    }

    AddedInstances log;

private:
    MDNSResponder& responder;
    DNSServiceRef reference = nullptr;
    std::optional<Poller> poller;
};

dns::Record pointer_to(const std::string& instance) {
    const dns::Name service{"_lamp", "_tcp", "local"};
    dns::Name target{instance};
    target.insert(target.end(), service.begin(), service.end());
    return dns::Record{service, dns::type_ptr, dns::class_in, 4500, dns::encode_name(target), target, 0};
}

// Sends the records as answers, `per_packet` to a datagram.
void send_answers(DatagramSocket& peer, const std::vector<dns::Record>& records, std::size_t per_packet,
                  const std::string& to = "224.0.0.251") {
    for (std::size_t first = 0; first < records.size(); first += per_packet) {
        const auto last = std::min(records.size(), first + per_packet);
        peer.send_to(dns::build_response({records.begin() + static_cast<long>(first),
                                          records.begin() + static_cast<long>(last)},
                                         {}),
                     to, 5353);
        // Keeps the responder's socket buffer from being what drops them.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A device of the test's own on the link, sending from the client's address and the mDNS port.
void open_link_peer(DatagramSocket& peer) {
    ASSERT_TRUE(peer.open("0.0.0.0", 5353, true));
    ASSERT_TRUE(peer.join_group("224.0.0.251", NetworkNamespacePair::client_ip));
}

TEST(MdnsGuardInNamespace, RecordsNobodyAskedForLeaveRoomForTheBrowsedOnes) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    MDNSResponder responder;
    Browse lamps(responder);
    DatagramSocket peer;
    open_link_peer(peer);
    // More address records of other names than the cache holds, each with the longest TTL.
    std::vector<dns::Record> unrelated;
    for (std::size_t i = 0; i < MDNSResponder::max_cache_entries + 100; ++i) {
        unrelated.push_back(dns::Record{{"junk-" + std::to_string(i), "local"}, dns::type_a, dns::class_in,
                                        0xFFFFFFFFu, dns::a_rdata("10.77.0.99"), {}, 0});
    }
    send_answers(peer, unrelated, 30);
    send_answers(peer, {pointer_to("Lamp")}, 1);
    EXPECT_TRUE(lamps.log.wait_for(1));
}

TEST(MdnsGuardInNamespace, AFullCacheDropsItsOldestEntryForANewAnswer) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    MDNSResponder responder;
    Browse lamps(responder);
    DatagramSocket peer;
    open_link_peer(peer);
    const std::size_t instances = MDNSResponder::max_cache_entries + 100;
    std::vector<dns::Record> pointers;
    for (std::size_t i = 0; i < instances; ++i) {
        pointers.push_back(pointer_to("Lamp " + std::to_string(i)));
    }
    send_answers(peer, pointers, 20);
    EXPECT_TRUE(lamps.log.wait_for(instances)) << lamps.log.count();
}

TEST(MdnsGuardInNamespace, AnswersFromOffTheLinkAreNotRead) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    // The responder's link is 10.77.0.0/25; a sender at .200 is on the wire but not on that link.
    for (const char* address : {"10.77.0.5/24", "10.77.0.200/24"}) {
        const auto added = ChildProcess::run({"ip", "addr", "add", address, "dev", "eth0"});
        ASSERT_EQ(added.exit_code, 0) << added.output;
    }
    MDNSResponder responder(MDNSResponder::Transport{"224.0.0.251", 5353, [] {
        auto link = std::make_unique<support::NetworkInterface>(NetworkNamespacePair::client_ip, support::IPV4);
        link->set_netmask("255.255.255.128");
        return link;
    }});
    Browse lamps(responder);
    DatagramSocket off_link;
    DatagramSocket on_link;
    ASSERT_TRUE(off_link.open("10.77.0.200", 5353, true));
    ASSERT_TRUE(on_link.open("10.77.0.5", 5353, true));
    // Unicast to the responder's port, as an off-link sender would have to.
    send_answers(off_link, {pointer_to("Far")}, 1, NetworkNamespacePair::client_ip);
    EXPECT_FALSE(lamps.log.wait_for(1, std::chrono::milliseconds(1500)));
    send_answers(on_link, {pointer_to("Near")}, 1, NetworkNamespacePair::client_ip);
    ASSERT_TRUE(lamps.log.wait_for(1));
    std::lock_guard<std::mutex> lock(lamps.log.mutex);
    EXPECT_EQ(lamps.log.added, std::vector<std::string>{"Near"});
}

TEST(MdnsGuardInNamespace, WhatArrivesBetweenSearchesIsNotRead) {
    if (!NamespaceRig::in_client_namespace()) {
        NamespaceRig rig;
        rig.run_test_in_client();
        return;
    }
    MDNSResponder responder;
    {
        Browse other(responder, "_other._tcp");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the search runs: the socket is open
    }

    DatagramSocket peer;
    open_link_peer(peer);
    send_answers(peer, {pointer_to("Stale")}, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    Browse lamps(responder);
    EXPECT_FALSE(lamps.log.wait_for(1, std::chrono::milliseconds(1500)));
    // A fresh answer is heard.
    send_answers(peer, {pointer_to("Fresh")}, 1);
    ASSERT_TRUE(lamps.log.wait_for(1));
    std::lock_guard<std::mutex> lock(lamps.log.mutex);
    EXPECT_EQ(lamps.log.added, std::vector<std::string>{"Fresh"});
}

}  // namespace
}  // namespace qirsdk::test
