// qir-flood-peer: a hostile device on the link for discovery tests. It answers every SSDP search
// and every multicast-DNS question it hears with a flood, so tests can show that a search still
// finds the real bridge.
//
//   qir-flood-peer --address IP [--ssdp self|junk|devices] [--mdns] [--mdns-fakes N] [--mdns-pointers N]
//                  [--fake-host IP] [--answer-for SECONDS] [--sources N | --new-source-each-answer]
//                  [--replay-bridge IP]
//
//   --ssdp self        70 replies to each search that name this device as a bridge, each with another id
//   --ssdp junk        2200 replies of 512 bytes to each search that name no bridge
//   --ssdp devices     one reply to each search from each --sources address (IP and those after it, which
//                      must be addresses of this host), naming that address as a bridge of its own
//   --mdns             to each question: 600 address records of names nobody asked for (TTL 2^32-1) and
//                      8 instances of the bridge's service type whose hosts do not exist
//   --mdns-fakes N     to each question: N complete instances of the bridge's service type (pointer,
//                      service, text and address records), their hosts all at --fake-host
//   --mdns-pointers N  to each question: N pointers to instances of the bridge's type, nothing more
//   --fake-host IP     the fakes' address (default: IP)
//   --answer-for S     answers only within S seconds of the first question it hears, then is silent
//   --sources N        the fakes (or the SSDP devices) come from N addresses, IP and the N-1 after it, each
//                      with fakes of its own
//   --new-source-each-answer
//                      every datagram of the fakes comes from another address of the link (10.77.0.100 to
//                      10.77.0.249 in turn, written into the packet's header)
//   --replay-bridge B  asks the device at B for the bridge's instances once at start and sends its answer,
//                      byte for byte, after the fakes of every answer
//
// IP must be an address of this host inside a private network namespace. Prints
// "flood peer on IP", then "ready", and runs until SIGTERM or SIGINT.

#include "tools/common/PrivateNetworkNamespace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> stopping{false};
std::atomic<int> listening{0};  // workers whose sockets are open

void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: qir-flood-peer --address IP [--ssdp self|junk|devices] [--mdns] [--mdns-fakes N] "
                 "[--mdns-pointers N] [--fake-host IP] [--answer-for SECONDS] [--sources N | "
                 "--new-source-each-answer] [--replay-bridge IP]\n"
                 "  --mdns-fakes N       complete fake bridge instances in every mDNS answer, hosts at --fake-host\n"
                 "  --mdns-pointers N    bare pointers to fake instances in every mDNS answer\n"
                 "  --ssdp devices       one bridge reply from each --sources address (addresses of this host)\n"
                 "  --sources N          the fakes from N addresses (IP and those after it), each its own\n"
                 "  --new-source-each-answer  every fake datagram from the next of 10.77.0.100-249\n"
                 "  --replay-bridge B    B's own answer, taken once at start, after the fakes of every answer\n"
                 "  --answer-for S       answers only within S seconds of the first question\n");
}

int open_group_socket(const std::string& address, unsigned port, const char* group) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    ip_mreq membership{};
    inet_pton(AF_INET, group, &membership.imr_multiaddr);
    inet_pton(AF_INET, address.c_str(), &membership.imr_interface);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &membership.imr_interface, sizeof(in_addr)) != 0) {
        close(fd);
        return -1;
    }
    const unsigned char no_loop = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &no_loop, sizeof(no_loop));
    return fd;
}

// One datagram that arrives within 200 ms; nothing when none does.
std::optional<std::string> receive(int fd, sockaddr_in& sender) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 200) <= 0)
        return std::nullopt;
    std::vector<char> buffer(9000);
    socklen_t length = sizeof(sender);
    const ssize_t size = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (size <= 0)
        return std::nullopt;
    return std::string(buffer.data(), static_cast<size_t>(size));
}

// Calls `handle` with every datagram until stopped.
template <typename Handler>
void serve(int fd, Handler handle) {
    while (!stopping) {
        sockaddr_in sender{};
        if (auto datagram = receive(fd, sender))
            handle(*datagram, sender);
    }
}

// Sends in bursts, so that the searcher's socket buffer is not what drops them.
void send_paced(int fd, const std::vector<std::string>& datagrams, const sockaddr_in& to) {
    for (size_t i = 0; i < datagrams.size() && !stopping; ++i) {
        sendto(fd, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        if (i % 50 == 49)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The address `steps` after `address`, as dotted text.
std::string address_after(const std::string& address, int steps) {
    in_addr parsed{};
    inet_pton(AF_INET, address.c_str(), &parsed);
    parsed.s_addr = htonl(ntohl(parsed.s_addr) + static_cast<std::uint32_t>(steps));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &parsed, text, sizeof(text));
    return text;
}

// A reply that names the device at `address` as a bridge, its id ending in `id`.
std::string ssdp_bridge_reply(const std::string& address, int id) {
    char usn[80];
    std::snprintf(usn, sizeof(usn), "uuid:4f1c2d3e-5a6b-11e1-8c7d-021234%06x::upnp:rootdevice", id);
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\nLOCATION: http://" + address +
           ":80/description.xml\r\nSERVER: Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0\r\nST: upnp:rootdevice\r\nUSN: " + usn +
           "\r\n\r\n";
}

// A socket that sends from `address`; -1 when it cannot be had.
int sender_socket(const std::string& address) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What goes out from one address to every search.
struct SsdpSender {
    std::string address;
    std::vector<std::string> replies;
};

std::vector<SsdpSender> ssdp_senders(const std::string& mode, const std::string& address, int sources) {
    if (mode == "devices") {
        std::vector<SsdpSender> devices;
        for (int i = 0; i < sources; ++i) {
            const std::string from = address_after(address, i);
            devices.push_back({from, {ssdp_bridge_reply(from, i)}});
        }
        return devices;
    }
    SsdpSender device{address, {}};
    if (mode == "self") {
        for (int i = 0; i < 70; ++i)
            device.replies.push_back(ssdp_bridge_reply(address, i));
    } else {
        std::string junk = "HTTP/1.1 200 OK\r\nSERVER: Junk/1.0\r\nX-Junk: ";
        junk += std::string(512 - junk.size() - 4, 'j') + "\r\n\r\n";
        device.replies.assign(2200, junk);
    }
    return {device};
}

void serve_ssdp(const std::string& address, const std::string& mode, int sources) {
    const int listener = open_group_socket(address, 1900, "239.255.255.250");
    const auto senders = ssdp_senders(mode, address, sources);
    std::vector<int> sockets;
    for (const auto& sender : senders)
        sockets.push_back(sender_socket(sender.address));
    if (listener < 0 || std::find(sockets.begin(), sockets.end(), -1) != sockets.end()) {
        std::fprintf(stderr, "qir-flood-peer: cannot open the SSDP sockets\n");
        std::exit(1);
    }
    ++listening;
    serve(listener, [&](const std::string& datagram, const sockaddr_in& from) {
        if (datagram.rfind("M-SEARCH", 0) != 0)
            return;
        for (size_t i = 0; i < senders.size(); ++i)
            send_paced(sockets[i], senders[i].replies, from);
    });
    for (const int fd : sockets)
        close(fd);
    close(listener);
}

// Multicast-DNS wire format, just enough for answers.
void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

std::string name(const std::string& dotted) {
    std::string out;
    size_t start = 0;
    while (start < dotted.size()) {
        size_t dot = dotted.find('.', start);
        if (dot == std::string::npos)
            dot = dotted.size();
        out.push_back(static_cast<char>(dot - start));
        out += dotted.substr(start, dot - start);
        start = dot + 1;
    }
    return out + '\0';
}

std::string record(const std::string& owner, unsigned type, const std::string& data, std::uint32_t ttl) {
    std::string out = name(owner);
    put16(out, type);
    put16(out, 1);
    put16(out, ttl >> 16);
    put16(out, ttl & 0xFFFF);
    put16(out, static_cast<unsigned>(data.size()));
    return out + data;
}

std::string response(const std::vector<std::string>& records) {
    std::string out;
    for (unsigned value : {0u, 0x8400u, 0u, static_cast<unsigned>(records.size()), 0u, 0u})
        put16(out, value);
    for (const auto& item : records)
        out += item;
    return out;
}

std::vector<std::string> mdns_flood() {
    std::vector<std::string> packets;
    std::vector<std::string> records;
    auto flush = [&] {
        if (!records.empty())
            packets.push_back(response(records));
        records.clear();
    };
    for (int i = 0; i < 600; ++i) {
        records.push_back(
            record("junk-" + std::to_string(i) + ".local", 1, std::string("\x0a\x4d\x00\x63", 4), 0xFFFFFFFF));
        if (records.size() == 30)
            flush();
    }
    flush();
    for (int i = 0; i < 8; ++i) {
        const std::string instance = "Junk " + std::to_string(i) + "._qir._tcp.local";
        const std::string host = "junk-host-" + std::to_string(i) + ".local";
        std::string srv;
        put16(srv, 0);
        put16(srv, 0);
        put16(srv, 443);
        srv += name(host);
        const std::string missing_host = {10, 77, 0, static_cast<char>(100 + i)};
        records = {record("_qir._tcp.local", 12, name(instance), 4500), record(instance, 33, srv, 120),
                   record(instance, 16, std::string("\x00", 1), 4500), record(host, 1, missing_host, 120)};
        flush();
    }
    return packets;
}

struct Imitation {
    int fakes = 0;
    int pointers = 0;
    std::string fake_host;
    int answer_for_seconds = 0;  // 0: always
    int sources = 1;
    bool new_source_each_answer = false;
    std::string replay_bridge;
};

// One datagram of an answer and the address it comes from; empty: the device's own socket.
struct Datagram {
    std::string source;
    std::string payload;
};

// Writes mDNS datagrams to the group from any address of the link: a raw socket whose packets
// carry an IP header of our own.
class SourceWriter {
public:
    explicit SourceWriter(const std::string& interface_address) {
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
        in_addr outgoing{};
        inet_pton(AF_INET, interface_address.c_str(), &outgoing);
        if (fd >= 0 && setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof(outgoing)) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~SourceWriter() {
        if (fd >= 0)
            close(fd);
    }
    bool ready() const { return fd >= 0; }

    void send(const std::string& source, const std::string& payload, const sockaddr_in& to) const {
        std::string packet(sizeof(iphdr) + sizeof(udphdr), '\0');
        auto* ip = reinterpret_cast<iphdr*>(packet.data());
        ip->version = 4;
        ip->ihl = 5;
        ip->ttl = 255;
        ip->protocol = IPPROTO_UDP;
        ip->tot_len = htons(static_cast<std::uint16_t>(packet.size() + payload.size()));
        inet_pton(AF_INET, source.c_str(), &ip->saddr);
        ip->daddr = to.sin_addr.s_addr;
        auto* udp = reinterpret_cast<udphdr*>(packet.data() + sizeof(iphdr));
        udp->source = htons(5353);
        udp->dest = to.sin_port;
        udp->len = htons(static_cast<std::uint16_t>(sizeof(udphdr) + payload.size()));
        packet += payload;
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

private:
    int fd = -1;
};

std::string srv_data(const std::string& host) {
    std::string srv;
    put16(srv, 0);
    put16(srv, 0);
    put16(srv, 443);
    return srv + name(host);
}

// Instances that imitate the bridge's: complete ones (one packet each, the way a responder
// answers) and bare pointers (twenty to a packet), for each source address names of its own.
std::vector<Datagram> mdns_imitation(const Imitation& imitation, const std::string& address) {
    std::vector<Datagram> packets;
    in_addr host_address{};
    inet_pton(AF_INET, imitation.fake_host.c_str(), &host_address);
    const std::string address_data(reinterpret_cast<const char*>(&host_address), 4);
    for (int source = 0; source < imitation.sources; ++source) {
        const std::string from = imitation.sources > 1 ? address_after(address, source) : std::string();
        const std::string prefix = std::to_string(source + 1);
        for (int i = 0; i < imitation.fakes; ++i) {
            const std::string instance = "Qir Bridge - F" + prefix + std::to_string(100000 + i) + "._qir._tcp.local";
            const std::string host = "fake-bridge-" + prefix + "-" + std::to_string(i) + ".local";
            packets.push_back({from, response({record("_qir._tcp.local", 12, name(instance), 4500),
                                               record(instance, 33, srv_data(host), 120),
                                               record(instance, 16,
                                                      std::string("\x0d"
                                                                  "bridgeid=fake",
                                                                  14),
                                                      4500),
                                               record(host, 1, address_data, 120)})});
        }
        std::vector<std::string> records;
        for (int i = 0; i < imitation.pointers; ++i) {
            records.push_back(record("_qir._tcp.local", 12,
                                     name("Qir Bridge - P" + prefix + std::to_string(100000 + i) + "._qir._tcp.local"),
                                     4500));
            if (records.size() == 20 || i + 1 == imitation.pointers) {
                packets.push_back({from, response(records)});
                records.clear();
            }
        }
    }
    return packets;
}

sockaddr_in mdns_group() {
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(5353);
    inet_pton(AF_INET, "224.0.0.251", &group.sin_addr);
    return group;
}

// Asks the device at `bridge` for the bridge's instances (a unicast answer wanted) and returns
// what it answers, as it sent it; empty when it says nothing within two seconds.
std::string capture_bridge_answer(const std::string& address, const std::string& bridge) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    in_addr outgoing = local.sin_addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof(outgoing)) != 0) {
        if (fd >= 0)
            close(fd);
        return {};
    }
    std::string query;
    for (unsigned value : {0u, 0u, 1u, 0u, 0u, 0u})
        put16(query, value);
    query += name("_qir._tcp.local");
    put16(query, 12);
    put16(query, 0x8001);  // IN, unicast answer wanted
    const sockaddr_in group = mdns_group();
    std::string answer;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (answer.empty() && std::chrono::steady_clock::now() < give_up) {
        sendto(fd, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&group), sizeof(group));
        sockaddr_in sender{};
        const auto datagram = receive(fd, sender);
        char from[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &sender.sin_addr, from, sizeof(from));
        if (datagram && datagram->size() > 12 && bridge == from)
            answer = *datagram;
    }
    close(fd);
    return answer;
}

// Answers every question it hears with the datagrams, at most once per `gap` whatever asks, and
// when `answer_for` is set only within that time of the first question. A datagram with a source
// of its own is written from that address; with `new_source_each_answer` every datagram comes
// from the next address of the pool.
void answer_mdns_questions(const std::string& address, const std::vector<Datagram>& packets,
                           std::chrono::milliseconds gap, std::chrono::seconds answer_for,
                           bool new_source_each_answer) {
    const int fd = open_group_socket(address, 5353, "224.0.0.251");
    const SourceWriter writer(address);
    const bool spoofing = new_source_each_answer || std::any_of(packets.begin(), packets.end(),
                                                                [](const Datagram& d) { return !d.source.empty(); });
    if (fd < 0 || (spoofing && !writer.ready())) {
        std::fprintf(stderr, "qir-flood-peer: cannot open the mDNS sockets\n");
        std::exit(1);
    }
    const sockaddr_in group = mdns_group();
    ++listening;
    std::optional<std::chrono::steady_clock::time_point> first_question;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    int next_source = 0;
    serve(fd, [&](const std::string& datagram, const sockaddr_in&) {
        const bool is_query = datagram.size() >= 12 && (static_cast<unsigned char>(datagram[2]) & 0x80) == 0;
        if (!is_query)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (!first_question)
            first_question = now;
        if ((answer_for.count() > 0 && now - *first_question > answer_for) || now - last < gap)
            return;
        last = now;
        for (size_t i = 0; i < packets.size() && !stopping; ++i) {
            std::string source = packets[i].source;
            if (new_source_each_answer && source.empty())
                source = address_after("10.77.0.100", next_source++ % 150);
            if (source.empty()) {
                sendto(fd, packets[i].payload.data(), packets[i].payload.size(), 0,
                       reinterpret_cast<const sockaddr*>(&group), sizeof(group));
            } else {
                writer.send(source, packets[i].payload, group);
            }
            if (i % 50 == 49)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    close(fd);
}

void serve_mdns_imitation(const std::string& address, const Imitation& imitation, const std::string& replay) {
    auto packets = mdns_imitation(imitation, address);
    if (!replay.empty())
        packets.push_back({{}, replay});
    answer_mdns_questions(address, packets, std::chrono::milliseconds(250),
                          std::chrono::seconds(imitation.answer_for_seconds), imitation.new_source_each_answer);
}

void serve_mdns(const std::string& address) {
    std::vector<Datagram> packets;
    for (auto& payload : mdns_flood())
        packets.push_back({{}, std::move(payload)});
    answer_mdns_questions(address, packets, std::chrono::milliseconds(500), std::chrono::seconds(0), false);
}

}  // namespace

int main(int argc, char** argv) {
    std::string address, ssdp;
    bool mdns = false;
    Imitation imitation;
    auto count = [](const char* text, int most) {
        const int value = std::atoi(text);
        return value >= 0 && value <= most ? value : -1;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--mdns") {
            mdns = true;
        } else if (option == "--mdns-fakes" && i + 1 < argc && count(argv[i + 1], 1000) >= 0) {
            imitation.fakes = count(argv[++i], 1000);
        } else if (option == "--mdns-pointers" && i + 1 < argc && count(argv[i + 1], 1000) >= 0) {
            imitation.pointers = count(argv[++i], 1000);
        } else if (option == "--answer-for" && i + 1 < argc && count(argv[i + 1], 3600) > 0) {
            imitation.answer_for_seconds = count(argv[++i], 3600);
        } else if (option == "--sources" && i + 1 < argc && count(argv[i + 1], 128) > 0) {
            imitation.sources = count(argv[++i], 128);
        } else if (option == "--new-source-each-answer") {
            imitation.new_source_each_answer = true;
        } else if (option == "--replay-bridge" && i + 1 < argc) {
            imitation.replay_bridge = argv[++i];
        } else if (option == "--fake-host" && i + 1 < argc) {
            imitation.fake_host = argv[++i];
        } else if (option == "--address" && i + 1 < argc) {
            address = argv[++i];
        } else if (option == "--ssdp" && i + 1 < argc &&
                   (std::string(argv[i + 1]) == "self" || std::string(argv[i + 1]) == "junk" ||
                    std::string(argv[i + 1]) == "devices")) {
            ssdp = argv[++i];
        } else {
            usage(option == "--help" ? stdout : stderr);
            return option == "--help" ? 0 : 2;
        }
    }
    in_addr parsed{};
    if (imitation.fake_host.empty())
        imitation.fake_host = address;
    const bool imitating = imitation.fakes > 0 || imitation.pointers > 0;
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1 ||
        inet_pton(AF_INET, imitation.fake_host.c_str(), &parsed) != 1 || (ssdp.empty() && !mdns && !imitating) ||
        (mdns && imitating) || (imitation.sources > 1 && imitation.new_source_each_answer) ||
        (!imitation.replay_bridge.empty() && inet_pton(AF_INET, imitation.replay_bridge.c_str(), &parsed) != 1)) {
        usage(stderr);
        return 2;
    }
    if (!corvane::peer::insidePrivateNetworkNamespace()) {
        std::fprintf(stderr, "qir-flood-peer: runs only inside a private network namespace\n");
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string replay;
    if (!imitation.replay_bridge.empty()) {
        replay = capture_bridge_answer(address, imitation.replay_bridge);
        if (replay.empty()) {
            std::fprintf(stderr, "qir-flood-peer: %s did not answer\n", imitation.replay_bridge.c_str());
            return 1;
        }
    }
    std::vector<std::thread> workers;
    if (!ssdp.empty())
        workers.emplace_back(serve_ssdp, address, ssdp, imitation.sources);
    if (mdns)
        workers.emplace_back(serve_mdns, address);
    if (imitating)
        workers.emplace_back(serve_mdns_imitation, address, imitation, replay);
    while (listening < static_cast<int>(workers.size()))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("flood peer on %s\nready\n", address.c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    stopping = true;
    for (auto& worker : workers)
        worker.join();
    return 0;
}
