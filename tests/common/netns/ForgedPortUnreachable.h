#pragma once

#include <netinet/in.h>

#include <string>

namespace corvane::test {

// Sends one ICMP "port unreachable" to `victim` about a UDP datagram it would have sent to `peer`,
// as any host on the network can: the victim's connected socket to `peer` then fails its next
// send with "connection refused", as when the peer's port is really closed. The packet leaves from
// `source` (an address of this namespace other than the peer's). Needs a raw socket (root), and
// belongs only in a network namespace of the test's own. False when it could not be sent.
bool SendForgedPortUnreachable(const sockaddr_in& victim, const sockaddr_in& peer, const std::string& source);

}  // namespace corvane::test
