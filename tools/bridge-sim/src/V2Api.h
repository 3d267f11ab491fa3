#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BridgeState.h"
#include "HttpExchange.h"

namespace bridgesim {

// The version 2 side: /auth/v1 and the resource API under /vorn/v2/resource, with paging by
// cursor and the PUTs on lights and entertainment configurations. Only on bridges that serve it.
class V2Api {
public:
    static constexpr const char* kKeyHeader = "qir-application-key";
    static constexpr const char* kApplicationIdHeader = "qir-application-id";

    explicit V2Api(BridgeState& state);

    // nullopt when the path is not a version 2 path (or the bridge does not serve version 2).
    std::optional<HttpReply> handle(const HttpRequestView& request);

    static HttpReply errorReply(int status, const std::string& description);

private:
    HttpReply auth(const BridgeModel& model, const HttpRequestView& request);
    HttpReply list(const BridgeModel& model, const std::string& type, const HttpRequestView& request);
    HttpReply one(const BridgeModel& model, const std::string& type, const std::string& id);
    HttpReply putLight(const BridgeModel& model, const std::string& id, const std::string& body);
    HttpReply putArea(const BridgeModel& model, const Application& app, const std::string& id, const std::string& body);
    static HttpReply page(const std::vector<std::string>& items, int pageSize, const std::string& cursor);

    BridgeState& mState;
};

}  // namespace bridgesim
