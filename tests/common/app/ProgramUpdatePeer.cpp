#include "ProgramUpdatePeer.h"

#include "OnlinePeerFixture.h"
#include "common/program/ProgramRig.h"
#include "tools/online-peer/OnlinePeer.h"

#include <string>

namespace corvane::test {

std::unique_ptr<corvane::peer::OnlinePeer> StartUpdatePeer(ProgramRig& rig) {
    const std::string pki = OnlinePkiDir();
    if (pki.empty())
        return nullptr;
    auto peer = MakeOnlinePeer(pki, "", "");
    rig.SetEnv("CORVANE_UPDATE_BASE", "https://localhost:" + std::to_string(peer->HttpsPort()));
    rig.SetEnv("CORVANE_UPDATE_ROOTS", pki + "/root-p256.pem");
    return peer;
}

}  // namespace corvane::test
