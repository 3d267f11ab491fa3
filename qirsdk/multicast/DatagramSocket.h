#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace qirsdk {

// One IPv4 UDP socket for the discovery protocols (SSDP, multicast DNS): bound to a local
// address, optionally joined to a multicast group on one interface, sending its multicast
// through that interface only. Every call goes through the process-wide socket call table,
// except the read, which needs the sender's address.
//
// `receive` may run on one thread while `close` is called on another: the reader notices the
// close within one wait slice (100 ms) and the descriptor is released by the destructor.
class DatagramSocket {
public:
    struct Datagram {
        std::string data;
        sockaddr_in sender{};
        bool truncated = false;  // longer than the limit; `data` holds the first bytes
    };

    enum class ReceiveStatus { received, timed_out, closed, failed };

    DatagramSocket() = default;
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Opens the socket and binds it to `local_ip` (dotted text, "0.0.0.0" for any) and `port`
    // (0: the system picks). With `reuse` set, other sockets may bind the same port.
    bool open(const std::string& local_ip, unsigned port, bool reuse);
    // Sends multicast through the interface of `interface_ip` and joins `group` there.
    bool join_group(const std::string& group, const std::string& interface_ip);
    bool set_multicast_interface(const std::string& interface_ip);
    void set_multicast_ttl(int ttl);

    // The bytes sent, or -1.
    long send_to(const std::string& data, const std::string& ip, unsigned port);
    // Waits up to `timeout` for one datagram and keeps at most `limit` bytes of it.
    ReceiveStatus receive(Datagram& datagram, std::size_t limit, std::chrono::milliseconds timeout);

    // Ends a running or later `receive`; safe from any thread.
    void close() { closed = true; }
    bool is_open() const { return descriptor >= 0 && !closed; }
    int local_port() const;

    static std::string address_text(const sockaddr_in& address);
    // Whether `text` is a dotted-quad IPv4 address.
    static bool parse_ipv4(const std::string& text, in_addr& address);

private:
    int descriptor = -1;
    std::atomic<bool> closed{false};
};

}  // namespace qirsdk
