#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// The version 2 ids the simulator gives its fixture's area, zone and lamps.
struct SimulatorIds {
    std::string area;
    std::string zone;
    std::vector<std::string> lights;
};

// The ids of the simulator's first area and zone and of its lamps, from its control state.
std::optional<SimulatorIds> IdsOf(const std::string& stateText);

// The program's configuration with the simulator's area linked to its zone: the program then shows
// the zone's scenes as cards and counts them.
void LinkAreaToZone(rapidjson::Document& config, const SimulatorIds& ids);

// The id of test scene `number` ("5ce0e000-0000-4000-8000-" and the number in 12 digits).
std::string SceneId(int number);

// One event-stream message that adds `count` scenes of the zone, numbered from `first`, as a bridge
// announces new ones: every lamp of the zone in each scene, the scene named "Batch <number>".
std::string AddScenesMessage(const SimulatorIds& ids, int first, int count);

// One event-stream message that deletes those scenes.
std::string DeleteScenesMessage(int first, int count);

// One event-stream message of `type` ("add", "update", "delete") that holds `resource(number)` for
// `count` numbers from `first`.
template <typename Resource>
std::string EventMessage(const char* type, int first, int count, const Resource& resource) {
    std::string data;
    for (int number = first; number < first + count; ++number) {
        data += (data.empty() ? "" : ",") + resource(number);
    }
    return std::string(R"([{"type":")") + type + R"(","data":[)" + data + "]}]";
}

}  // namespace corvane::test
