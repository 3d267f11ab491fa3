#pragma once

namespace corvane::peer {

// True when the process runs in a network namespace made with "ip netns add" (as the tests make
// theirs): such namespaces are listed under /run/netns, the host's own is not. A test peer may then
// listen on any address, since nothing but the test's own network can be reached.
bool insidePrivateNetworkNamespace();

}  // namespace corvane::peer
