// qir-flood-peer: a hostile device on the link for discovery tests. It answers every SSDP search
// and every multicast-DNS question it hears with a flood, so tests can show that a search still
// finds the real bridge.
//
//   qir-flood-peer --address IP [--ssdp self|junk] [--mdns] [--mdns-fakes N] [--mdns-pointers N]
//                  [--fake-host IP] [--answer-for SECONDS]
//
//   --ssdp self        70 replies to each search that name this device as a bridge, each with another id
//   --ssdp junk        2200 replies of 512 bytes to each search that name no bridge
//   --mdns             to each question: 600 address records of names nobody asked for (TTL 2^32-1) and
//                      8 instances of the bridge's service type whose hosts do not exist
//   --mdns-fakes N     to each question: N complete instances of the bridge's service type (pointer,
//                      service, text and address records), their hosts all at --fake-host
//   --mdns-pointers N  to each question: N pointers to instances of the bridge's type, nothing more
//   --fake-host IP     the fakes' address (default: IP)
//   --answer-for S     answers only within S seconds of the first question it hears, then is silent
//
// IP must be an address of this host inside a private network namespace. Prints
// "flood peer on IP", then "ready", and runs until SIGTERM or SIGINT.

#include "tools/common/PrivateNetworkNamespace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
                 "Usage: qir-flood-peer --address IP [--ssdp self|junk] [--mdns] [--mdns-fakes N] "
                 "[--mdns-pointers N] [--fake-host IP] [--answer-for SECONDS]\n");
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

// Calls `handle` with every datagram until stopped.
template <typename Handler>
void serve(int fd, Handler handle) {
    std::vector<char> buffer(9000);
    while (!stopping) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 200) <= 0)
            continue;
        sockaddr_in sender{};
        socklen_t length = sizeof(sender);
        const ssize_t size =
            recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (size > 0)
            handle(std::string(buffer.data(), static_cast<size_t>(size)), sender);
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

std::vector<std::string> ssdp_flood(const std::string& mode, const std::string& address) {
    std::vector<std::string> replies;
    if (mode == "self") {
        for (int i = 0; i < 70; ++i) {
            char usn[80];
            std::snprintf(usn, sizeof(usn), "uuid:2f402f80-da50-11e1-9b23-001788%06x::upnp:rootdevice", i);
            replies.push_back("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\nLOCATION: http://" + address +
                              ":80/description.xml\r\nSERVER: Linux/3.14.0 UPnP/1.0 Vantrel/1.23.0\r\nST: "
                              "upnp:rootdevice\r\nUSN: " +
                              usn + "\r\n\r\n");
        }
    } else {
        std::string junk = "HTTP/1.1 200 OK\r\nSERVER: Junk/1.0\r\nX-Junk: ";
        junk += std::string(512 - junk.size() - 4, 'j') + "\r\n\r\n";
        replies.assign(2200, junk);
    }
    return replies;
}

void serve_ssdp(const std::string& address, const std::string& mode) {
    const int listener = open_group_socket(address, 1900, "239.255.255.250");
    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (listener < 0 || sender < 0 || bind(sender, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        std::fprintf(stderr, "qir-flood-peer: cannot open the SSDP sockets\n");
        std::exit(1);
    }
    const auto replies = ssdp_flood(mode, address);
    ++listening;
    serve(listener, [&](const std::string& datagram, const sockaddr_in& from) {
        if (datagram.rfind("M-SEARCH", 0) == 0)
            send_paced(sender, replies, from);
    });
    close(sender);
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
};

std::string srv_data(const std::string& host) {
    std::string srv;
    put16(srv, 0);
    put16(srv, 0);
    put16(srv, 443);
    return srv + name(host);
}

// Instances that imitate the bridge's: complete ones (one packet each, the way a responder
// answers) and bare pointers (twenty to a packet).
std::vector<std::string> mdns_imitation(const Imitation& imitation) {
    std::vector<std::string> packets;
    in_addr host_address{};
    inet_pton(AF_INET, imitation.fake_host.c_str(), &host_address);
    const std::string address_data(reinterpret_cast<const char*>(&host_address), 4);
    for (int i = 0; i < imitation.fakes; ++i) {
        const std::string instance = "Qir Bridge - F" + std::to_string(100000 + i) + "._qir._tcp.local";
        const std::string host = "fake-bridge-" + std::to_string(i) + ".local";
        packets.push_back(
            response({record("_qir._tcp.local", 12, name(instance), 4500), record(instance, 33, srv_data(host), 120),
                      record(instance, 16,
                             std::string("\x0d"
                                         "bridgeid=fake",
                                         14),
                             4500),
                      record(host, 1, address_data, 120)}));
    }
    std::vector<std::string> records;
    for (int i = 0; i < imitation.pointers; ++i) {
        records.push_back(record("_qir._tcp.local", 12,
                                 name("Qir Bridge - P" + std::to_string(100000 + i) + "._qir._tcp.local"), 4500));
        if (records.size() == 20 || i + 1 == imitation.pointers) {
            packets.push_back(response(records));
            records.clear();
        }
    }
    return packets;
}

// Answers every question it hears with the packets, at most once per `gap` whatever asks, and
// when `answer_for` is set only within that time of the first question.
void answer_mdns_questions(const std::string& address, const std::vector<std::string>& packets,
                           std::chrono::milliseconds gap, std::chrono::seconds answer_for) {
    const int fd = open_group_socket(address, 5353, "224.0.0.251");
    if (fd < 0) {
        std::fprintf(stderr, "qir-flood-peer: cannot open the mDNS socket\n");
        std::exit(1);
    }
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(5353);
    inet_pton(AF_INET, "224.0.0.251", &group.sin_addr);
    ++listening;
    std::optional<std::chrono::steady_clock::time_point> first_question;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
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
        send_paced(fd, packets, group);
    });
    close(fd);
}

void serve_mdns_imitation(const std::string& address, const Imitation& imitation) {
    answer_mdns_questions(address, mdns_imitation(imitation), std::chrono::milliseconds(250),
                          std::chrono::seconds(imitation.answer_for_seconds));
}

void serve_mdns(const std::string& address) {
    answer_mdns_questions(address, mdns_flood(), std::chrono::milliseconds(500), std::chrono::seconds(0));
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
        } else if (option == "--fake-host" && i + 1 < argc) {
            imitation.fake_host = argv[++i];
        } else if (option == "--address" && i + 1 < argc) {
            address = argv[++i];
        } else if (option == "--ssdp" && i + 1 < argc &&
                   (std::string(argv[i + 1]) == "self" || std::string(argv[i + 1]) == "junk")) {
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
        (mdns && imitating)) {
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

    std::vector<std::thread> workers;
    if (!ssdp.empty())
        workers.emplace_back(serve_ssdp, address, ssdp);
    if (mdns)
        workers.emplace_back(serve_mdns, address);
    if (imitating)
        workers.emplace_back(serve_mdns_imitation, address, imitation);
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
