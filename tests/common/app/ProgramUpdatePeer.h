#pragma once

#include <memory>

namespace corvane::peer {
class OnlinePeer;
}

namespace corvane::test {

class ProgramRig;

// An update service on loopback in the rig's network namespace, with the program pointed at it by
// name, as its certificate names localhost (call before the program starts); null when the test
// PKI could not be made.
std::unique_ptr<corvane::peer::OnlinePeer> StartUpdatePeer(ProgramRig& rig);

}  // namespace corvane::test
