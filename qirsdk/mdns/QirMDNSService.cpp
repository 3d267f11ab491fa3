#include "qirsdk/mdns/QirMDNSService.h"

#include "qirsdk/mdns/DnsWire.h"
#include "support/execution/RepetitiveTask.h"
#include "support/log/Log.h"

#include <arpa/inet.h>

#include <cstring>

namespace qirsdk {

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;

void* as_pointer(DNSServiceRef reference) {
    return static_cast<void*>(reference);
}

}  // namespace

QirMDNSService::QirMDNSService(std::shared_ptr<support::OperationalQueue> queue, std::chrono::milliseconds poll_timeout)
    : QirMDNSService(std::move(queue), poll_timeout, support::Provider<std::shared_ptr<IMDNSResponder>>::get()) {}

QirMDNSService::QirMDNSService(std::shared_ptr<support::OperationalQueue> queue, std::chrono::milliseconds poll_timeout,
                               std::shared_ptr<IMDNSResponder> responder)
    : poll_timeout(poll_timeout), responder(std::move(responder)), executor(queue) {
    start_time = std::chrono::steady_clock::now();
    start_browse("_qir._tcp", "local.");
    start_browse("_hap._tcp", "local.");
    if (!browse_refs.empty()) {
        std::function<void()> poll = [this] { this->responder->process(this->poll_timeout); };
        executor.execute(static_cast<std::function<void()>>(support::RepetitiveTask(&executor, poll)),
                         support::Executor::OperationType::Cancelable);
    }
    Log::instance << Component::Wrapper << Level::Debug << "QirMDNSService started." << support::log::endl;
}

QirMDNSService::~QirMDNSService() {
    executor.shutdown();
    release_all(browse_refs);
    release_all(request_refs);
    Log::instance << Component::Wrapper << Level::Debug << "QirMDNSService stopped." << support::log::endl;
}

std::map<std::string, IQirMDNSService::HostInfo> QirMDNSService::get_found_hosts() {
    std::lock_guard<std::mutex> lock(hosts_mutex);
    return hosts;
}

bool QirMDNSService::is_usable_address(const void* data, std::uint16_t length) {
    if (data == nullptr || length != 4) {
        return false;
    }
    unsigned char bytes[4];
    std::memcpy(bytes, data, 4);
    const bool unspecified = bytes[0] == 0;
    const bool loopback = bytes[0] == 127;
    const bool multicast_or_reserved = bytes[0] >= 224;
    return !unspecified && !loopback && !multicast_or_reserved;
}

void QirMDNSService::start_browse(const std::string& service_type, const std::string& domain) {
    DNSServiceRef reference = nullptr;
    const std::int32_t result =
        responder->browse(&reference, 0x40, 0, service_type.c_str(), domain.c_str(), &browse_reply_callback, this);
    if (result == 0) {
        browse_refs.insert(reference);
        return;
    }
    Log::instance << Component::Wrapper << Level::Warning << "Unable start browsing " << service_type
                  << " [error: " << static_cast<int>(result) << "]" << support::log::endl;
}

void QirMDNSService::browse_reply_callback(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                           std::int32_t error, const char* instance_name, const char* service_type,
                                           const char* domain, void* context) {
    static_cast<QirMDNSService*>(context)->on_browse_reply(reference, flags, interface_index, error, instance_name,
                                                           service_type, domain);
}

void QirMDNSService::resolve_reply_callback(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                            std::int32_t error, const char*, const char* host_target,
                                            std::uint16_t port, std::uint16_t txt_length, const unsigned char*,
                                            void* context) {
    static_cast<QirMDNSService*>(context)->on_resolve_reply(reference, flags, interface_index, error, host_target, port,
                                                            txt_length);
}

void QirMDNSService::query_record_reply_callback(DNSServiceRef reference, std::uint32_t flags,
                                                 std::uint32_t interface_index, std::int32_t error,
                                                 const char* full_name, std::uint16_t record_type,
                                                 std::uint16_t record_class, std::uint16_t data_length,
                                                 const void* data, std::uint32_t ttl, void* context) {
    static_cast<QirMDNSService*>(context)->on_query_record_reply(reference, flags, interface_index, error, full_name,
                                                                 record_type, record_class, data_length, data, ttl);
}

void QirMDNSService::on_browse_reply(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                     std::int32_t error, const char* instance_name, const char* service_type,
                                     const char* domain) {
    if (error != 0) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "QirMDNSService browse failure [ref: " << as_pointer(reference)
                      << ", error: " << static_cast<int>(error) << "]" << support::log::endl;
        return;
    }
    Log::instance << Component::Wrapper << Level::Debug << "QirMDNSService browse result ready "
                  << "[ref: " << as_pointer(reference) << ", flags:" << flags << ", interface:" << interface_index
                  << ", name:" << instance_name << ", type:" << service_type << ", domain:" << domain << "]"
                  << support::log::endl;
    const std::string instance = std::string(instance_name) + '.' + service_type + domain;
    if ((flags & kDNSServiceFlagsAdd) == 0 || resolving.count(instance) != 0 || !take_request_place()) {
        return;
    }
    DNSServiceRef resolve_ref = nullptr;
    if (responder->resolve(&resolve_ref, 0, 0, instance_name, service_type, domain, &resolve_reply_callback, this) ==
        0) {
        request_refs.insert(resolve_ref);
        resolving.insert(instance);
    }
}

void QirMDNSService::on_resolve_reply(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                      std::int32_t error, const char* host_target, std::uint16_t port,
                                      std::uint16_t txt_length) {
    if (error != 0) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "QirMDNSService resolve failure [ref: " << as_pointer(reference)
                      << ", error: " << static_cast<int>(error) << "]" << support::log::endl;
        return;
    }
    Log::instance << Component::Wrapper << Level::Debug << "QirMDNSService resolve result ready "
                  << "[ref: " << as_pointer(reference) << ", flags:" << flags << ", interface:" << interface_index
                  << ", host:" << host_target << ", port:" << port << ", txt_len:" << txt_length << "]"
                  << support::log::endl;
    if (querying.count(host_target) != 0 || !take_request_place()) {
        return;
    }
    DNSServiceRef query_ref = nullptr;
    if (responder->query_record(&query_ref, 0, interface_index, host_target, dns::type_a, dns::class_in,
                                &query_record_reply_callback, this) == 0) {
        request_refs.insert(query_ref);
        querying.insert(host_target);
    }
}

void QirMDNSService::on_query_record_reply(DNSServiceRef reference, std::uint32_t flags, std::uint32_t interface_index,
                                           std::int32_t error, const char* full_name, std::uint16_t record_type,
                                           std::uint16_t record_class, std::uint16_t data_length, const void* data,
                                           std::uint32_t ttl) {
    if (error != 0) {
        Log::instance << Component::Wrapper << Level::Warning << "QirMDNSService queryrecord failure [ref: << "
                      << as_pointer(reference) << ", error: " << static_cast<int>(error) << "]" << support::log::endl;
        return;
    }
    Log::instance << Component::Wrapper << Level::Debug << "QirMDNSService queryrecord result ready "
                  << "[ref: " << as_pointer(reference) << ", flags:" << flags << ", interface:" << interface_index
                  << ", fullname:" << full_name << ", record_type:" << record_type << ", record_class:" << record_class
                  << ", record_data_len: " << data_length << ", ttl: " << ttl << "]" << support::log::endl;
    if ((flags & kDNSServiceFlagsAdd) == 0) {
        return;
    }
    // Only a well-formed unicast address of another host can become a candidate; anything else
    // any device on the link sends is dropped here.
    if (!is_usable_address(data, data_length)) {
        return;
    }
    char text[INET_ADDRSTRLEN] = {0};
    ::inet_ntop(AF_INET, data, text, sizeof(text));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_time);
    std::lock_guard<std::mutex> lock(hosts_mutex);
    const auto known = hosts.find(full_name);
    if (known == hosts.end() && !take_host_place(text)) {
        return;
    }
    if (known != hosts.end() && known->second.ip != text) {
        // The host moved: it keeps its old address when there is no room for the new one.
        if (!address_has_room(text)) {
            return;
        }
        if (--hosts_per_address[known->second.ip] == 0) {
            hosts_per_address.erase(known->second.ip);
        }
        ++hosts_per_address[text];
    }
    auto& entry = hosts[full_name];
    entry.ip = text;
    entry.seconds_since_start = static_cast<double>(elapsed.count()) / 1000.0;
}

std::vector<std::uint32_t> QirMDNSService::current_senders() const {
    auto senders = responder->reply_senders();
    if (senders.empty()) {
        senders.push_back(0);  // a responder that does not tell: one account for all
    }
    return senders;
}

bool QirMDNSService::address_has_room(const std::string& address) const {
    return hosts_per_address.count(address) != 0 || hosts_per_address.size() < max_hosts * max_senders;
}

bool QirMDNSService::take_request_place() {
    if (request_refs.size() >= max_requests * max_senders) {
        return false;
    }
    for (const std::uint32_t sender : current_senders()) {
        auto& taken = requests_per_sender[sender];
        if (taken < max_requests) {
            ++taken;
            return true;
        }
    }
    return false;
}

bool QirMDNSService::take_host_place(const std::string& address) {
    if (!address_has_room(address)) {
        return false;
    }
    for (const std::uint32_t sender : current_senders()) {
        auto& taken = hosts_per_sender[sender];
        if (taken < max_hosts) {
            ++taken;
            ++hosts_per_address[address];
            return true;
        }
    }
    return false;
}

void QirMDNSService::release_all(std::set<DNSServiceRef>& references) {
    for (DNSServiceRef reference : references) {
        responder->release(reference);
    }
    references.clear();
}

}  // namespace qirsdk
