#include "V2Api.h"

#include <algorithm>

#include "JsonText.h"
#include "V2Renderer.h"
#include "V2Writes.h"

namespace bridgesim {

namespace {

constexpr const char* kResourceRoot = "/vorn/v2/resource";

std::string joined(const std::vector<std::string>& items, size_t begin, size_t end) {
    std::string out = "[";
    for (size_t i = begin; i < end; ++i)
        out += (i > begin ? "," : "") + items[i];
    return out + "]";
}

HttpReply ok(std::string body) {
    HttpReply reply;
    reply.body = std::move(body);
    return reply;
}

HttpReply changed(const std::string& rid, const std::string& rtype) {
    return ok("{\"data\":[{\"rid\":" + JsonText::quote(rid) + ",\"rtype\":" + JsonText::quote(rtype) +
              "}],\"errors\":[]}");
}

const std::string* findLightByUuid(const BridgeModel& model, const V2Renderer& renderer, const std::string& uuid) {
    for (const auto& l : model.lights) {
        if (renderer.ids().uuid("light", l.id) == uuid)
            return &l.id;
    }
    return nullptr;
}

bool readXy(const rapidjson::Value& color, XY& xy) {
    const auto* value = JsonText::member(color, "xy");
    if (!value || !value->IsObject())
        return false;
    const auto* x = JsonText::member(*value, "x");
    const auto* y = JsonText::member(*value, "y");
    if (!x || !y || !x->IsNumber() || !y->IsNumber())
        return false;
    xy = {x->GetDouble(), y->GetDouble()};
    return xy.x >= 0 && xy.x <= 1 && xy.y >= 0 && xy.y <= 1;
}

}  // namespace

V2Api::V2Api(BridgeState& state) : mState(state) {}

HttpReply V2Api::errorReply(int status, const std::string& description) {
    HttpReply reply;
    reply.status = status;
    reply.body = "{\"data\":[],\"errors\":[{\"description\":" + JsonText::quote(description) + "}]}";
    return reply;
}

std::optional<HttpReply> V2Api::handle(const HttpRequestView& request) {
    const bool isAuth = request.path == "/auth/v1";
    const bool isResource =
        request.path == kResourceRoot || request.path.rfind(std::string(kResourceRoot) + "/", 0) == 0;
    if (!isAuth && !isResource)
        return std::nullopt;
    const BridgeModel model = mState.snapshot();
    if (!model.bridge.v2)
        return std::nullopt;
    if (isAuth)
        return auth(model, request);

    const auto* app = model.findApplication(request.header(kKeyHeader));
    if (!app)
        return errorReply(403, "unauthorized user");

    std::string rest = request.path.substr(std::string(kResourceRoot).size());
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (!rest.empty())
        rest.erase(0, 1);
    const size_t slash = rest.find('/');
    const std::string type = rest.substr(0, slash);
    const std::string id = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (!type.empty() && std::find(V2Renderer::resourceTypes().begin(), V2Renderer::resourceTypes().end(), type) ==
                             V2Renderer::resourceTypes().end())
        return errorReply(404, "Not Found");
    if (id.find('/') != std::string::npos)
        return errorReply(404, "Not Found");

    if (request.method == "GET")
        return id.empty() ? list(model, type, request) : one(model, type, id);
    if (request.method == "PUT" && !id.empty()) {
        if (type == "light")
            return putLight(model, id, request.body);
        if (type == "entertainment_configuration")
            return putArea(model, *app, id, request.body);
    }
    if (auto reply = V2Writes(mState).handle(request.method, type, id, request.body))
        return *reply;
    return errorReply(405, "method not allowed");
}

HttpReply V2Api::auth(const BridgeModel& model, const HttpRequestView& request) {
    if (request.method != "GET")
        return errorReply(405, "method not allowed");
    const auto* app = model.findApplication(request.header(kKeyHeader));
    HttpReply reply;
    if (!app) {
        reply.status = 403;
        return reply;
    }
    reply.headers.emplace_back(kApplicationIdHeader, app->applicationId);
    return reply;
}

HttpReply V2Api::list(const BridgeModel& model, const std::string& type, const HttpRequestView& request) {
    const V2Renderer renderer(model);
    std::vector<std::string> items;
    if (type.empty()) {
        items = renderer.allResources();
    } else {
        renderer.resources(type, items);
    }
    return page(items, model.pageSize, request.queryValue("cursor"));
}

HttpReply V2Api::page(const std::vector<std::string>& items, int pageSize, const std::string& cursor) {
    size_t pageIndex = 1;
    if (!cursor.empty()) {
        const bool digits = cursor.size() > 1 && cursor[0] == 'p' &&
                            std::all_of(cursor.begin() + 1, cursor.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || cursor.size() > 8)
            return errorReply(400, "invalid cursor");
        pageIndex = std::stoul(cursor.substr(1));
    }
    const size_t size = pageSize > 0 ? static_cast<size_t>(pageSize) : std::max<size_t>(items.size(), 1);
    const size_t begin = (pageIndex - 1) * size;
    if (pageIndex == 0 || (pageIndex > 1 && begin >= items.size()))
        return errorReply(400, "invalid cursor");
    const size_t end = std::min(items.size(), begin + size);
    std::string body = "{\"errors\":[],\"data\":" + joined(items, begin, end);
    if (end < items.size())
        body += ",\"cursor\":\"p" + std::to_string(pageIndex + 1) + "\"";
    return ok(body + "}");
}

HttpReply V2Api::one(const BridgeModel& model, const std::string& type, const std::string& id) {
    const V2Renderer renderer(model);
    std::vector<std::string> items;
    renderer.resources(type, items);
    const std::string needle = "{\"id\":" + JsonText::quote(id) + ",";
    for (const auto& item : items) {
        if (item.rfind(needle, 0) == 0)
            return ok("{\"errors\":[],\"data\":[" + item + "]}");
    }
    return errorReply(404, "Not Found");
}

HttpReply V2Api::putLight(const BridgeModel& model, const std::string& id, const std::string& body) {
    const V2Renderer renderer(model);
    const std::string* lightId = findLightByUuid(model, renderer, id);
    if (!lightId)
        return errorReply(404, "Not Found");
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return errorReply(400, "body is not a valid JSON object");
    BridgeState::LightChange change;
    if (const auto* on = JsonText::member(d, "on")) {
        const auto* value = JsonText::member(*on, "on");
        if (!value || !value->IsBool())
            return errorReply(400, "invalid value for property on");
        change.on = value->GetBool();
    }
    if (const auto* dimming = JsonText::member(d, "dimming")) {
        const auto* value = JsonText::member(*dimming, "brightness");
        if (!value || !value->IsNumber() || value->GetDouble() < 0 || value->GetDouble() > 100)
            return errorReply(400, "invalid value for property dimming");
        change.brightness = value->GetDouble();
    }
    if (const auto* color = JsonText::member(d, "color")) {
        XY xy;
        if (!readXy(*color, xy))
            return errorReply(400, "invalid value for property color");
        change.xy = xy;
    }
    if (const auto* gradient = JsonText::member(d, "gradient")) {
        const auto* points = JsonText::member(*gradient, "points");
        if (!points || !points->IsArray())
            return errorReply(400, "invalid value for property gradient");
        std::vector<XY> list;
        for (const auto& point : points->GetArray()) {
            XY xy;
            const auto* pointColor = JsonText::member(point, "color");
            if (!pointColor || !readXy(*pointColor, xy))
                return errorReply(400, "invalid value for property gradient");
            list.push_back(xy);
        }
        change.gradient = list;
    }
    if (change.on || change.brightness || change.xy || change.gradient)
        mState.changeLights({{*lightId, change}});
    return changed(id, "light");
}

HttpReply V2Api::putArea(const BridgeModel& model, const Application& app, const std::string& id,
                         const std::string& body) {
    const V2Renderer renderer(model);
    auto area = std::find_if(model.areas.begin(), model.areas.end(), [&](const Area& a) {
        return renderer.ids().uuid("entertainment_configuration", a.id) == id;
    });
    if (area == model.areas.end())
        return errorReply(404, "Not Found");
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return errorReply(400, "body is not a valid JSON object");
    const auto* action = JsonText::member(d, "action");
    if (!action)
        return changed(id, "entertainment_configuration");
    const std::string value = action->IsString() ? action->GetString() : "";
    // Refusals come with status 200 and an "errors" entry carrying the HTTP error, as clients read it.
    auto refused = [](int httpError, const std::string& description) {
        return ok("{\"data\":[],\"errors\":[{\"description\":" + JsonText::quote(description) +
                  ",\"http_error\":" + std::to_string(httpError) + "}]}");
    };
    if (value == "start") {
        if (mState.startStream(area->id, app.username) == BridgeState::StreamResult::Busy)
            return refused(503, "no streaming session available or area streamed by another application");
    } else if (value == "stop") {
        mState.stopStream(area->id);
    } else {
        return refused(400, "invalid value for property action");
    }
    return changed(id, "entertainment_configuration");
}

}  // namespace bridgesim
