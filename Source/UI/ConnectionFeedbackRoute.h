#pragma once

#include <cstdint>
#include <string>

namespace Corvane {

// What one feedback message of the bridge connection flow asks of the application object. The
// route depends only on the message's feedback type, request type and id (and, for a bridge that
// reports itself connected, on whether the program is connected already); the application object
// carries each step out on its own state.
enum class ConnectionStep {
    None,
    PushLink,                 // the bridge wants its link button pressed
    StreamingDisconnected,    // the entertainment stream was lost (not ended on request): stop and arm the reconnect
                              // window
    SelectGroup,              // the bridge asks which entertainment area to use
    NoBridgeFound,            // no bridge at all on the network
    ConnectFailure,           // a failure that is only reported (reason in `failureReason`)
    InternalError,            // the SDK failed internally
    ReadyToStart,             // the bridge data was retrieved: the forms need a refresh
    BridgeReconnected,        // the bridge came back by itself
    Disconnection,            // the bridge connection was lost
    ConnectionPoolExhausted,  // the bridge refuses more connections from this address
    ProcedureStarted,
    NoBridgeConfigured,
    StartSearching,
    NoBridgesFound,
    BridgesFound,
    Authorized,
    RetrievingSmall,
    RetrievingFull,
    RetrievingFailed,
    Success,     // the connection procedure reached a usable bridge
    Completion,  // the procedure completed; may first retry a manually chosen bridge
    ProcedureFinished,
    SessionRequestFinished,  // a start or stop of the stream is over: the bridge may lag the last request
};

struct ConnectionRoute {
    ConnectionStep step = ConnectionStep::None;
    // The analytics reason of a ConnectFailure or NoBridgeFound ("NO_BRIDGE_FOUND", "BUSY_STREAMING", ...).
    std::string failureReason;
};

// feedbackType 1 is a message meant for the user, 0 an informational one; ids and request types are
// those of qirstream::FeedbackMessage.
ConnectionRoute RouteConnectionFeedback(int32_t feedbackType, int32_t requestType, int32_t id, bool connected);

}  // namespace Corvane
