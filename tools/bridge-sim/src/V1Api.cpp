#include "V1Api.h"

#include <algorithm>
#include <cmath>

#include "JsonText.h"
#include "V1Renderer.h"

namespace bridgesim {

namespace {

constexpr const char* kMinimumClientKeyApi = "1.22.0";

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool versionAtLeast(const std::string& version, const std::string& minimum) {
    auto numbers = [](const std::string& text) {
        std::vector<long> out;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('.', start);
            if (end == std::string::npos)
                end = text.size();
            out.push_back(std::strtol(text.substr(start, end - start).c_str(), nullptr, 10));
            start = end + 1;
        }
        out.resize(3, 0);
        return out;
    };
    return numbers(version) >= numbers(minimum);
}

HttpReply json(std::string body) {
    HttpReply reply;
    reply.body = std::move(body);
    return reply;
}

std::string success(const std::string& address, const std::string& valueJson) {
    return "{\"success\":{" + JsonText::quote(address) + ":" + valueJson + "}}";
}

std::string joinArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

// Reads "on", "bri", "xy" (and "scene" where allowed) from a state body into a light change.
// Errors are appended as error objects; each accepted member adds a success object.
void readStateMembers(const rapidjson::Value& body, const std::string& address, bool allowScene,
                      BridgeState::LightChange& change, std::string& scene, std::vector<std::string>& items) {
    for (const auto& m : body.GetObject()) {
        const std::string name = m.name.GetString();
        const std::string where = address + "/" + name;
        const std::string valueText = JsonText::write(m.value);
        auto invalid = [&] {
            items.push_back(V1Api::error(7, where, "invalid value, " + valueText + ", for parameter, " + name));
        };
        if (name == "on") {
            if (!m.value.IsBool()) {
                invalid();
                continue;
            }
            change.on = m.value.GetBool();
        } else if (name == "bri") {
            if (!m.value.IsInt() || m.value.GetInt() < 0 || m.value.GetInt() > 254) {
                invalid();
                continue;
            }
            change.brightness = m.value.GetInt() / 2.54;
        } else if (name == "xy") {
            if (!m.value.IsArray() || m.value.Size() != 2 || !m.value[0].IsNumber() || !m.value[1].IsNumber()) {
                invalid();
                continue;
            }
            const double x = m.value[0].GetDouble();
            const double y = m.value[1].GetDouble();
            if (x < 0 || x > 1 || y < 0 || y > 1) {
                invalid();
                continue;
            }
            change.xy = XY{x, y};
        } else if (name == "scene" && allowScene) {
            if (!m.value.IsString()) {
                invalid();
                continue;
            }
            scene = m.value.GetString();
        } else {
            items.push_back(V1Api::error(6, where, "parameter, " + name + ", not available"));
            continue;
        }
        items.push_back(success(where, valueText));
    }
}

}  // namespace

V1Api::V1Api(BridgeState& state) : mState(state) {}

std::string V1Api::error(int type, const std::string& address, const std::string& description) {
    return "{\"error\":{\"type\":" + std::to_string(type) + ",\"address\":" + JsonText::quote(address) +
           ",\"description\":" + JsonText::quote(description) + "}}";
}

std::optional<HttpReply> V1Api::handle(const HttpRequestView& request) {
    if (request.path != "/api" && request.path.rfind("/api/", 0) != 0)
        return std::nullopt;
    auto parts = split(request.path.size() > 5 ? request.path.substr(5) : "");
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();  // one trailing slash is the same resource

    if (parts.empty()) {
        if (request.method == "POST")
            return pair(request);
        return json("[" + error(1, "/", "unauthorized user") + "]");
    }
    const BridgeModel model = mState.snapshot();
    const std::string key = parts[0];
    const std::vector<std::string> rest(parts.begin() + 1, parts.end());
    const std::string address = "/" + [&] {
        std::string joined;
        for (size_t i = 0; i < rest.size(); ++i)
            joined += (i ? "/" : "") + rest[i];
        return joined;
    }();

    const bool publicConfig =
        (key == "config" && rest.empty()) || (rest.size() == 1 && rest[0] == "config" && !model.findApplication(key));
    if (request.method == "GET" && publicConfig)
        return json(V1Renderer(model).publicConfig());
    if (!model.findApplication(key))
        return json("[" + error(1, address, "unauthorized user") + "]");

    if (request.method == "GET")
        return get(model, key, rest);
    if (request.method == "PUT") {
        if (rest.size() == 3 && rest[0] == "groups" && rest[2] == "action")
            return putGroupAction(model, rest[1], request.body);
        if (rest.size() == 2 && rest[0] == "groups")
            return putGroup(model, key, rest[1], request.body);
        if (rest.size() == 3 && rest[0] == "lights" && rest[2] == "state")
            return putLightState(model, rest[1], request.body);
    }
    return json("[" + error(4, address, "method, " + request.method + ", not available for resource, " + address) +
                "]");
}

HttpReply V1Api::pair(const HttpRequestView& request) {
    rapidjson::Document body;
    if (!JsonText::parse(request.body, body))
        return json("[" + error(2, "/", "body contains invalid json") + "]");
    if (!body.IsObject() || !JsonText::member(body, "devicetype"))
        return json("[" + error(5, "/", "invalid/missing parameters in body") + "]");
    const auto* deviceType = JsonText::member(body, "devicetype");
    if (!deviceType->IsString() || deviceType->GetStringLength() == 0 || deviceType->GetStringLength() > 40) {
        return json(
            "[" +
            error(7, "/devicetype", "invalid value, " + JsonText::write(*deviceType) + ", for parameter, devicetype") +
            "]");
    }
    bool wantsClientKey = false;
    if (const auto* generate = JsonText::member(body, "generateclientkey")) {
        if (!versionAtLeast(mState.snapshot().bridge.apiVersion, kMinimumClientKeyApi))
            return json("[" + error(6, "/generateclientkey", "parameter, generateclientkey, not available") + "]");
        if (!generate->IsBool())
            return json("[" +
                        error(7, "/generateclientkey",
                              "invalid value, " + JsonText::write(*generate) + ", for parameter, generateclientkey") +
                        "]");
        wantsClientKey = generate->GetBool();
    }
    const auto app = mState.registerApplication(deviceType->GetString());
    if (!app)
        return json("[" + error(101, "", "link button not pressed") + "]");
    std::string grant = "{\"success\":{\"username\":" + JsonText::quote(app->username);
    if (wantsClientKey)
        grant += ",\"clientkey\":" + JsonText::quote(app->clientKey);
    return json("[" + grant + "}}]");
}

HttpReply V1Api::get(const BridgeModel& model, const std::string& key, const std::vector<std::string>& rest) {
    (void)key;
    const V1Renderer renderer(model, mState.linkButtonPressed());
    std::string address = "";
    for (const auto& part : rest)
        address += "/" + part;
    auto missing = [&] { return json("[" + error(3, address, "resource, " + address + ", not available") + "]"); };

    if (rest.empty())
        return json(renderer.datastore());
    const std::string& collection = rest[0];
    if (rest.size() == 1) {
        if (collection == "config")
            return json(renderer.fullConfig());
        if (collection == "lights")
            return json(renderer.lights());
        if (collection == "groups")
            return json(renderer.groups());
        if (collection == "scenes")
            return json(renderer.scenes());
        if (collection == "capabilities")
            return json(renderer.capabilities());
        if (collection == "schedules" || collection == "rules" || collection == "sensors" ||
            collection == "resourcelinks")
            return json("{}");
        return missing();
    }
    if (rest.size() == 2) {
        if (collection == "lights") {
            if (const auto* light = model.findLight(rest[1]))
                return json(renderer.light(*light));
        } else if (collection == "groups") {
            const std::string group = renderer.group(rest[1]);
            if (!group.empty())
                return json(group);
        } else if (collection == "scenes") {
            if (const auto* scene = model.findScene(rest[1]))
                return json(renderer.scene(*scene));
        }
    }
    return missing();
}

HttpReply V1Api::putGroupAction(const BridgeModel& model, const std::string& groupId, const std::string& body) {
    const std::string address = "/groups/" + groupId + "/action";
    std::vector<std::string> lights;
    if (groupId == "0") {
        for (const auto& l : model.lights)
            lights.push_back(l.id);
    } else if (const auto* zone = model.findZone(groupId)) {
        lights = zone->lights;
    } else {
        auto it = std::find_if(model.areas.begin(), model.areas.end(), [&](const Area& a) { return a.id == groupId; });
        if (it == model.areas.end())
            return json("[" + error(3, "/groups/" + groupId, "resource, /groups/" + groupId + ", not available") + "]");
        for (const auto& location : it->locations) {
            if (std::find(lights.begin(), lights.end(), location.light) == lights.end())
                lights.push_back(location.light);
        }
    }
    rapidjson::Document document;
    if (!JsonText::parse(body, document))
        return json("[" + error(2, address, "body contains invalid json") + "]");
    if (!document.IsObject() || document.MemberCount() == 0)
        return json("[" + error(5, address, "invalid/missing parameters in body") + "]");

    BridgeState::LightChange change;
    std::string sceneId;
    std::vector<std::string> items;
    readStateMembers(document, address, true, change, sceneId, items);

    std::vector<std::pair<std::string, BridgeState::LightChange>> changes;
    if (!sceneId.empty()) {
        const auto* scene = model.findScene(sceneId);
        if (!scene) {
            std::replace_if(
                items.begin(), items.end(),
                [&](const std::string& item) {
                    return item.find("\"" + address + "/scene\"") != std::string::npos &&
                           item.find("success") != std::string::npos;
                },
                error(7, address + "/scene", "invalid value, " + sceneId + ", for parameter, scene"));
        } else {
            for (const auto& sceneLight : scene->lights) {
                BridgeState::LightChange c;
                c.on = sceneLight.on;
                c.brightness = sceneLight.brightness;
                if (sceneLight.hasXy)
                    c.xy = sceneLight.xy;
                changes.emplace_back(sceneLight.light, c);
            }
        }
    }
    if (change.on || change.brightness || change.xy) {
        for (const auto& id : lights)
            changes.emplace_back(id, change);
    }
    if (!changes.empty())
        mState.changeLights(changes);
    return json(joinArray(items));
}

HttpReply V1Api::putLightState(const BridgeModel& model, const std::string& lightId, const std::string& body) {
    const std::string address = "/lights/" + lightId + "/state";
    if (!model.findLight(lightId))
        return json("[" + error(3, "/lights/" + lightId, "resource, /lights/" + lightId + ", not available") + "]");
    rapidjson::Document document;
    if (!JsonText::parse(body, document))
        return json("[" + error(2, address, "body contains invalid json") + "]");
    if (!document.IsObject() || document.MemberCount() == 0)
        return json("[" + error(5, address, "invalid/missing parameters in body") + "]");
    BridgeState::LightChange change;
    std::string unused;
    std::vector<std::string> items;
    readStateMembers(document, address, false, change, unused, items);
    if (change.on || change.brightness || change.xy)
        mState.changeLights({{lightId, change}});
    return json(joinArray(items));
}

HttpReply V1Api::putGroup(const BridgeModel& model, const std::string& key, const std::string& groupId,
                          const std::string& body) {
    const std::string address = "/groups/" + groupId;
    const bool isArea =
        std::any_of(model.areas.begin(), model.areas.end(), [&](const Area& a) { return a.id == groupId; });
    if (!isArea && !model.findZone(groupId))
        return json("[" + error(3, address, "resource, " + address + ", not available") + "]");
    rapidjson::Document document;
    if (!JsonText::parse(body, document))
        return json("[" + error(2, address, "body contains invalid json") + "]");
    if (!document.IsObject() || document.MemberCount() == 0)
        return json("[" + error(5, address, "invalid/missing parameters in body") + "]");
    std::vector<std::string> items;
    for (const auto& m : document.GetObject()) {
        const std::string name = m.name.GetString();
        if (name != "stream" || !isArea) {
            items.push_back(error(6, address + "/" + name, "parameter, " + name + ", not available"));
            continue;
        }
        const auto* active = JsonText::member(m.value, "active");
        if (!active || !active->IsBool()) {
            items.push_back(error(7, address + "/stream/active",
                                  "invalid value, " + JsonText::write(m.value) + ", for parameter, stream"));
            continue;
        }
        const auto result = active->GetBool() ? mState.startStream(groupId, key) : mState.stopStream(groupId);
        if (result == BridgeState::StreamResult::Busy) {
            items.push_back(error(307, address + "/stream/active", "Cannot claim stream ownership"));
        } else {
            items.push_back(success(address + "/stream/active", active->GetBool() ? "true" : "false"));
        }
    }
    return json(joinArray(items));
}

}  // namespace bridgesim
