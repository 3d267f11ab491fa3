#pragma once

#include <string>

#include "BridgeState.h"
#include "FrameLog.h"

namespace bridgesim {

// Turns received entertainment messages into frames of the frame log, noting whether the sender
// streams an area that is active for it.
class StreamReceiver {
public:
    StreamReceiver(BridgeState& state, FrameLog& frames);

    // `identity` is the PSK identity of a DTLS session; empty for plain UDP.
    void receive(const std::string& transport, const std::string& peer, const std::string& identity,
                 const std::string& bytes);

private:
    BridgeState& mState;
    FrameLog& frames_;
};

}  // namespace bridgesim
