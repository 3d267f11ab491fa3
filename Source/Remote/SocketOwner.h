#pragma once

#include <QHostAddress>

#include <sys/types.h>

#include <optional>
#include <string>

namespace Corvane {

// Who owns the other end of a TCP connection on this computer. A loopback peer's socket is in
// the kernel's socket table (/proc/net/tcp and tcp6 of this network namespace) with the peer's
// address and port as its local end and ours as its remote end; the table gives its owner's uid.
// Peer credentials of the socket itself exist only for Unix sockets, not for TCP.
class SocketOwner {
public:
    // The uid of the socket whose local end is (peerAddress, peerPort) and whose remote end is
    // (localAddress, localPort); nothing when no such socket is listed (a remote peer, or one that
    // has already gone).
    static std::optional<uid_t> OfPeer(const QHostAddress& peerAddress, quint16 peerPort,
                                       const QHostAddress& localAddress, quint16 localPort);

    // The same lookup in one table's text (the format of /proc/net/tcp or /proc/net/tcp6).
    static std::optional<uid_t> FindInTable(const std::string& tableText, const QHostAddress& peerAddress,
                                            quint16 peerPort, const QHostAddress& localAddress, quint16 localPort);
};

}  // namespace Corvane
