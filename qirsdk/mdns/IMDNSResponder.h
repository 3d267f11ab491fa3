#pragma once

#include "support/execution/Provider.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// A request of the responder, known to callers only by its address.
struct _DNSServiceRef_t;

namespace qirsdk {

using DNSServiceRef = _DNSServiceRef_t*;

// Reply flags and error codes of the DNS-SD request interface.
constexpr std::uint32_t kDNSServiceFlagsAdd = 0x2;
constexpr std::uint32_t kDNSServiceFlagsRemoved = 0x8000000;
constexpr std::int32_t kDNSServiceErr_BadParam = -65540;
constexpr std::int32_t kDNSServiceErr_NoMemory = -65539;

using BrowseReply = void (*)(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                             std::int32_t error, const char* instance_name, const char* service_type,
                             const char* domain, void* context);
// `port` as carried in the SRV record (network byte order).
using ResolveReply = void (*)(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                              std::int32_t error, const char* full_name, const char* host_target, std::uint16_t port,
                              std::uint16_t txt_length, const unsigned char* txt, void* context);
using QueryRecordReply = void (*)(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                  std::int32_t error, const char* full_name, std::uint16_t record_type,
                                  std::uint16_t record_class, std::uint16_t data_length, const void* data,
                                  std::uint32_t ttl, void* context);

// Multicast-DNS questions on the local link in the DNS-SD programming model: browse for the
// instances of a service type, resolve an instance to its host, port and TXT data, query one
// record of a name. Each start hands back a reference that `release` ends. Nothing runs in the
// background: replies arrive only inside `process`, on the thread that calls it, and a reply may
// start or release requests itself.
class IMDNSResponder {
public:
    IMDNSResponder() = default;
    IMDNSResponder(const IMDNSResponder&) = delete;
    IMDNSResponder& operator=(const IMDNSResponder&) = delete;
    virtual ~IMDNSResponder() = default;

    // Sends what is due, waits up to `timeout` for traffic and delivers the answers.
    virtual void process(const std::chrono::milliseconds& timeout) = 0;
    virtual std::int32_t browse(DNSServiceRef* reference, std::uint32_t flags, std::uint32_t interface_index,
                                const char* service_type, const char* domain, BrowseReply reply, void* context) = 0;
    virtual std::int32_t resolve(DNSServiceRef* reference, std::uint32_t flags, std::uint32_t interface_index,
                                 const char* name, const char* service_type, const char* domain, ResolveReply reply,
                                 void* context) = 0;
    virtual std::int32_t query_record(DNSServiceRef* reference, std::uint32_t flags, std::uint32_t interface_index,
                                      const char* full_name, std::uint16_t record_type, std::uint16_t record_class,
                                      QueryRecordReply reply, void* context) = 0;
    virtual void release(DNSServiceRef reference) = 0;
    // Inside a reply: the IPv4 addresses (host byte order) of the devices that sent the reply's
    // record, earliest first, so that a caller can keep what one device may take from it. Empty
    // outside a reply.
    virtual std::vector<std::uint32_t> reply_senders() const { return {}; }
};

}  // namespace qirsdk

template <>
struct default_object<std::shared_ptr<qirsdk::IMDNSResponder>, support::detail::DefaultContext> {
    static std::shared_ptr<qirsdk::IMDNSResponder> get();
};
