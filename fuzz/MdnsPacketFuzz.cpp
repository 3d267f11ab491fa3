// The multicast-DNS packet reader over any datagram: every record it reads has a name within the
// DNS limits that writes as text and reads back to the same labels, and once its data stands on
// its own, a response written from the records reads back to the same records.
#include "qirsdk/mdns/DnsWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool is_within_limits(const qirsdk::dns::Name& name) {
    std::size_t total = 0;
    for (const auto& label : name) {
        if (label.empty() || label.size() > qirsdk::dns::max_label_length) {
            return false;
        }
        total += label.size() + 1;
    }
    return total <= qirsdk::dns::max_name_length;
}

bool same_record(const qirsdk::dns::Record& left, const qirsdk::dns::Record& right) {
    return left.name == right.name && left.type == right.type && left.rrclass == right.rrclass &&
           left.ttl == right.ttl && left.rdata == right.rdata && left.target == right.target && left.port == right.port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace dns = qirsdk::dns;
    const std::string packet(reinterpret_cast<const char*>(data), size);
    auto message = dns::parse_message(packet);
    if (!message) {
        return 0;
    }
    if (message->records.size() > dns::max_records_per_packet) {
        std::abort();
    }
    for (auto& record : message->records) {
        if (!is_within_limits(record.name) || !is_within_limits(record.target)) {
            std::abort();
        }
        const auto text = dns::to_presentation(record.name);
        const auto back = dns::parse_presentation(text);
        if (!back || *back != record.name) {
            std::abort();
        }
        if (record.rdata.size() > 0xFFFF) {
            std::abort();
        }
        dns::expand_rdata(record);
    }
    const auto again = dns::parse_message(dns::build_response(message->records, {}));
    if (!again || !again->is_response || again->records.size() != message->records.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < message->records.size(); ++i) {
        if (!same_record(message->records[i], again->records[i])) {
            std::abort();
        }
    }
    return 0;
}
