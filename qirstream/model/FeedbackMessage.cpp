#include "qirstream/model/FeedbackMessage.h"

#include "qirstream/model/IMessageTranslator.h"

#include <map>
#include <mutex>

namespace qirstream {

namespace {

using Msg = FeedbackMessage;

// Replaced by every facade made, also on another thread than the one that reads messages (the
// program makes a new facade on its recovery thread after a network loss): guarded.
std::mutex translatorMutex;
std::shared_ptr<IMessageTranslator> translator;

std::shared_ptr<IMessageTranslator> CurrentTranslator()
{
    std::lock_guard<std::mutex> lock(translatorMutex);
    return translator;
}

#define QIR_FEEDBACK_NAME(value) \
    {                            \
        Msg::value, #value       \
    }

const std::map<Msg::Id, std::string> idNames = {
    QIR_FEEDBACK_NAME(ID_USERPROCEDURE_STARTED),
    QIR_FEEDBACK_NAME(ID_START_LOADING),
    QIR_FEEDBACK_NAME(ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED),
    QIR_FEEDBACK_NAME(ID_FINISH_LOADING_BRIDGE_CONFIGURED),
    QIR_FEEDBACK_NAME(ID_START_SEARCHING),
    QIR_FEEDBACK_NAME(ID_FINISH_SEARCHING_NO_BRIDGES_FOUND),
    QIR_FEEDBACK_NAME(ID_FINISH_SEARCHING_INVALID_BRIDGES_FOUND),
    QIR_FEEDBACK_NAME(ID_FINISH_SEARCH_BRIDGES_FOUND),
    QIR_FEEDBACK_NAME(ID_START_AUTHORIZING),
    QIR_FEEDBACK_NAME(ID_PRESS_PUSH_LINK),
    QIR_FEEDBACK_NAME(ID_FINISH_AUTHORIZING_AUTHORIZED),
    QIR_FEEDBACK_NAME(ID_FINISH_AUTHORIZING_FAILED),
    QIR_FEEDBACK_NAME(ID_START_RETRIEVING_SMALL),
    QIR_FEEDBACK_NAME(ID_FINISH_RETRIEVING_SMALL),
    QIR_FEEDBACK_NAME(ID_START_RETRIEVING),
    QIR_FEEDBACK_NAME(ID_FINISH_RETRIEVING_FAILED),
    QIR_FEEDBACK_NAME(ID_FINISH_RETRIEVING_READY_TO_START),
    QIR_FEEDBACK_NAME(ID_FINISH_RETRIEVING_ACTION_REQUIRED),
    QIR_FEEDBACK_NAME(ID_START_SAVING),
    QIR_FEEDBACK_NAME(ID_FINISH_SAVING_SAVED),
    QIR_FEEDBACK_NAME(ID_FINISH_SAVING_FAILED),
    QIR_FEEDBACK_NAME(ID_START_ACTIVATING),
    QIR_FEEDBACK_NAME(ID_FINISH_ACTIVATING_ACTIVE),
    QIR_FEEDBACK_NAME(ID_FINISH_ACTIVATING_FAILED),
    QIR_FEEDBACK_NAME(ID_NO_BRIDGE_FOUND),
    QIR_FEEDBACK_NAME(ID_BRIDGE_NOT_FOUND),
    QIR_FEEDBACK_NAME(ID_INVALID_MODEL),
    QIR_FEEDBACK_NAME(ID_INVALID_VERSION),
    QIR_FEEDBACK_NAME(ID_NO_GROUP_AVAILABLE),
    QIR_FEEDBACK_NAME(ID_BRIDGE_BUSY),
    QIR_FEEDBACK_NAME(ID_SELECT_GROUP),
    QIR_FEEDBACK_NAME(ID_DONE_NO_BRIDGE_FOUND),
    QIR_FEEDBACK_NAME(ID_DONE_BRIDGE_FOUND),
    QIR_FEEDBACK_NAME(ID_DONE_ACTION_REQUIRED),
    QIR_FEEDBACK_NAME(ID_DONE_COMPLETED),
    QIR_FEEDBACK_NAME(ID_DONE_ABORTED),
    QIR_FEEDBACK_NAME(ID_DONE_RESET),
    QIR_FEEDBACK_NAME(ID_USERPROCEDURE_FINISHED),
    QIR_FEEDBACK_NAME(ID_BRIDGE_CONNECTED),
    QIR_FEEDBACK_NAME(ID_BRIDGE_DISCONNECTED),
    QIR_FEEDBACK_NAME(ID_STREAMING_CONNECTED),
    QIR_FEEDBACK_NAME(ID_STREAMING_DISCONNECTED),
    QIR_FEEDBACK_NAME(ID_BRIDGE_CHANGED),
    QIR_FEEDBACK_NAME(ID_LIGHTS_UPDATED),
    QIR_FEEDBACK_NAME(ID_GROUPLIST_UPDATED),
    QIR_FEEDBACK_NAME(ID_GROUP_LIGHTSTATE_UPDATED),
    QIR_FEEDBACK_NAME(ID_ZONELIST_UPDATED),
    QIR_FEEDBACK_NAME(ID_ZONE_SCENELIST_UPDATED),
    QIR_FEEDBACK_NAME(ID_CANNOT_RECONNECT_TOO_MANY_REQUEST),
    QIR_FEEDBACK_NAME(ID_INVALID_EVENTING_CONNECTION),
    QIR_FEEDBACK_NAME(ID_BRIDGE_REFRESHED),
    QIR_FEEDBACK_NAME(ID_TRIGGER_BRIDGE_DISCONNECT),
    QIR_FEEDBACK_NAME(ID_INTERNAL_ERROR),
    QIR_FEEDBACK_NAME(ID_STORED_BRIDGES_DAMAGED),
};

const std::map<Msg::RequestType, std::string> requestTypeNames = {
    QIR_FEEDBACK_NAME(REQUEST_TYPE_INTERNAL),    QIR_FEEDBACK_NAME(REQUEST_TYPE_LOAD_BRIDGE),
    QIR_FEEDBACK_NAME(REQUEST_TYPE_CONNECT),     QIR_FEEDBACK_NAME(REQUEST_TYPE_CONNECT_BACKGROUND),
    QIR_FEEDBACK_NAME(REQUEST_TYPE_CONNECT_IP),  QIR_FEEDBACK_NAME(REQUEST_TYPE_SET_MANUAL_BRIDGE),
    QIR_FEEDBACK_NAME(REQUEST_TYPE_CONNECT_NEW), QIR_FEEDBACK_NAME(REQUEST_TYPE_RESET_BRIDGE),
    QIR_FEEDBACK_NAME(REQUEST_TYPE_RESET_ALL),   QIR_FEEDBACK_NAME(REQUEST_TYPE_SELECT),
    QIR_FEEDBACK_NAME(REQUEST_TYPE_ACTIVATE),    QIR_FEEDBACK_NAME(REQUEST_TYPE_DEACTIVATE),
};

#undef QIR_FEEDBACK_NAME

std::map<Msg::Id, Msg::FeedbackType> makeFeedbackTypes()
{
    std::map<Msg::Id, Msg::FeedbackType> types;
    for (const auto& entry : idNames) {
        types[entry.first] = Msg::FEEDBACK_TYPE_INFO;
    }
    for (Msg::Id id :
         {Msg::ID_PRESS_PUSH_LINK, Msg::ID_NO_BRIDGE_FOUND, Msg::ID_BRIDGE_NOT_FOUND, Msg::ID_INVALID_MODEL,
          Msg::ID_INVALID_VERSION, Msg::ID_NO_GROUP_AVAILABLE, Msg::ID_BRIDGE_BUSY, Msg::ID_SELECT_GROUP,
          Msg::ID_STREAMING_DISCONNECTED, Msg::ID_INTERNAL_ERROR, Msg::ID_STORED_BRIDGES_DAMAGED}) {
        types[id] = Msg::FEEDBACK_TYPE_USER;
    }
    return types;
}

const std::map<Msg::Id, Msg::FeedbackType> feedbackTypes = makeFeedbackTypes();

// The first group, in the bridge's order, that another application streams to.
GroupPtr firstGroupOwnedByOthers(const Bridge& bridge)
{
    const auto& groups = bridge.GetGroups();
    if (!groups) {
        return nullptr;
    }
    for (const auto& group : *groups) {
        if (group && group->IsActive() && group->GetOwner() != bridge.GetAppId()) {
            return group;
        }
    }
    return nullptr;
}

} // namespace

FeedbackMessage::FeedbackMessage(RequestType requestType, Id id, const BridgePtr& bridge)
    : MessageId(id)
    , Request(requestType)
    , MessageBridge(bridge)
    , BridgeListValue(std::make_shared<BridgeList>())
{
}

FeedbackMessage::FeedbackMessage(RequestType requestType, Id id, const BridgePtr& bridge,
                                 const BridgeListPtr& bridgeList)
    : MessageId(id)
    , Request(requestType)
    , MessageBridge(bridge)
    , BridgeListValue(bridgeList)
{
}

FeedbackMessage::FeedbackType FeedbackMessage::GetFeedbackType() const
{
    const auto found = feedbackTypes.find(MessageId);
    return found == feedbackTypes.end() ? FEEDBACK_TYPE_INFO : found->second;
}

std::string FeedbackMessage::GetIdAsString() const
{
    return IdName(MessageId);
}

std::string FeedbackMessage::IdName(Id id)
{
    const auto found = idNames.find(id);
    return found == idNames.end() ? "UNKOWN" : found->second;
}

std::string FeedbackMessage::RequestTypeName(RequestType requestType)
{
    const auto found = requestTypeNames.find(requestType);
    return found == requestTypeNames.end() ? "Unknown" : found->second;
}

std::string FeedbackMessage::GetUserMessage() const
{
    std::string text;
    if (const auto current = CurrentTranslator()) {
        text = current->Translate(GetIdAsString());
    }
    if (MessageId == ID_PRESS_PUSH_LINK) {
        const std::size_t count = BridgeListValue ? BridgeListValue->size() : 0;
        text = std::to_string(count) + " Qir Bridge" + (count == 1 ? "" : "s") + text;
    }
    if (MessageId == ID_BRIDGE_BUSY && MessageBridge) {
        if (const auto group = firstGroupOwnedByOthers(*MessageBridge)) {
            text += group->GetOwnerDisplayName() + " - " + group->GetName() + ".";
        }
    }
    return text;
}

std::string FeedbackMessage::GetDebugMessage() const
{
    return RequestTypeName(Request) + ": " + GetIdAsString();
}

void FeedbackMessage::SetTranslator(std::shared_ptr<IMessageTranslator> newTranslator)
{
    std::lock_guard<std::mutex> lock(translatorMutex);
    translator = std::move(newTranslator);
}

} // namespace qirstream
