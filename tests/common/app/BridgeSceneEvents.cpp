#include "common/app/BridgeSceneEvents.h"

#include <cstdio>

namespace corvane::test {

std::optional<SimulatorIds> IdsOf(const std::string& stateText) {
    rapidjson::Document state;
    state.Parse(stateText.c_str());
    if (state.HasParseError() || !state.IsObject() || !state.HasMember("areas") || !state.HasMember("zones") ||
        !state.HasMember("lights") || state["areas"].Empty() || state["zones"].Empty()) {
        return std::nullopt;
    }
    SimulatorIds ids{state["areas"][0]["v2id"].GetString(), state["zones"][0]["v2id"].GetString(), {}};
    for (const auto& light : state["lights"].GetArray()) {
        ids.lights.push_back(light["v2id"].GetString());
    }
    return ids;
}

void LinkAreaToZone(rapidjson::Document& config, const SimulatorIds& ids) {
    auto& allocator = config.GetAllocator();
    rapidjson::Value group(rapidjson::kObjectType);
    group.AddMember("Id", rapidjson::Value(ids.area.c_str(), allocator), allocator);
    group.AddMember("Brightness", 1.0, allocator);
    group.AddMember("LinkedZoneId", rapidjson::Value(ids.zone.c_str(), allocator), allocator);
    group.AddMember("BridgeId", "", allocator);
    config["Core"]["EntertainmentGroup"].PushBack(group, allocator);
}

std::string SceneId(int number) {
    char id[40];
    std::snprintf(id, sizeof(id), "5ce0e000-0000-4000-8000-%012d", number);
    return id;
}

namespace {

std::string SceneResource(const SimulatorIds& ids, int number) {
    std::string actions;
    for (const std::string& light : ids.lights) {
        actions += std::string(actions.empty() ? "" : ",") + R"({"target":{"rid":")" + light +
                   R"(","rtype":"light"},"action":{"on":{"on":true},"dimming":{"brightness":60},)" +
                   R"("color":{"xy":{"x":0.4,"y":0.4}}}})";
    }
    return R"({"id":")" + SceneId(number) + R"(","id_v1":"/scenes/batch)" + std::to_string(number) +
           R"(","type":"scene","metadata":{"name":"Batch )" + std::to_string(number) + R"("},"group":{"rid":")" +
           ids.zone + R"(","rtype":"zone"},"actions":[)" + actions + "]}";
}

// A deleted resource as the bridge announces it: its ids and type only.
std::string DeletedScene(int number) {
    return R"({"id":")" + SceneId(number) + R"(","id_v1":"/scenes/batch)" + std::to_string(number) +
           R"(","type":"scene"})";
}

}  // namespace

std::string AddScenesMessage(const SimulatorIds& ids, int first, int count) {
    return EventMessage("add", first, count, [&](int number) { return SceneResource(ids, number); });
}

std::string DeleteScenesMessage(int first, int count) {
    return EventMessage("delete", first, count, [](int number) { return DeletedScene(number); });
}

}  // namespace corvane::test
