#pragma once

#include "qirsdk/mdns/IMDNSResponder.h"
#include "qirsdk/mdns/IQirMDNSService.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueExecutor.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qirsdk {

// Browses "_qir._tcp" and "_hap._tcp" in "local." through the process's mDNS responder from its
// construction to its destruction: every announced instance is resolved to its host, the host's
// IPv4 address is asked for, and the address is kept under the host name. The responder is
// polled on the given queue; every reply runs there.
//
// Any device on the link may announce instances: for the answers of one device at most
// `max_requests` resolves and address questions are started and at most `max_hosts` hosts kept,
// first come first kept, so one device cannot take the places of the others. A record that
// several devices sent counts against the first of them with room left. Over all devices at most
// `max_senders` times as many requests, and hosts at that many times `max_hosts` addresses: hosts
// that share an address take one place, so fakes that all name one address (a device's own, or
// one where nothing answers) cannot take the place of another address however many devices send
// them. An instance is resolved and a host asked for once, however often it is announced.
class QirMDNSService : public IQirMDNSService {
public:
    static constexpr std::size_t max_requests = 128;
    static constexpr std::size_t max_hosts = 32;
    static constexpr std::size_t max_senders = 4;

    explicit QirMDNSService(std::shared_ptr<support::OperationalQueue> queue,
                            std::chrono::milliseconds poll_timeout = std::chrono::milliseconds(1000));
    // The same over a given responder instead of the process's one.
    QirMDNSService(std::shared_ptr<support::OperationalQueue> queue, std::chrono::milliseconds poll_timeout,
                   std::shared_ptr<IMDNSResponder> responder);
    ~QirMDNSService() override;

    std::map<std::string, HostInfo> get_found_hosts() override;

    // Whether an address answer may become a candidate: exactly four bytes of a unicast address
    // that is neither unspecified, loopback, multicast nor broadcast.
    static bool is_usable_address(const void* data, std::uint16_t length);

private:
    static void browse_reply_callback(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                      std::int32_t error, const char* instance_name, const char* service_type,
                                      const char* domain, void* context);
    static void resolve_reply_callback(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                       std::int32_t error, const char* full_name, const char* host_target,
                                       std::uint16_t port, std::uint16_t txt_length, const unsigned char* txt,
                                       void* context);
    static void query_record_reply_callback(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                            std::int32_t error, const char* full_name, std::uint16_t record_type,
                                            std::uint16_t record_class, std::uint16_t data_length, const void* data,
                                            std::uint32_t ttl, void* context);

    void start_browse(const std::string& service_type, const std::string& domain);
    void on_browse_reply(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                         std::int32_t error, const char* instance_name, const char* service_type, const char* domain);
    void on_resolve_reply(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                          std::int32_t error, const char* host_target, std::uint16_t port, std::uint16_t txt_length);
    void on_query_record_reply(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                               std::int32_t error, const char* full_name, std::uint16_t record_type,
                               std::uint16_t record_class, std::uint16_t data_length, const void* data,
                               std::uint32_t ttl);
    void release_all(std::set<DNSServiceRef>& references);
    // Counts a new request for a device the current reply came from; false when none has room left.
    bool take_request_place();
    // Counts a new host for a device the current reply came from; false when none has room left or
    // the address would be one too many.
    bool take_host_place(const std::string& address);
    bool address_has_room(const std::string& address) const;
    std::vector<std::uint32_t> current_senders() const;

    std::chrono::milliseconds poll_timeout;
    std::set<DNSServiceRef> browse_refs;
    std::set<DNSServiceRef> request_refs;
    std::shared_ptr<IMDNSResponder> responder;
    std::chrono::steady_clock::time_point start_time;
    std::mutex hosts_mutex;  // the replies write on the queue while the owner may copy
    std::map<std::string, HostInfo> hosts;
    std::set<std::string> resolving;  // instances whose resolve started
    std::set<std::string> querying;   // host names whose address question started
    std::map<std::uint32_t, std::size_t> requests_per_sender;
    std::map<std::uint32_t, std::size_t> hosts_per_sender;
    std::map<std::string, std::size_t> hosts_per_address;
    support::QueueExecutor executor;
};

}  // namespace qirsdk
