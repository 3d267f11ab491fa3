#pragma once

#include "qirsdk/mdns/DnsWire.h"
#include "qirsdk/mdns/IMDNSResponder.h"
#include "qirsdk/multicast/DatagramSocket.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qirsdk {

// The process's multicast-DNS querier: one UDP socket joined to the mDNS group on the chosen
// interface, questions repeated with a doubling interval (1 s up to 60 s), and a bounded cache of
// the answers with their TTLs, so that a record that expires or is withdrawn (a goodbye with TTL
// 0) reaches the requests as removed.
//
// Every operation takes the responder's own lock, so several browsing services may share it;
// replies run under that lock and may start and release requests. The lock is not held while
// `process` waits for traffic.
class MDNSResponder : public IMDNSResponder {
public:
    struct Transport {
        std::string group = "224.0.0.251";
        unsigned port = 5353;
        // The IPv4 address of the interface to ask on; empty when there is none (then nothing is
        // sent and `process` only waits). Asked again whenever the socket has to be opened.
        std::function<std::string()> interface_ip;
    };

    // Cached records at most; answers beyond are dropped until entries expire.
    static constexpr std::size_t max_cache_entries = 500;
    // Bytes read of one packet.
    static constexpr std::size_t max_packet_size = 9000;

    MDNSResponder();  // asks on the interface that the discovery methods choose
    explicit MDNSResponder(Transport transport);
    ~MDNSResponder() override;

    void process(const std::chrono::milliseconds& timeout) override;
    std::int32_t browse(DNSServiceRef* reference, std::uint32_t flags, std::uint32_t interface_index,
                        const char* service_type, const char* domain, BrowseReply reply, void* context) override;
    std::int32_t resolve(DNSServiceRef* reference, std::uint32_t flags, std::uint32_t interface_index, const char* name,
                         const char* service_type, const char* domain, ResolveReply reply, void* context) override;
    std::int32_t query_record(DNSServiceRef* reference, std::uint32_t flags, std::uint32_t interface_index,
                              const char* full_name, std::uint16_t record_type, std::uint16_t record_class,
                              QueryRecordReply reply, void* context) override;
    void release(DNSServiceRef reference) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Request;
    struct Question {
        dns::Name name;
        std::string key;
        std::uint16_t type = 0;
        Clock::time_point next_send;
        std::chrono::seconds interval{0};
    };
    struct CacheEntry {
        dns::Record record;
        Clock::time_point expires;
    };

    DNSServiceRef add_request(std::unique_ptr<Request> request);
    bool ensure_socket();
    void send_due_questions(Clock::time_point now);
    Clock::time_point next_event() const;
    void handle_packet(const DatagramSocket::Datagram& datagram);
    void add_or_refresh(const dns::Record& record, Clock::time_point now);
    void expire(Clock::time_point now);
    void answer_new_requests();
    void deliver(const dns::Record& record, bool added);
    void deliver_to(Request& request, const dns::Record& record, bool added);

    Transport transport;
    std::recursive_mutex mutex;
    std::unique_ptr<DatagramSocket> socket;
    std::map<Request*, std::unique_ptr<Request>> requests;
    std::vector<Request*> unanswered;              // started since the last process: answered from the cache
    std::multimap<std::string, CacheEntry> cache;  // by record key
};

}  // namespace qirsdk
