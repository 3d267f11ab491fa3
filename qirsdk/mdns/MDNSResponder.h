#pragma once

#include "qirsdk/mdns/DnsWire.h"
#include "qirsdk/mdns/IMDNSResponder.h"
#include "qirsdk/multicast/DatagramSocket.h"
#include "support/network/NetworkInterface.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qirsdk {

// The process's multicast-DNS querier: one UDP socket joined to the mDNS group on the chosen
// interface, questions repeated with a doubling interval (1 s up to 60 s), and a bounded cache of
// the answers with their TTLs, so that a record that expires or is withdrawn (a goodbye with TTL
// 0) reaches the requests as removed.
//
// Anything on the link may answer, so the cache is guarded: only answers from the interface's
// own subnet are read (RFC 6762 section 11), only records of the names asked for (and the
// instances and hosts their records point to in the same packet) are kept, TTLs are capped, and a
// full cache makes room by dropping its oldest entry; one sender holds at most
// `max_cache_entries_per_sender` of them, so one device cannot push the others' records out.
// A record is credited to every device that sent it (up to `max_senders_per_record`), and is
// delivered again when a further device sends it: a device that sends another's records first,
// even byte for byte, neither makes them its own nor withdraws them.
// The socket and the cache live only while requests do: a new search neither reads what arrived
// between searches nor is answered from what an earlier search heard.
//
// Every operation takes the responder's own lock, so several browsing services may share it;
// replies run under that lock and may start and release requests. The lock is not held while
// `process` waits for traffic.
class MDNSResponder : public IMDNSResponder {
public:
    struct Transport {
        std::string group = "224.0.0.251";
        unsigned port = 5353;
        // The IPv4 interface to ask on (its address and netmask); none when there is none (then
        // nothing is sent and `process` only waits). Asked again whenever the socket is opened.
        std::function<std::unique_ptr<support::NetworkInterface>()> choose_interface;
    };

    // Cached records at most; a new answer beyond drops the oldest entry.
    static constexpr std::size_t max_cache_entries = 500;
    // Cached records of one sender at most; a new answer beyond drops that sender's oldest entry.
    static constexpr std::size_t max_cache_entries_per_sender = 200;
    // Devices credited with one record at most; later senders of it are not.
    static constexpr std::size_t max_senders_per_record = 8;
    // Longest time a record is kept without being heard again, whatever TTL it came with.
    static constexpr std::chrono::seconds max_ttl{4500};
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
    std::vector<std::uint32_t> reply_senders() const override;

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
        std::uint64_t added = 0;              // order of arrival
        std::vector<std::uint32_t> senders;  // IPv4 addresses, host byte order, earliest first
        std::string name_key;                // the record's name as requests compare it
    };

    DNSServiceRef add_request(std::unique_ptr<Request> request);
    bool ensure_socket();
    void send_due_questions(Clock::time_point now);
    Clock::time_point next_event() const;
    void handle_packet(const DatagramSocket::Datagram& datagram);
    bool is_on_link(const sockaddr_in& sender) const;
    // Whether a record of the name is kept: a name asked for, or one a wanted record of the same
    // packet points to.
    bool is_wanted(const std::string& key, const std::set<std::string>& pointed_to) const;
    std::set<std::string> pointed_to_names(const std::vector<dns::Record>& records) const;
    void evict_oldest(std::optional<std::uint32_t> of_sender);
    std::multimap<std::string, CacheEntry>::iterator erase_entry(std::multimap<std::string, CacheEntry>::iterator entry);
    // Takes the sender's credit off the entry; the entry goes with its last credit.
    void drop_credit(std::multimap<std::string, CacheEntry>::iterator entry, std::uint32_t sender);
    void make_room_for(std::uint32_t sender);
    void add_or_refresh(const dns::Record& record, std::uint32_t sender, Clock::time_point now);
    void expire(Clock::time_point now);
    void answer_new_requests();
    // The entry is copied: a reply may release the last request, which empties the cache.
    void deliver(CacheEntry entry, bool added);
    void deliver_to(Request& request, const CacheEntry& entry, bool added);

    Transport transport;
    std::recursive_mutex mutex;
    // Shared with a `process` that waits on it without the lock, so that closing it when the
    // last request goes never frees it under that wait.
    std::shared_ptr<DatagramSocket> socket;
    std::unique_ptr<support::NetworkInterface> link;
    std::map<Request*, std::unique_ptr<Request>> requests;
    // The questions' names, with the requests that ask them: a record goes only to those (a flood
    // of records must not cost every record a look at every request).
    std::map<std::string, std::vector<Request*>> askers;
    std::vector<Request*> unanswered;              // started since the last process: answered from the cache
    std::multimap<std::string, CacheEntry> cache;  // by record key
    std::map<std::uint32_t, std::size_t> entries_per_sender;
    std::uint64_t arrivals = 0;
    std::vector<std::uint32_t> delivering_from;  // the senders of the record a reply is being made of
};

}  // namespace qirsdk
