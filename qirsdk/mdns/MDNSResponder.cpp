#include "qirsdk/mdns/MDNSResponder.h"

#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

namespace qirsdk {

namespace {

constexpr std::chrono::seconds first_interval(1);
constexpr std::chrono::seconds longest_interval(60);
constexpr std::size_t max_questions_per_packet = 16;
constexpr std::size_t max_packets_per_process = 64;
constexpr std::int32_t unknown_error = -65537;

std::string record_key(const dns::Record& record) {
    return dns::key_of(record.name) + '/' + std::to_string(record.type) + '/' + record.rdata;
}

// Whether the sender is among a record's senders.
bool credits(const std::vector<std::uint32_t>& senders, std::uint32_t sender) {
    return std::find(senders.begin(), senders.end(), sender) != senders.end();
}

bool is_wanted_type(std::uint16_t type) {
    return type == dns::type_ptr || type == dns::type_srv || type == dns::type_txt || type == dns::type_a;
}

}  // namespace

struct MDNSResponder::Request {
    enum class Kind { browse, resolve, query };

    Kind kind = Kind::browse;
    void* context = nullptr;
    BrowseReply browse_reply = nullptr;
    ResolveReply resolve_reply = nullptr;
    QueryRecordReply query_reply = nullptr;
    std::vector<Question> questions;
    std::string service_key;  // browse: the key of the service type in its domain
    std::optional<dns::Record> srv;
    std::optional<dns::Record> txt;
};

MDNSResponder::MDNSResponder()
    : MDNSResponder(Transport{"224.0.0.251", 5353, &BridgeDiscoveryMethodUtil::get_network_interface}) {}

MDNSResponder::MDNSResponder(Transport transport) : transport(std::move(transport)) {}

MDNSResponder::~MDNSResponder() = default;

DNSServiceRef MDNSResponder::add_request(std::unique_ptr<Request> request) {
    const auto now = Clock::now();
    for (auto& question : request->questions) {
        question.key = dns::key_of(question.name);
        question.next_send = now;
        question.interval = first_interval;
    }
    Request* raw = request.get();
    for (const auto& question : request->questions) {
        auto& asking = askers[question.key];
        if (std::find(asking.begin(), asking.end(), raw) == asking.end()) {
            asking.push_back(raw);
        }
    }
    requests.emplace(raw, std::move(request));
    unanswered.push_back(raw);
    return reinterpret_cast<DNSServiceRef>(raw);
}

std::int32_t MDNSResponder::browse(DNSServiceRef* reference, std::uint32_t, std::uint32_t, const char* service_type,
                                   const char* domain, BrowseReply reply, void* context) {
    if (reference == nullptr || service_type == nullptr || *service_type == '\0') {
        return kDNSServiceErr_BadParam;
    }
    const auto type = dns::parse_presentation(service_type);
    const auto place = dns::parse_presentation(domain == nullptr || *domain == '\0' ? "local." : domain);
    if (!type || !place || type->size() != 2) {
        return kDNSServiceErr_BadParam;
    }
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::browse;
    request->browse_reply = reply;
    request->context = context;
    dns::Name service = *type;
    service.insert(service.end(), place->begin(), place->end());
    request->service_key = dns::key_of(service);
    request->questions.push_back(Question{service, {}, dns::type_ptr, {}, {}});
    std::lock_guard<std::recursive_mutex> lock(mutex);
    *reference = add_request(std::move(request));
    return 0;
}

std::int32_t MDNSResponder::resolve(DNSServiceRef* reference, std::uint32_t, std::uint32_t, const char* name,
                                    const char* service_type, const char* domain, ResolveReply reply, void* context) {
    if (reference == nullptr || name == nullptr || *name == '\0' || service_type == nullptr || *service_type == '\0' ||
        domain == nullptr || *domain == '\0') {
        return kDNSServiceErr_BadParam;
    }
    const std::string instance(name);
    const auto type = dns::parse_presentation(service_type);
    const auto place = dns::parse_presentation(domain);
    if (instance.size() > dns::max_label_length || !type || type->size() != 2 || !place) {
        return kDNSServiceErr_BadParam;
    }
    dns::Name full{instance};
    full.insert(full.end(), type->begin(), type->end());
    full.insert(full.end(), place->begin(), place->end());
    if (dns::encode_name(full).size() > dns::max_name_length) {
        return kDNSServiceErr_BadParam;
    }
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::resolve;
    request->resolve_reply = reply;
    request->context = context;
    request->questions.push_back(Question{full, {}, dns::type_srv, {}, {}});
    request->questions.push_back(Question{full, {}, dns::type_txt, {}, {}});
    std::lock_guard<std::recursive_mutex> lock(mutex);
    *reference = add_request(std::move(request));
    return 0;
}

std::int32_t MDNSResponder::query_record(DNSServiceRef* reference, std::uint32_t, std::uint32_t, const char* full_name,
                                         std::uint16_t record_type, std::uint16_t, QueryRecordReply reply,
                                         void* context) {
    const auto name = dns::parse_presentation(full_name == nullptr ? "" : full_name);
    if (reference == nullptr || !name) {
        return unknown_error;
    }
    auto request = std::make_unique<Request>();
    request->kind = Request::Kind::query;
    request->query_reply = reply;
    request->context = context;
    request->questions.push_back(Question{*name, {}, record_type, {}, {}});
    std::lock_guard<std::recursive_mutex> lock(mutex);
    *reference = add_request(std::move(request));
    return 0;
}

void MDNSResponder::release(DNSServiceRef reference) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto* raw = reinterpret_cast<Request*>(reference);
    unanswered.erase(std::remove(unanswered.begin(), unanswered.end(), raw), unanswered.end());
    const auto released = requests.find(raw);
    if (released == requests.end()) {
        return;
    }
    for (const auto& question : released->second->questions) {
        const auto asked = askers.find(question.key);
        if (asked == askers.end()) {
            continue;
        }
        auto& asking = asked->second;
        asking.erase(std::remove(asking.begin(), asking.end(), raw), asking.end());
        if (asking.empty()) {
            askers.erase(asked);
        }
    }
    requests.erase(released);
    if (requests.empty()) {
        // Nobody asks any more: what arrives until the next search would be stale by then, and
        // so is what this search heard. The next search asks afresh; a device that has gone
        // quiet since is not found from memory.
        socket.reset();
        link.reset();
        cache.clear();
        entries_per_sender.clear();
    }
}

std::vector<std::uint32_t> MDNSResponder::reply_senders() const {
    return delivering_from;
}

bool MDNSResponder::ensure_socket() {
    if (socket && socket->is_open()) {
        return true;
    }
    auto chosen = transport.choose_interface ? transport.choose_interface() : nullptr;
    if (!chosen || chosen->get_ip().empty()) {
        return false;
    }
    const std::string interface_ip = chosen->get_ip();
    auto opened = std::make_shared<DatagramSocket>();
    if (!opened->open("0.0.0.0", transport.port, true)) {
        // Another responder holds the port without sharing it: ask as a one-shot querier from a
        // port of our own, which responders answer directly (RFC 6762 section 5.1).
        opened = std::make_shared<DatagramSocket>();
        if (!opened->open("0.0.0.0", 0, false) || !opened->set_multicast_interface(interface_ip)) {
            return false;
        }
    } else if (!opened->join_group(transport.group, interface_ip)) {
        return false;
    }
    opened->set_multicast_ttl(255);
    socket = std::move(opened);
    link = std::move(chosen);
    return true;
}

void MDNSResponder::process(const std::chrono::milliseconds& timeout) {
    std::chrono::milliseconds wait = std::max(timeout, std::chrono::milliseconds(0));
    std::shared_ptr<DatagramSocket> reader;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (ensure_socket()) {
            const auto now = Clock::now();
            expire(now);
            answer_new_requests();
            send_due_questions(now);
            const auto until_next = std::chrono::duration_cast<std::chrono::milliseconds>(next_event() - Clock::now());
            wait = std::clamp(until_next, std::chrono::milliseconds(1), std::max(wait, std::chrono::milliseconds(1)));
            reader = socket;
        }
    }
    if (reader == nullptr) {
        // Without a socket there is nothing to wait for; waiting the time-out anyway keeps a
        // caller that polls in a loop from spinning.
        std::this_thread::sleep_for(wait);
        return;
    }
    // The reader is this call's own reference: the socket may be dropped meanwhile (the last
    // request released), and then what it still delivers finds no request to answer.
    DatagramSocket::Datagram datagram;
    auto status = reader->receive(datagram, max_packet_size, wait);
    for (std::size_t packets = 0;
         status == DatagramSocket::ReceiveStatus::received && packets < max_packets_per_process; ++packets) {
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            handle_packet(datagram);
        }
        status = reader->receive(datagram, max_packet_size, std::chrono::milliseconds(0));
    }
    std::lock_guard<std::recursive_mutex> lock(mutex);
    expire(Clock::now());
    answer_new_requests();
}

void MDNSResponder::send_due_questions(Clock::time_point now) {
    std::vector<dns::Question> due;
    std::set<std::string> asked;
    for (auto& [raw, request] : requests) {
        for (auto& question : request->questions) {
            if (question.next_send > now) {
                continue;
            }
            question.next_send = now + question.interval;
            question.interval = std::min(question.interval * 2, longest_interval);
            if (asked.insert(question.key + '/' + std::to_string(question.type)).second) {
                due.push_back(dns::Question{question.name, question.type, false});
            }
        }
    }
    for (std::size_t first = 0; first < due.size(); first += max_questions_per_packet) {
        const auto last = std::min(due.size(), first + max_questions_per_packet);
        socket->send_to(
            dns::build_query({due.begin() + static_cast<long>(first), due.begin() + static_cast<long>(last)}),
            transport.group, transport.port);
    }
}

MDNSResponder::Clock::time_point MDNSResponder::next_event() const {
    auto next = Clock::now() + longest_interval;
    for (const auto& [raw, request] : requests) {
        for (const auto& question : request->questions) {
            next = std::min(next, question.next_send);
        }
    }
    for (const auto& [key, entry] : cache) {
        next = std::min(next, entry.expires);
    }
    return next;
}

void MDNSResponder::handle_packet(const DatagramSocket::Datagram& datagram) {
    // Multicast-DNS answers come from the mDNS port (RFC 6762 section 6); the querier's own
    // questions come back through the multicast loop and are not answers.
    if (ntohs(datagram.sender.sin_port) != transport.port || datagram.truncated || !is_on_link(datagram.sender)) {
        return;
    }
    auto message = dns::parse_message(datagram.data);
    if (!message || !message->is_response) {
        return;
    }
    const auto now = Clock::now();
    const std::uint32_t sender = ntohl(datagram.sender.sin_addr.s_addr);
    const std::set<std::string> pointed_to = pointed_to_names(message->records);
    for (auto& record : message->records) {
        if (!is_wanted_type(record.type) || record.rrclass != dns::class_in ||
            !is_wanted(dns::key_of(record.name), pointed_to)) {
            continue;
        }
        // Equal records compare equal whatever packet they came in.
        dns::expand_rdata(record);
        add_or_refresh(record, sender, now);
    }
}

bool MDNSResponder::is_on_link(const sockaddr_in& sender) const {
    // Only a neighbour on the interface's own subnet answers multicast DNS; an answer from
    // anywhere else was sent from off the link to this unicast port.
    return link && link->is_in_subnet(ntohl(sender.sin_addr.s_addr));
}

bool MDNSResponder::is_wanted(const std::string& key, const std::set<std::string>& pointed_to) const {
    return askers.count(key) != 0 || pointed_to.count(key) != 0;
}

std::set<std::string> MDNSResponder::pointed_to_names(const std::vector<dns::Record>& records) const {
    // A wanted pointer or service record makes its target wanted too: a browse answer usually
    // brings the instance's service and text records and the host's address along.
    std::set<std::string> pointed_to;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& record : records) {
            if ((record.type == dns::type_ptr || record.type == dns::type_srv) &&
                is_wanted(dns::key_of(record.name), pointed_to)) {
                grew = pointed_to.insert(dns::key_of(record.target)).second || grew;
            }
        }
    }
    return pointed_to;
}

void MDNSResponder::evict_oldest(std::optional<std::uint32_t> of_sender) {
    auto oldest = cache.end();
    for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
        if ((!of_sender || credits(entry->second.senders, *of_sender)) &&
            (oldest == cache.end() || entry->second.added < oldest->second.added)) {
            oldest = entry;
        }
    }
    if (oldest == cache.end()) {
        return;
    }
    if (of_sender) {
        // The sender's own credit goes; another device that sent the record keeps it.
        drop_credit(oldest, *of_sender);
    } else {
        erase_entry(oldest);
    }
}

std::multimap<std::string, MDNSResponder::CacheEntry>::iterator MDNSResponder::erase_entry(
    std::multimap<std::string, CacheEntry>::iterator entry) {
    for (const std::uint32_t sender : entry->second.senders) {
        auto count = entries_per_sender.find(sender);
        if (count != entries_per_sender.end() && --count->second == 0) {
            entries_per_sender.erase(count);
        }
    }
    return cache.erase(entry);
}

void MDNSResponder::drop_credit(std::multimap<std::string, CacheEntry>::iterator entry, std::uint32_t sender) {
    auto& senders = entry->second.senders;
    if (senders.size() <= 1) {
        erase_entry(entry);
        return;
    }
    senders.erase(std::remove(senders.begin(), senders.end(), sender), senders.end());
    auto count = entries_per_sender.find(sender);
    if (count != entries_per_sender.end() && --count->second == 0) {
        entries_per_sender.erase(count);
    }
}

void MDNSResponder::make_room_for(std::uint32_t sender) {
    const auto held = entries_per_sender.find(sender);
    if (held != entries_per_sender.end() && held->second >= max_cache_entries_per_sender) {
        evict_oldest(sender);
    }
}

void MDNSResponder::add_or_refresh(const dns::Record& record, std::uint32_t sender, Clock::time_point now) {
    const std::string key = record_key(record);
    auto found = cache.find(key);
    if (record.ttl == 0) {
        // Only a device that announced a record can withdraw it, and only its own announcement:
        // the record goes when every device that sent it has withdrawn it.
        if (found != cache.end() && credits(found->second.senders, sender)) {
            const CacheEntry withdrawn = found->second;
            drop_credit(found, sender);
            if (cache.find(key) == cache.end()) {
                deliver(withdrawn, false);
            }
        }
        return;
    }
    const auto expires = now + std::min(std::chrono::seconds(record.ttl), max_ttl);
    if (found != cache.end()) {
        found->second.expires = expires;
        auto& senders = found->second.senders;
        if (credits(senders, sender) || senders.size() >= max_senders_per_record) {
            return;
        }
        // One more device sends it: delivered again with that device among its senders, so
        // what was refused for the earlier ones may be taken on its account.
        make_room_for(sender);
        found = cache.find(key);
        if (found == cache.end()) {
            return;
        }
        found->second.senders.push_back(sender);
        ++entries_per_sender[sender];
        deliver(found->second, true);
        return;
    }
    make_room_for(sender);
    if (cache.size() >= max_cache_entries) {
        evict_oldest(std::nullopt);
    }
    const auto added = cache.emplace(key, CacheEntry{record, expires, ++arrivals, {sender}, dns::key_of(record.name)});
    ++entries_per_sender[sender];
    deliver(added->second, true);
}

void MDNSResponder::expire(Clock::time_point now) {
    std::vector<CacheEntry> expired;
    for (auto entry = cache.begin(); entry != cache.end();) {
        if (entry->second.expires <= now) {
            expired.push_back(entry->second);
            entry = erase_entry(entry);
        } else {
            ++entry;
        }
    }
    for (const auto& entry : expired) {
        deliver(entry, false);
    }
}

void MDNSResponder::answer_new_requests() {
    const std::vector<Request*> waiting = std::move(unanswered);
    unanswered.clear();
    if (waiting.empty()) {
        return;
    }
    // In the order the records arrived, as they would have been delivered had the requests been
    // there. A copy: a reply may start or release requests, and the last release empties the cache.
    std::vector<CacheEntry> known;
    known.reserve(cache.size());
    for (const auto& [key, entry] : cache) {
        known.push_back(entry);
    }
    std::sort(known.begin(), known.end(),
              [](const CacheEntry& left, const CacheEntry& right) { return left.added < right.added; });
    for (Request* raw : waiting) {
        const auto started = requests.find(raw);
        if (started == requests.end()) {
            continue;
        }
        std::set<std::string> asked;
        for (const auto& question : started->second->questions) {
            asked.insert(question.key);
        }
        for (const auto& entry : known) {
            if (asked.count(entry.name_key) == 0) {
                continue;
            }
            const auto alive = requests.find(raw);
            if (alive == requests.end()) {
                break;
            }
            deliver_to(*alive->second, entry, true);
        }
    }
    delivering_from.clear();
}

void MDNSResponder::deliver(CacheEntry entry, bool added) {
    const auto asked = askers.find(entry.name_key);
    if (asked == askers.end()) {
        return;
    }
    const std::vector<Request*> targets = asked->second;
    for (Request* raw : targets) {
        const auto alive = requests.find(raw);
        if (alive != requests.end()) {
            deliver_to(*alive->second, entry, added);
        }
    }
    delivering_from.clear();
}

void MDNSResponder::deliver_to(Request& request, const CacheEntry& entry, bool added) {
    const dns::Record& record = entry.record;
    delivering_from = entry.senders;
    const bool asked = std::any_of(request.questions.begin(), request.questions.end(), [&](const Question& question) {
        return question.key == entry.name_key && (question.type == record.type || question.type == dns::type_any);
    });
    if (!asked) {
        return;
    }
    const auto reference = reinterpret_cast<DNSServiceRef>(&request);
    const std::uint32_t flags = added ? kDNSServiceFlagsAdd : kDNSServiceFlagsRemoved;
    switch (request.kind) {
    case Request::Kind::browse: {
        // The pointer names an instance of the browsed type: one label in front of the type.
        if (record.type != dns::type_ptr || record.target.size() < 4) {
            return;
        }
        const dns::Name rest(record.target.begin() + 1, record.target.end());
        if (dns::key_of(rest) != request.service_key) {
            return;
        }
        const std::string instance = record.target.front();
        const std::string type = dns::to_presentation(dns::Name(rest.begin(), rest.begin() + 2));
        const std::string domain = dns::to_presentation(dns::Name(rest.begin() + 2, rest.end()));
        if (request.browse_reply != nullptr) {
            request.browse_reply(reference, flags, 0, 0, instance.c_str(), type.c_str(), domain.c_str(),
                                 request.context);
        }
        return;
    }
    case Request::Kind::resolve: {
        auto& current = record.type == dns::type_srv ? request.srv : request.txt;
        if (!added) {
            if (current && record_key(*current) == record_key(record)) {
                current.reset();
            }
            return;
        }
        current = record;
        if (!request.srv || !request.txt || request.resolve_reply == nullptr) {
            return;
        }
        const dns::Record srv = *request.srv;
        const dns::Record txt = *request.txt;
        const std::string full_name = dns::to_presentation(record.name);
        const std::string host = dns::to_presentation(srv.target);
        request.resolve_reply(reference, 0, 0, 0, full_name.c_str(), host.c_str(), htons(srv.port),
                              static_cast<std::uint16_t>(txt.rdata.size()),
                              reinterpret_cast<const unsigned char*>(txt.rdata.data()), request.context);
        return;
    }
    case Request::Kind::query: {
        if (request.query_reply == nullptr) {
            return;
        }
        const std::string full_name = dns::to_presentation(record.name);
        const dns::Record copy = record;
        request.query_reply(reference, flags, 0, 0, full_name.c_str(), copy.type, copy.rrclass,
                            static_cast<std::uint16_t>(copy.rdata.size()), copy.rdata.data(), copy.ttl,
                            request.context);
        return;
    }
    }
}

}  // namespace qirsdk

std::shared_ptr<qirsdk::IMDNSResponder>
default_object<std::shared_ptr<qirsdk::IMDNSResponder>, support::detail::DefaultContext>::get() {
    return std::make_shared<qirsdk::MDNSResponder>();
}
