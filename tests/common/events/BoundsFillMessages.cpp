#include "BoundsFillMessages.h"

#include <array>
#include <utility>

namespace corvane::test {

namespace {

enum Type { Device, Connectivity, Entertainment, Light, Zone, Area, Scene, Types };

// The first few zones, areas and scenes name lamps. Finding a lamp's device walks every device,
// so with each of them naming one a fill would take long without showing more.
constexpr std::size_t Linked = 8;

std::string Number(std::size_t number) {
    return std::to_string(number);
}

// The list's text for the first few numbers, an empty list for the others.
std::string LinkedList(std::size_t number, const std::string& list) {
    return number <= Linked ? list : "[]";
}

// Tiny members that bring a text of `around` bytes just under `size` bytes.
std::string TinyMembers(std::size_t around, std::size_t size) {
    std::string padding;
    for (std::size_t member = 0; around + padding.size() + 16 < size; ++member) {
        padding += ",\"m" + std::to_string(member) + "\":0";
    }
    return padding;
}

// The text of resource `n` of the type around `padding`, which goes inside its "metadata".
std::string Text(std::size_t type, std::size_t n, const std::string& padding, const std::string& sceneZone) {
    const std::string id = Number(n);
    switch (type) {
    case Device:
        return R"({"id":"d)" + id + R"(","type":"device","metadata":{"name":"Lamp")" + padding +
               R"(},"product_data":{"model_id":"LCT015"},"services":[{"rid":"l)" + id +
               R"(","rtype":"light"},{"rid":"c)" + id + R"(","rtype":"zigbee_connectivity"},{"rid":"e)" + id +
               R"(","rtype":"entertainment"}]})";
    case Connectivity:
        return R"({"id":"c)" + id + R"(","type":"zigbee_connectivity","metadata":{"name":"C")" + padding +
               R"(},"status":"connected"})";
    case Entertainment:
        return R"({"id":"e)" + id + R"(","type":"entertainment","metadata":{"name":"E")" + padding +
               R"(},"renderer":true})";
    case Light:
        return R"({"id":"l)" + id + R"(","id_v1":"/lights/)" + id + R"(","type":"light","metadata":{"name":"Lamp")" +
               padding + R"(},"on":{"on":true},"dimming":{"brightness":40}})";
    case Zone:
        return R"({"id":"z)" + id + R"(","id_v1":"/groups/)" + id + R"(","type":"zone","metadata":{"name":"Zone")" +
               padding + R"(},"children":)" + LinkedList(n, R"([{"rid":"l)" + id + R"(","rtype":"light"}])") + "}";
    case Area:
        return R"({"id":"a)" + id + R"(","type":"entertainment_configuration","metadata":{"name":"Area")" + padding +
               R"(},"status":"inactive","locations":{"service_locations":)" +
               LinkedList(n, R"([{"service":{"rid":"e)" + id + R"("},"position":{"x":0.5,"y":0.5,"z":0}}])") +
               R"(},"channels":)" +
               LinkedList(n, R"([{"channel_id":0,"position":{"x":0.5,"y":0.5,"z":0},"members":[{"service":{"rid":"e)" +
                                 id + R"("}}]}])") +
               "}";
    default:
        return R"({"id":"s)" + id + R"(","id_v1":"/scenes/)" + id +
               R"(","type":"scene","metadata":{"name":"Scene","image":{"rid":"i1"})" + padding +
               R"(},"group":{"rid":")" + sceneZone + R"(","rtype":"zone"},"actions":)" +
               LinkedList(n, R"([{"target":{"rid":"l)" + id +
                                 R"(","rtype":"light"},"action":{"on":{"on":true},"dimming":{"brightness":50}}}])") +
               "}";
    }
}

}  // namespace

BoundsFillMessages::BoundsFillMessages(const Counts& counts, std::string sceneZone, std::size_t resourceBytes,
                                       std::size_t messageBytes)
    : counts(counts), sceneZone(std::move(sceneZone)), resourceBytes(resourceBytes), messageBytes(messageBytes) {}

std::string BoundsFillMessages::Next() {
    const std::array<std::size_t, Types> filled = {counts.devices, counts.connectivities, counts.entertainments,
                                                   counts.lights,  counts.zones,          counts.areas,
                                                   counts.scenes};
    std::string resources;
    while (type < Types) {
        if (number > filled[type]) {
            ++type;
            number = 1;
            padding.clear();
            if (!resources.empty()) {
                break;
            }
            continue;
        }
        if (padding.empty()) {
            // Made for the longest text of the type, the one of the largest number.
            padding = TinyMembers(Text(type, filled[type], "", sceneZone).size(), resourceBytes);
        }
        const std::string resource = Text(type, number, padding, sceneZone);
        if (!resources.empty() && resources.size() + resource.size() > messageBytes) {
            break;
        }
        resources += (resources.empty() ? "" : ",") + resource;
        ++number;
    }
    return resources.empty() ? std::string() : R"([{"type":"add","data":[)" + resources + "]}]";
}

}  // namespace corvane::test
