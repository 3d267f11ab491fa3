#include "DiscoveryPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace bridgesim {

namespace {

constexpr const char* kMdnsGroup = "224.0.0.251";
constexpr int kMdnsPort = 5353;
constexpr const char* kSsdpGroup = "239.255.255.250";
constexpr int kSsdpPort = 1900;
constexpr size_t kMaxHeldConnections = 256;

using Labels = std::vector<std::string>;

void put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value >> 16));
    put16(out, static_cast<uint16_t>(value & 0xffff));
}

std::string encodeName(const Labels& labels) {
    std::string out;
    for (const auto& label : labels) {
        out.push_back(static_cast<char>(label.size()));
        out += label;
    }
    out.push_back('\0');
    return out;
}

std::string lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string key(const Labels& labels) {
    std::string out;
    for (const auto& label : labels)
        out += lower(label) + ".";
    return out;
}

// Reads a question name (no compression expected in questions of one query, but followed if
// present); false when malformed.
bool readName(const std::string& packet, size_t& offset, Labels& labels) {
    labels.clear();
    size_t cursor = offset;
    bool jumped = false;
    for (int steps = 0; steps < 64; ++steps) {
        if (cursor >= packet.size())
            return false;
        const auto length = static_cast<uint8_t>(packet[cursor]);
        if ((length & 0xc0) == 0xc0) {
            if (cursor + 1 >= packet.size())
                return false;
            if (!jumped)
                offset = cursor + 2;
            jumped = true;
            cursor = ((length & 0x3f) << 8) | static_cast<uint8_t>(packet[cursor + 1]);
            continue;
        }
        if (length == 0) {
            if (!jumped)
                offset = cursor + 1;
            return true;
        }
        if (cursor + 1 + length > packet.size())
            return false;
        labels.push_back(packet.substr(cursor + 1, length));
        cursor += 1 + length;
    }
    return false;
}

struct Record {
    Labels name;
    uint16_t type;
    uint32_t ttl;
    std::string data;
    bool unique;
};

std::string writeRecord(const Record& record, uint32_t ttl) {
    std::string out = encodeName(record.name);
    put16(out, record.type);
    put16(out, static_cast<uint16_t>(1 | (record.unique ? 0x8000 : 0)));
    put32(out, ttl);
    put16(out, static_cast<uint16_t>(record.data.size()));
    out += record.data;
    return out;
}

std::string response(const std::vector<Record>& answers, const std::vector<Record>& additional, bool goodbye) {
    std::string out;
    put16(out, 0);
    put16(out, 0x8400);
    put16(out, 0);
    put16(out, static_cast<uint16_t>(answers.size()));
    put16(out, 0);
    put16(out, static_cast<uint16_t>(additional.size()));
    for (const auto& record : answers)
        out += writeRecord(record, goodbye ? 0 : record.ttl);
    for (const auto& record : additional)
        out += writeRecord(record, goodbye ? 0 : record.ttl);
    return out;
}

int udpSocket(const std::string& host, const char* group, int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
    const int off = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof(off));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ip_mreq membership{};
    inet_pton(AF_INET, group, &membership.imr_multiaddr);
    in_addr local{};
    if (inet_pton(AF_INET, host.c_str(), &local) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    membership.imr_interface = local;
    const unsigned char ttl = 255;
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local)) != 0) {
        ::close(fd);
        return -1;
    }
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    return fd;
}

void sendTo(int fd, const std::string& data, const sockaddr_in& to) {
    [[maybe_unused]] auto sent =
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

sockaddr_in groupAddress(const char* group, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, group, &address.sin_addr);
    return address;
}

// Waits for the descriptor or the wake pipe; false when woken (stop).
bool waitReadable(int fd, int wake) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return fds[1].revents == 0;
}

}  // namespace

DiscoveryPeer::DiscoveryPeer(std::string host, const BridgeIdentity& identity)
    : host_(std::move(host)), identity_(identity) {
    const std::string id = lower(identity.id);
    instance_ = "Qir Bridge - " + identity.id.substr(identity.id.size() >= 6 ? identity.id.size() - 6 : 0);
    hostName_ = "qir-" + id;
}

DiscoveryPeer::~DiscoveryPeer() {
    stop();
    for (int fd : {mdns_, ssdp_, port80_, mWake[0], mWake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool DiscoveryPeer::open(std::string& error) {
    if (::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot make a pipe";
        return false;
    }
    mdns_ = udpSocket(host_, kMdnsGroup, kMdnsPort);
    ssdp_ = udpSocket(host_, kSsdpGroup, kSsdpPort);
    if (mdns_ < 0 || ssdp_ < 0) {
        error = "cannot join the discovery groups on " + host_;
        return false;
    }
    port80_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(port80_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    inet_pton(AF_INET, host_.c_str(), &address.sin_addr);
    if (port80_ < 0 || ::bind(port80_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(port80_, 64) != 0) {
        error = "cannot listen on " + host_ + ":80";
        return false;
    }
    std::printf("mdns answering on %s\nssdp answering on %s\nport80 listening on %s:80\n", host_.c_str(), host_.c_str(),
                host_.c_str());
    return true;
}

void DiscoveryPeer::start() {
    mThreads.emplace_back([this] { mdnsLoop(); });
    mThreads.emplace_back([this] { ssdpLoop(); });
    mThreads.emplace_back([this] { port80Loop(); });
    announce(false);
}

void DiscoveryPeer::stop() {
    if (mThreads.empty())
        return;
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(mWake[1], &byte, 1);
    for (auto& thread : mThreads)
        thread.join();
    mThreads.clear();
    announce(true);
}

struct DiscoveryPeer::Records {
    Labels service;
    Labels instance;
    Labels host;
    Record ptr;
    Record srv;
    Record txt;
    Record a;
};

DiscoveryPeer::Records DiscoveryPeer::records() const {
    Records out;
    out.service = {"_qir", "_tcp", "local"};
    out.instance = {instance_, "_qir", "_tcp", "local"};
    out.host = {hostName_, "local"};
    std::string srv;
    put16(srv, 0);
    put16(srv, 0);
    put16(srv, 443);
    srv += encodeName(out.host);
    std::string txt;
    for (const std::string& entry : {"bridgeid=" + lower(identity_.id), "modelid=" + identity_.modelId}) {
        txt.push_back(static_cast<char>(entry.size()));
        txt += entry;
    }
    in_addr address{};
    inet_pton(AF_INET, host_.c_str(), &address);
    out.ptr = {out.service, 12, 4500, encodeName(out.instance), false};
    out.srv = {out.instance, 33, 120, srv, true};
    out.txt = {out.instance, 16, 4500, txt, true};
    out.a = {out.host, 1, 120, std::string(reinterpret_cast<const char*>(&address), 4), true};
    return out;
}

void DiscoveryPeer::announce(bool goodbye) {
    const Records all = records();
    sendTo(mdns_, response({all.ptr}, {all.srv, all.txt, all.a}, goodbye), groupAddress(kMdnsGroup, kMdnsPort));
}

std::string DiscoveryPeer::mdnsAnswer(const std::string& query, bool& unicast) const {
    if (query.size() < 12)
        return {};
    const uint16_t flags =
        static_cast<uint16_t>((static_cast<uint8_t>(query[2]) << 8) | static_cast<uint8_t>(query[3]));
    if (flags & 0x8000)
        return {};  // a response, not a question
    const int questions = (static_cast<uint8_t>(query[4]) << 8) | static_cast<uint8_t>(query[5]);
    const Records all = records();
    std::vector<Record> answers;
    std::vector<Record> additional;
    size_t offset = 12;
    for (int i = 0; i < questions && i < 32; ++i) {
        Labels name;
        if (!readName(query, offset, name) || offset + 4 > query.size())
            break;
        const uint16_t type =
            static_cast<uint16_t>((static_cast<uint8_t>(query[offset]) << 8) | static_cast<uint8_t>(query[offset + 1]));
        unicast = unicast || (static_cast<uint8_t>(query[offset + 2]) & 0x80) != 0;
        offset += 4;
        const bool any = type == 255;
        if (key(name) == key(all.service) && (type == 12 || any)) {
            answers.push_back(all.ptr);
            additional = {all.srv, all.txt, all.a};
        } else if (key(name) == key(all.instance)) {
            if (type == 33 || any)
                answers.push_back(all.srv);
            if (type == 16 || any)
                answers.push_back(all.txt);
            if (type == 33)
                additional.push_back(all.a);
        } else if (key(name) == key(all.host) && (type == 1 || any)) {
            answers.push_back(all.a);
        }
    }
    if (answers.empty())
        return {};
    return response(answers, additional, false);
}

void DiscoveryPeer::mdnsLoop() {
    std::string buffer(9000, '\0');
    while (waitReadable(mdns_, mWake[0])) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const ssize_t size =
            ::recvfrom(mdns_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &length);
        if (size <= 0)
            continue;
        bool unicast = false;
        const std::string answer = mdnsAnswer(buffer.substr(0, static_cast<size_t>(size)), unicast);
        if (answer.empty())
            continue;
        // A querier on another port than 5353 is a one-shot querier: it gets a unicast answer.
        const bool toSender = unicast || ntohs(peer.sin_port) != kMdnsPort;
        sendTo(mdns_, answer, toSender ? peer : groupAddress(kMdnsGroup, kMdnsPort));
    }
}

std::string DiscoveryPeer::ssdpReply() const {
    std::string mac = lower(identity_.mac);
    mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
    return "HTTP/1.1 200 OK\r\n"
           "HOST: 239.255.255.250:1900\r\n"
           "EXT:\r\n"
           "CACHE-CONTROL: max-age=100\r\n"
           "LOCATION: http://" +
           host_ +
           ":80/description.xml\r\n"
           "SERVER: Linux/3.14.0 UPnP/1.0 Vantrel/" +
           identity_.apiVersion +
           "\r\n"
           "ST: upnp:rootdevice\r\n"
           "USN: uuid:4f1c2d3e-5a6b-11e1-8c7d-" +
           mac +
           "::upnp:rootdevice\r\n"
           "qir-bridgeid: " +
           identity_.id +
           "\r\n"
           "\r\n";
}

void DiscoveryPeer::ssdpLoop() {
    std::string buffer(2048, '\0');
    while (waitReadable(ssdp_, mWake[0])) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const ssize_t size =
            ::recvfrom(ssdp_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer), &length);
        if (size <= 0)
            continue;
        if (buffer.compare(0, 8, "M-SEARCH") != 0)
            continue;
        sendTo(ssdp_, ssdpReply(), peer);
    }
}

void DiscoveryPeer::port80Loop() {
    std::vector<int> held;
    for (;;) {
        std::vector<pollfd> fds = {{port80_, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        for (int fd : held)
            fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        // A connection is kept open and silent until its client closes it.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents) {
                ::close(fds[i].fd);
                held.erase(std::find(held.begin(), held.end(), fds[i].fd));
            }
        }
        if (fds[0].revents) {
            const int client = ::accept4(port80_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && held.size() < kMaxHeldConnections) {
                held.push_back(client);
            } else if (client >= 0) {
                ::close(client);
            }
        }
    }
    for (int fd : held)
        ::close(fd);
}

}  // namespace bridgesim
