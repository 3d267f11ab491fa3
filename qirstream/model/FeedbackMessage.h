#pragma once

#include "qirstream/model/Bridge.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qirstream {

class IMessageTranslator;

// The one progress or problem report of the streaming SDK: what happened, for which request,
// the bridge concerned and, for some ids, a list of bridges. Copies share the bridge and the list.
class FeedbackMessage {
public:
    enum Id : std::int32_t {
        ID_USERPROCEDURE_STARTED = 0,
        ID_START_LOADING = 1,
        ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED = 2,
        ID_FINISH_LOADING_BRIDGE_CONFIGURED = 3,
        ID_START_SEARCHING = 4,
        ID_FINISH_SEARCHING_NO_BRIDGES_FOUND = 5,
        ID_FINISH_SEARCHING_INVALID_BRIDGES_FOUND = 6,
        ID_FINISH_SEARCH_BRIDGES_FOUND = 7,
        ID_START_AUTHORIZING = 8,
        ID_PRESS_PUSH_LINK = 9,
        ID_FINISH_AUTHORIZING_AUTHORIZED = 10,
        ID_FINISH_AUTHORIZING_FAILED = 11,
        ID_START_RETRIEVING_SMALL = 12,
        ID_FINISH_RETRIEVING_SMALL = 13,
        ID_START_RETRIEVING = 14,
        ID_FINISH_RETRIEVING_FAILED = 15,
        ID_FINISH_RETRIEVING_READY_TO_START = 16,
        ID_FINISH_RETRIEVING_ACTION_REQUIRED = 17,
        ID_START_SAVING = 18,
        ID_FINISH_SAVING_SAVED = 19,
        ID_FINISH_SAVING_FAILED = 20,
        ID_START_ACTIVATING = 21,
        ID_FINISH_ACTIVATING_ACTIVE = 22,
        ID_FINISH_ACTIVATING_FAILED = 23,
        ID_NO_BRIDGE_FOUND = 24,
        ID_BRIDGE_NOT_FOUND = 25,
        ID_INVALID_MODEL = 26,
        ID_INVALID_VERSION = 27,
        ID_NO_GROUP_AVAILABLE = 28,
        ID_BRIDGE_BUSY = 29,
        ID_SELECT_GROUP = 30,
        ID_DONE_NO_BRIDGE_FOUND = 31,
        ID_DONE_BRIDGE_FOUND = 32,
        ID_DONE_ACTION_REQUIRED = 33,
        ID_DONE_COMPLETED = 34,
        ID_DONE_ABORTED = 35,
        ID_DONE_RESET = 36,
        ID_USERPROCEDURE_FINISHED = 37,
        ID_BRIDGE_CONNECTED = 38,
        ID_BRIDGE_DISCONNECTED = 39,
        ID_STREAMING_CONNECTED = 40,
        ID_STREAMING_DISCONNECTED = 41,
        ID_BRIDGE_CHANGED = 42,
        ID_LIGHTS_UPDATED = 43,
        ID_GROUPLIST_UPDATED = 44,
        ID_GROUP_LIGHTSTATE_UPDATED = 45,
        ID_ZONELIST_UPDATED = 46,
        ID_ZONE_SCENELIST_UPDATED = 47,
        ID_CANNOT_RECONNECT_TOO_MANY_REQUEST = 48,
        ID_INVALID_EVENTING_CONNECTION = 49,
        ID_BRIDGE_REFRESHED = 50,
        ID_TRIGGER_BRIDGE_DISCONNECT = 51,
        ID_INTERNAL_ERROR = 52,
        // The stored bridges could not be read; the file was kept aside and loading went on
        // without them (a message for the user).
        ID_STORED_BRIDGES_DAMAGED = 53,
    };

    enum RequestType : std::int32_t {
        REQUEST_TYPE_INTERNAL = 0,
        REQUEST_TYPE_LOAD_BRIDGE = 1,
        REQUEST_TYPE_CONNECT = 2,
        REQUEST_TYPE_CONNECT_BACKGROUND = 3,
        REQUEST_TYPE_CONNECT_IP = 4,
        REQUEST_TYPE_SET_MANUAL_BRIDGE = 5,
        REQUEST_TYPE_CONNECT_NEW = 6,
        REQUEST_TYPE_RESET_BRIDGE = 7,
        REQUEST_TYPE_RESET_ALL = 8,
        REQUEST_TYPE_SELECT = 9,
        REQUEST_TYPE_ACTIVATE = 10,
        REQUEST_TYPE_DEACTIVATE = 11,
    };

    enum FeedbackType : std::int32_t {
        FEEDBACK_TYPE_INFO = 0,
        FEEDBACK_TYPE_USER = 1,
    };

    FeedbackMessage(RequestType requestType, Id id, const BridgePtr& bridge);
    FeedbackMessage(RequestType requestType, Id id, const BridgePtr& bridge, const BridgeListPtr& bridgeList);
    FeedbackMessage(const FeedbackMessage&) = default;
    FeedbackMessage& operator=(const FeedbackMessage&) = default;
    virtual ~FeedbackMessage() = default;

    const Id& GetId() const { return MessageId; }
    const RequestType& GetRequestType() const { return Request; }
    const BridgePtr& GetBridge() const { return MessageBridge; }
    const BridgeListPtr& GetBridgeList() const { return BridgeListValue; }

    FeedbackType GetFeedbackType() const;
    std::string GetIdAsString() const;
    std::string GetUserMessage() const;
    std::string GetDebugMessage() const;

    // The process-wide translator of user texts; an empty pointer removes it. Set while the facade
    // is built, before any procedure runs.
    static void SetTranslator(std::shared_ptr<IMessageTranslator> translator);

    static std::string IdName(Id id);
    static std::string RequestTypeName(RequestType requestType);

private:
    Id MessageId;
    RequestType Request;
    BridgePtr MessageBridge;
    BridgeListPtr BridgeListValue;
};

using FeedbackCallback = std::function<void(const FeedbackMessage&)>;

} // namespace qirstream
