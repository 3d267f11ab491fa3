#pragma once

#include <optional>
#include <string>

#include "BridgeState.h"
#include "HttpExchange.h"

namespace bridgesim {

// The version 2 writes beyond single lights and entertainment configurations: switching and
// dimming a zone through its grouped light, creating, changing and deleting zones, and creating,
// changing, recalling and deleting scenes. Every request also lands in the request log, so tests
// read what reached the bridge, and every change is announced on the event stream ("add",
// "update" or "delete"), as the bridge does.
class V2Writes {
public:
    explicit V2Writes(BridgeState& state);

    // nullopt when the method and resource type are not one of these writes.
    std::optional<HttpReply> handle(const std::string& method, const std::string& type, const std::string& id,
                                    const std::string& body);

private:
    HttpReply putGroupedLight(const std::string& id, const std::string& body);
    HttpReply postZone(const std::string& body);
    HttpReply putZone(const std::string& id, const std::string& body);
    HttpReply deleteZone(const std::string& id);
    HttpReply postScene(const std::string& body);
    HttpReply putScene(const std::string& id, const std::string& body);
    HttpReply deleteScene(const std::string& id);

    BridgeState& mState;
};

}  // namespace bridgesim
