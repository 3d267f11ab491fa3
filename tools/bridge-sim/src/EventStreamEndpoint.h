#pragma once

#include <httplib.h>

#include "BridgeState.h"
#include "EventHub.h"
#include "StopSignal.h"

namespace bridgesim {

// GET /eventstream/vorn/v2: a body that never ends, opened with ": hi" and then one
// "id:"/"data:" message per event.
class EventStreamEndpoint {
public:
    static constexpr const char* kPath = "/eventstream/vorn/v2";

    EventStreamEndpoint(BridgeState& state, EventHub& hub, StopSignal& stop);

    // `firstBytesMs`: delay before the first bytes; -1 keeps the stream silent.
    void handle(const httplib::Request& request, httplib::Response& response, int firstBytesMs);

private:
    BridgeState& mState;
    EventHub& hub_;
    StopSignal& stop_;
};

}  // namespace bridgesim
