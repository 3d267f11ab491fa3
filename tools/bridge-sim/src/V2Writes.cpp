#include "V2Writes.h"

#include <algorithm>
#include <cmath>

#include "JsonText.h"
#include "ResourceIds.h"
#include "V2Api.h"
#include "V2Renderer.h"

namespace bridgesim {

namespace {

HttpReply changed(const std::string& rid, const std::string& rtype) {
    HttpReply reply;
    reply.body =
        "{\"data\":[{\"rid\":" + JsonText::quote(rid) + ",\"rtype\":" + JsonText::quote(rtype) + "}],\"errors\":[]}";
    return reply;
}

// The version 1 light id behind a version 2 light id.
std::optional<std::string> lightOf(const BridgeModel& model, const std::string& uuid) {
    const ResourceIds ids(model.bridge.id);
    for (const auto& light : model.lights) {
        if (ids.uuid("light", light.id) == uuid)
            return light.id;
    }
    return std::nullopt;
}

template <typename List>
auto findByUuid(List& list, const BridgeModel& model, const char* kind, const std::string& uuid) {
    const ResourceIds ids(model.bridge.id);
    return std::find_if(list.begin(), list.end(), [&](const auto& item) { return ids.uuid(kind, item.id) == uuid; });
}

// A version 1 id that no group (area or zone) or scene uses yet.
std::string freeGroupId(const BridgeModel& model) {
    int next = 1;
    auto bump = [&](const std::string& id) {
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos && id.size() < 9)
            next = std::max(next, std::stoi(id) + 1);
    };
    for (const auto& area : model.areas)
        bump(area.id);
    for (const auto& zone : model.zones)
        bump(zone.id);
    return std::to_string(next);
}

// Light ids of a "children" array; nullopt when an entry is not a known light.
std::optional<std::vector<std::string>> children(const BridgeModel& model, const rapidjson::Value& list) {
    if (!list.IsArray())
        return std::nullopt;
    std::vector<std::string> lights;
    for (const auto& child : list.GetArray()) {
        if (JsonText::string(child, "rtype") != "light")
            return std::nullopt;
        const auto light = lightOf(model, JsonText::string(child, "rid"));
        if (!light)
            return std::nullopt;
        lights.push_back(*light);
    }
    return lights;
}

// The light states of a scene's "actions"; nullopt when they are malformed.
std::optional<std::vector<SceneLight>> actions(const BridgeModel& model, const rapidjson::Value& list) {
    if (!list.IsArray())
        return std::nullopt;
    std::vector<SceneLight> lights;
    for (const auto& entry : list.GetArray()) {
        const auto* target = JsonText::member(entry, "target");
        const auto* action = JsonText::member(entry, "action");
        if (!target || !action)
            return std::nullopt;
        const auto light = lightOf(model, JsonText::string(*target, "rid"));
        if (!light)
            return std::nullopt;
        SceneLight state;
        state.light = *light;
        if (const auto* on = JsonText::member(*action, "on"))
            state.on = JsonText::boolean(*on, "on", true);
        if (const auto* dimming = JsonText::member(*action, "dimming"))
            state.brightness = JsonText::number(*dimming, "brightness", 100.0);
        if (const auto* color = JsonText::member(*action, "color")) {
            if (const auto* xy = JsonText::member(*color, "xy")) {
                state.hasXy = true;
                state.xy = {JsonText::number(*xy, "x", 0.0), JsonText::number(*xy, "y", 0.0)};
            }
        }
        lights.push_back(state);
    }
    return lights;
}

std::vector<std::string> events(const char* type, std::vector<std::string> resources) {
    if (resources.empty())
        return {};
    return {EventHub::makeEvent(type, resources)};
}

}  // namespace

V2Writes::V2Writes(BridgeState& state) : mState(state) {}

std::optional<HttpReply> V2Writes::handle(const std::string& method, const std::string& type, const std::string& id,
                                          const std::string& body) {
    if (type == "grouped_light" && method == "PUT" && !id.empty())
        return putGroupedLight(id, body);
    if (type == "zone") {
        if (method == "POST" && id.empty())
            return postZone(body);
        if (method == "PUT" && !id.empty())
            return putZone(id, body);
        if (method == "DELETE" && !id.empty())
            return deleteZone(id);
    }
    if (type == "scene") {
        if (method == "POST" && id.empty())
            return postScene(body);
        if (method == "PUT" && !id.empty())
            return putScene(id, body);
        if (method == "DELETE" && !id.empty())
            return deleteScene(id);
    }
    return std::nullopt;
}

HttpReply V2Writes::putGroupedLight(const std::string& id, const std::string& body) {
    const BridgeModel model = mState.snapshot();
    const auto zone = findByUuid(model.zones, model, "grouped_light", id);
    if (zone == model.zones.end())
        return V2Api::errorReply(404, "Not Found");
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return V2Api::errorReply(400, "body is not a valid JSON object");
    BridgeState::LightChange change;
    if (const auto* on = JsonText::member(d, "on")) {
        const auto* value = JsonText::member(*on, "on");
        if (!value || !value->IsBool())
            return V2Api::errorReply(400, "invalid value for property on");
        change.on = value->GetBool();
    }
    if (const auto* dimming = JsonText::member(d, "dimming")) {
        const auto* value = JsonText::member(*dimming, "brightness");
        if (!value || !value->IsNumber() || value->GetDouble() < 0 || value->GetDouble() > 100)
            return V2Api::errorReply(400, "invalid value for property dimming");
        change.brightness = value->GetDouble();
    }
    std::vector<std::pair<std::string, BridgeState::LightChange>> changes;
    for (const auto& light : zone->lights)
        changes.emplace_back(light, change);
    if ((change.on || change.brightness) && !changes.empty())
        mState.changeLights(changes);
    return changed(id, "grouped_light");
}

HttpReply V2Writes::postZone(const std::string& body) {
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return V2Api::errorReply(400, "body is not a valid JSON object");
    const auto* metadata = JsonText::member(d, "metadata");
    const auto* list = JsonText::member(d, "children");
    if (!metadata || JsonText::string(*metadata, "name").empty() || !list)
        return V2Api::errorReply(400, "zone needs metadata.name and children");
    std::string rid;
    bool ok = true;
    mState.edit([&](BridgeModel& model) -> std::vector<std::string> {
        const auto lights = children(model, *list);
        if (!lights) {
            ok = false;
            return {};
        }
        Zone zone;
        zone.id = freeGroupId(model);
        zone.name = JsonText::string(*metadata, "name");
        zone.archetype = JsonText::string(*metadata, "archetype", "other");
        zone.lights = *lights;
        model.zones.push_back(zone);
        rid = ResourceIds(model.bridge.id).uuid("zone", zone.id);
        const V2Renderer renderer(model);
        return events("add", {renderer.zone(zone), renderer.groupedLight(zone)});
    });
    if (!ok)
        return V2Api::errorReply(400, "invalid children");
    return changed(rid, "zone");
}

HttpReply V2Writes::putZone(const std::string& id, const std::string& body) {
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return V2Api::errorReply(400, "body is not a valid JSON object");
    int status = 200;
    mState.edit([&](BridgeModel& model) -> std::vector<std::string> {
        auto zone = findByUuid(model.zones, model, "zone", id);
        if (zone == model.zones.end()) {
            status = 404;
            return {};
        }
        const auto* list = JsonText::member(d, "children");
        if (list) {
            const auto lights = children(model, *list);
            if (!lights) {
                status = 400;
                return {};
            }
            zone->lights = *lights;
        }
        const auto* metadata = JsonText::member(d, "metadata");
        if (metadata) {
            zone->name = JsonText::string(*metadata, "name", zone->name);
            zone->archetype = JsonText::string(*metadata, "archetype", zone->archetype);
        }
        if (!list && !metadata)
            return {};
        return events("update", {V2Renderer(model).zoneUpdate(*zone, list != nullptr, metadata != nullptr)});
    });
    if (status == 404)
        return V2Api::errorReply(404, "Not Found");
    if (status == 400)
        return V2Api::errorReply(400, "invalid children");
    return changed(id, "zone");
}

HttpReply V2Writes::deleteZone(const std::string& id) {
    bool found = false;
    mState.edit([&](BridgeModel& model) -> std::vector<std::string> {
        auto zone = findByUuid(model.zones, model, "zone", id);
        if (zone == model.zones.end())
            return {};
        found = true;
        const std::string v1 = zone->id;
        // The zone's scenes go with it, and are announced gone first.
        const V2Renderer renderer(model);
        std::vector<std::string> gone;
        for (const auto& scene : model.scenes) {
            if (scene.zone == v1)
                gone.push_back(renderer.removed("scene", scene.id));
        }
        gone.push_back(renderer.removed("grouped_light", v1));
        gone.push_back(renderer.removed("zone", v1));
        model.zones.erase(zone);
        model.scenes.erase(std::remove_if(model.scenes.begin(), model.scenes.end(),
                                          [&](const Scene& scene) { return scene.zone == v1; }),
                           model.scenes.end());
        return events("delete", gone);
    });
    if (!found)
        return V2Api::errorReply(404, "Not Found");
    return changed(id, "zone");
}

HttpReply V2Writes::postScene(const std::string& body) {
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return V2Api::errorReply(400, "body is not a valid JSON object");
    const auto* metadata = JsonText::member(d, "metadata");
    const auto* group = JsonText::member(d, "group");
    const auto* list = JsonText::member(d, "actions");
    if (!metadata || !group || !list)
        return V2Api::errorReply(400, "scene needs actions, metadata and group");
    std::string rid;
    std::string error;
    mState.edit([&](BridgeModel& model) -> std::vector<std::string> {
        const auto zone = findByUuid(model.zones, model, "zone", JsonText::string(*group, "rid"));
        const auto lights = actions(model, *list);
        if (zone == model.zones.end() || !lights) {
            error = "invalid group or actions";
            return {};
        }
        Scene scene;
        scene.id = "Sc" + ResourceIds::randomHex(6, false);
        scene.name = JsonText::string(*metadata, "name");
        scene.zone = zone->id;
        scene.lights = *lights;
        model.scenes.push_back(scene);
        rid = ResourceIds(model.bridge.id).uuid("scene", scene.id);
        return events("add", {V2Renderer(model).scene(scene)});
    });
    if (!error.empty())
        return V2Api::errorReply(400, error);
    return changed(rid, "scene");
}

HttpReply V2Writes::putScene(const std::string& id, const std::string& body) {
    rapidjson::Document d;
    if (!JsonText::parse(body, d) || !d.IsObject())
        return V2Api::errorReply(400, "body is not a valid JSON object");
    int status = 200;
    std::vector<SceneLight> recalled;
    mState.edit([&](BridgeModel& model) -> std::vector<std::string> {
        auto scene = findByUuid(model.scenes, model, "scene", id);
        if (scene == model.scenes.end()) {
            status = 404;
            return {};
        }
        const auto* list = JsonText::member(d, "actions");
        if (list) {
            const auto lights = actions(model, *list);
            if (!lights) {
                status = 400;
                return {};
            }
            scene->lights = *lights;
        }
        const auto* metadata = JsonText::member(d, "metadata");
        if (metadata)
            scene->name = JsonText::string(*metadata, "name", scene->name);
        if (const auto* recall = JsonText::member(d, "recall")) {
            const std::string action = JsonText::string(*recall, "action");
            if (action != "active" && action != "dynamic_palette") {
                status = 400;
                return {};
            }
            recalled = scene->lights;
        }
        // A recall changes the lights, which announce themselves.
        if (!list && !metadata)
            return {};
        return events("update", {V2Renderer(model).sceneUpdate(*scene, list != nullptr, metadata != nullptr)});
    });
    if (status == 404)
        return V2Api::errorReply(404, "Not Found");
    if (status == 400)
        return V2Api::errorReply(400, "invalid scene change");
    std::vector<std::pair<std::string, BridgeState::LightChange>> changes;
    for (const auto& light : recalled) {
        BridgeState::LightChange change;
        change.on = light.on;
        change.brightness = light.brightness;
        if (light.hasXy)
            change.xy = light.xy;
        changes.emplace_back(light.light, change);
    }
    if (!changes.empty())
        mState.changeLights(changes);
    return changed(id, "scene");
}

HttpReply V2Writes::deleteScene(const std::string& id) {
    bool found = false;
    mState.edit([&](BridgeModel& model) -> std::vector<std::string> {
        auto scene = findByUuid(model.scenes, model, "scene", id);
        if (scene == model.scenes.end())
            return {};
        found = true;
        const std::string gone = V2Renderer(model).removed("scene", scene->id);
        model.scenes.erase(scene);
        return events("delete", {gone});
    });
    if (!found)
        return V2Api::errorReply(404, "Not Found");
    return changed(id, "scene");
}

}  // namespace bridgesim
