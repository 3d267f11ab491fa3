#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BridgeState.h"
#include "HttpExchange.h"

namespace bridgesim {

// The version 1 REST API under /api: public configuration, pairing, the data store, group
// actions and entertainment streaming of groups. Errors follow the bridge's convention: status
// 200 with an array of {"error": {"type", "address", "description"}}.
class V1Api {
public:
    explicit V1Api(BridgeState& state);

    // nullopt when the path is not under /api.
    std::optional<HttpReply> handle(const HttpRequestView& request);

    static std::string error(int type, const std::string& address, const std::string& description);

private:
    HttpReply pair(const HttpRequestView& request);
    HttpReply get(const BridgeModel& model, const std::string& key, const std::vector<std::string>& rest);
    HttpReply putGroupAction(const BridgeModel& model, const std::string& groupId, const std::string& body);
    HttpReply putGroup(const BridgeModel& model, const std::string& key, const std::string& groupId,
                       const std::string& body);
    HttpReply putLightState(const BridgeModel& model, const std::string& lightId, const std::string& body);

    BridgeState& mState;
};

}  // namespace bridgesim
