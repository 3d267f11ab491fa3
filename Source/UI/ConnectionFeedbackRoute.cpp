#include "Source/UI/ConnectionFeedbackRoute.h"

#include "qirstream/model/FeedbackMessage.h"

namespace Corvane {

namespace {

using Message = qirstream::FeedbackMessage;

ConnectionRoute RouteUserMessage(int32_t requestType, int32_t id) {
    switch (id) {
    case Message::ID_PRESS_PUSH_LINK:
        return {ConnectionStep::PushLink, {}};
    case Message::ID_STREAMING_DISCONNECTED:
        // The end of a session that the program itself asked for is not a lost stream; it may be
        // delivered after the next session has begun, which it must not end.
        return requestType == Message::REQUEST_TYPE_DEACTIVATE
                   ? ConnectionRoute{}
                   : ConnectionRoute{ConnectionStep::StreamingDisconnected, {}};
    case Message::ID_SELECT_GROUP:
        return {ConnectionStep::SelectGroup, {}};
    case Message::ID_NO_BRIDGE_FOUND:
        return {ConnectionStep::NoBridgeFound, "NO_BRIDGE_FOUND"};
    case Message::ID_BRIDGE_NOT_FOUND:
        return {ConnectionStep::ConnectFailure, "BRIDGE_NOT_FOUND"};
    case Message::ID_INVALID_MODEL:
        return {ConnectionStep::ConnectFailure, "INVALID_MODEL"};
    case Message::ID_INVALID_VERSION:
        return {ConnectionStep::ConnectFailure, "INVALID_VERSION"};
    case Message::ID_NO_GROUP_AVAILABLE:
        return {ConnectionStep::ConnectFailure, "NO_GROUP_AVAILABLE"};
    case Message::ID_BRIDGE_BUSY:
        return {ConnectionStep::ConnectFailure, "BUSY_STREAMING"};
    case Message::ID_INTERNAL_ERROR:
        return {ConnectionStep::InternalError, "INTERNAL_ERROR"};
    default:
        return {};
    }
}

ConnectionRoute RouteConnectProcedure(int32_t id, bool connected) {
    switch (id) {
    case Message::ID_USERPROCEDURE_STARTED:
        return {ConnectionStep::ProcedureStarted, {}};
    case Message::ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED:
        return {ConnectionStep::NoBridgeConfigured, {}};
    case Message::ID_START_SEARCHING:
        return {ConnectionStep::StartSearching, {}};
    case Message::ID_FINISH_SEARCHING_NO_BRIDGES_FOUND:
        return {ConnectionStep::NoBridgesFound, {}};
    case Message::ID_FINISH_SEARCH_BRIDGES_FOUND:
        return {ConnectionStep::BridgesFound, {}};
    case Message::ID_FINISH_AUTHORIZING_AUTHORIZED:
        return {ConnectionStep::Authorized, {}};
    case Message::ID_START_RETRIEVING_SMALL:
        return {ConnectionStep::RetrievingSmall, {}};
    case Message::ID_START_RETRIEVING:
        return {ConnectionStep::RetrievingFull, {}};
    case Message::ID_FINISH_RETRIEVING_FAILED:
        return {ConnectionStep::RetrievingFailed, {}};
    case Message::ID_DONE_ACTION_REQUIRED:
        return {ConnectionStep::Success, {}};
    case Message::ID_BRIDGE_CONNECTED:
        return connected ? ConnectionRoute{} : ConnectionRoute{ConnectionStep::Success, {}};
    case Message::ID_DONE_COMPLETED:
        return {ConnectionStep::Completion, {}};
    case Message::ID_USERPROCEDURE_FINISHED:
        return {ConnectionStep::ProcedureFinished, {}};
    default:
        return {};
    }
}

ConnectionRoute RouteInformation(int32_t requestType, int32_t id, bool connected) {
    if ((requestType == Message::REQUEST_TYPE_ACTIVATE || requestType == Message::REQUEST_TYPE_DEACTIVATE) &&
        id == Message::ID_USERPROCEDURE_FINISHED) {
        return {ConnectionStep::SessionRequestFinished, {}};
    }
    switch (requestType) {
    case Message::REQUEST_TYPE_INTERNAL:
    case Message::REQUEST_TYPE_ACTIVATE:
        switch (id) {
        case Message::ID_FINISH_RETRIEVING_READY_TO_START:
            return {ConnectionStep::ReadyToStart, {}};
        case Message::ID_BRIDGE_CONNECTED:
            return {ConnectionStep::BridgeReconnected, {}};
        case Message::ID_BRIDGE_DISCONNECTED:
            return {ConnectionStep::Disconnection, {}};
        case Message::ID_CANNOT_RECONNECT_TOO_MANY_REQUEST:
            return {ConnectionStep::ConnectionPoolExhausted, {}};
        default:
            return {};
        }
    case Message::REQUEST_TYPE_CONNECT:
    case Message::REQUEST_TYPE_CONNECT_BACKGROUND:
    case Message::REQUEST_TYPE_CONNECT_IP:
    case Message::REQUEST_TYPE_SET_MANUAL_BRIDGE:
    case Message::REQUEST_TYPE_CONNECT_NEW:
        return RouteConnectProcedure(id, connected);
    case Message::REQUEST_TYPE_RESET_ALL:
    case Message::REQUEST_TYPE_DEACTIVATE:
        return id == Message::ID_BRIDGE_DISCONNECTED ? ConnectionRoute{ConnectionStep::Disconnection, {}}
                                                     : ConnectionRoute{};
    default:
        return {};
    }
}

}  // namespace

ConnectionRoute RouteConnectionFeedback(int32_t feedbackType, int32_t requestType, int32_t id, bool connected) {
    if (feedbackType == 1) {
        return RouteUserMessage(requestType, id);
    }
    if (feedbackType == 0) {
        return RouteInformation(requestType, id, connected);
    }
    return {};
}

}  // namespace Corvane
