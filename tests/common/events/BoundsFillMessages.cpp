#include "BoundsFillMessages.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::test {

namespace {

enum Type { Device, Connectivity, Entertainment, Light, Zone, Area, Scene, Types };

// Room left when the entries of the lists inside lists are chosen: the lamps that other numbers
// name are written with more digits.
constexpr std::size_t kFitMargin = 1024;

std::string Number(std::size_t number) {
    return std::to_string(number);
}

// `count` entries joined, entry `index` as `entry` writes it.
template <class Entry>
std::string List(std::size_t count, const Entry& entry) {
    std::string text = "[";
    for (std::size_t index = 0; index < count; ++index) {
        text += (index ? "," : "") + entry(index);
    }
    return text + "]";
}

// Tiny members that bring a text of `around` bytes just under `size` bytes.
std::string TinyMembers(std::size_t around, std::size_t size) {
    std::string padding;
    for (std::size_t member = 0; around + padding.size() + 16 < size; ++member) {
        padding += ",\"m" + std::to_string(member) + "\":0";
    }
    return padding;
}

// What a resource's text is made of: the entries of its lists (0 for a list the filler leaves
// out), of a list inside their entries, the lamps there are to name and the padding.
struct Fill {
    BoundsFillMessages::Lists lists;
    std::size_t inner;
    std::size_t lamps;
    const std::string& padding;

    // The lamp that entry `index` of resource `n` names.
    std::string Lamp(std::size_t n, std::size_t index) const {
        return Number(lamps == 0 ? n : (n - 1 + index) % lamps + 1);
    }
};

std::string Point() {
    return R"({"color":{"xy":{"x":0.3,"y":0.3}}})";
}

std::string DeviceText(const std::string& id, const Fill& fill) {
    const std::size_t count = fill.lists.services;
    // The services the program looks for come last, after buttons.
    const std::string services = List(count, [&](std::size_t index) {
        switch (count - index) {
        case 3:
            return R"({"rid":"l)" + id + R"(","rtype":"light"})";
        case 2:
            return R"({"rid":"c)" + id + R"(","rtype":"zigbee_connectivity"})";
        case 1:
            return R"({"rid":"e)" + id + R"(","rtype":"entertainment"})";
        default:
            return R"({"rid":"b)" + id + "." + Number(index) + R"(","rtype":"button"})";
        }
    });
    return R"({"id":"d)" + id + R"(","type":"device","metadata":{"name":"Lamp")" + fill.padding +
           R"(},"product_data":{"model_id":"CVLB03"},"services":)" + services + "}";
}

std::string LightText(const std::string& id, const Fill& fill) {
    std::string text = R"({"id":"l)" + id + R"(","id_v1":"/lights/)" + id +
                       R"(","type":"light","metadata":{"name":"Lamp")" + fill.padding +
                       R"(},"on":{"on":true},"dimming":{"brightness":40})";
    if (fill.lists.gradientPoints > 0) {
        text += R"(,"gradient":{"points_capable":5,"points":)" +
                List(fill.lists.gradientPoints, [](std::size_t) { return Point(); }) +
                R"(},"dynamics":{"status":"none","status_values":)" +
                List(fill.lists.other, [](std::size_t) { return std::string(R"("none")"); }) + "}";
    }
    return text + "}";
}

std::string ZoneText(std::size_t n, const Fill& fill) {
    const std::string id = Number(n);
    std::string text = R"({"id":"z)" + id + R"(","id_v1":"/groups/)" + id +
                       R"(","type":"zone","metadata":{"name":"Zone")" + fill.padding + R"(},"children":)" +
                       List(fill.lists.zoneLights, [&](std::size_t index) {
                           return R"({"rid":"l)" + fill.Lamp(n, index) + R"(","rtype":"light"})";
                       });
    if (fill.lists.services > 0) {
        text += R"(,"services":)" + List(fill.lists.services, [&id](std::size_t index) {
                    return R"({"rid":"g)" + id + "." + Number(index) + R"(","rtype":"grouped_light"})";
                });
    }
    return text + "}";
}

std::string AreaText(std::size_t n, const Fill& fill) {
    const std::string position = R"("position":{"x":0.5,"y":0.5,"z":0})";
    const auto service = [&](std::size_t index) { return R"({"service":{"rid":"e)" + fill.Lamp(n, index) + R"("}})"; };
    const std::size_t entries = fill.lists.areaEntries;
    return R"({"id":"a)" + Number(n) + R"(","type":"entertainment_configuration","metadata":{"name":"Area")" +
           fill.padding + R"(},"status":"inactive","locations":{"service_locations":)" +
           List(entries,
                [&](std::size_t index) {
                    return R"({"service":{"rid":"e)" + fill.Lamp(n, index) + R"("},)" + position + "}";
                }) +
           R"(},"channels":)" + List(entries, [&](std::size_t channel) {
               return R"({"channel_id":)" + Number(channel) + "," + position + R"(,"members":)" +
                      List(fill.inner, [&](std::size_t member) { return service(channel + member); }) + "}";
           }) +
           "}";
}

std::string SceneText(std::size_t n, const Fill& fill, const std::string& sceneZone) {
    const std::string id = Number(n);
    return R"({"id":"s)" + id + R"(","id_v1":"/scenes/)" + id +
           R"(","type":"scene","metadata":{"name":"Scene","image":{"rid":"i1"})" + fill.padding +
           R"(},"group":{"rid":")" + sceneZone + R"(","rtype":"zone"},"actions":)" +
           List(fill.lists.sceneActions, [&](std::size_t index) {
               std::string action = R"({"target":{"rid":"l)" + fill.Lamp(n, index) +
                                    R"(","rtype":"light"},"action":{"on":{"on":true},"dimming":{"brightness":50})";
               if (fill.inner > 0) {
                   action += R"(,"gradient":{"points":)" + List(fill.inner, [](std::size_t) { return Point(); }) + "}";
               }
               return action + "}}";
           }) +
           "}";
}

}  // namespace

BoundsFillMessages::BoundsFillMessages(const Counts& counts, const Lists& lists, std::string sceneZone,
                                       std::size_t resourceBytes, Filler filler, std::size_t messageBytes)
    : counts(counts),
      lists(lists),
      sceneZone(std::move(sceneZone)),
      resourceBytes(resourceBytes),
      filler(filler),
      messageBytes(messageBytes) {}

std::size_t BoundsFillMessages::Filled() const {
    const std::array<std::size_t, Types> filled = {counts.devices, counts.connectivities, counts.entertainments,
                                                   counts.lights,  counts.zones,          counts.areas,
                                                   counts.scenes};
    return filled[type];
}

std::string BoundsFillMessages::Text(std::size_t n, const std::string& padding) const {
    // Services are listed in full either way; with tiny members every other list names one lamp.
    const Lists used = filler == Filler::ReadLists ? lists : Lists{lists.services, 0, 1, 1, 1, 0};
    const Fill fill{used, innerEntries, counts.lights, padding};
    const std::string id = Number(n);
    switch (type) {
    case Device:
        return DeviceText(id, fill);
    case Connectivity:
        return R"({"id":"c)" + id + R"(","type":"zigbee_connectivity","metadata":{"name":"C")" + padding +
               R"(},"status":"connected"})";
    case Entertainment:
        return R"({"id":"e)" + id + R"(","type":"entertainment","metadata":{"name":"E")" + padding +
               R"(},"renderer":true})";
    case Light:
        return LightText(id, fill);
    case Zone:
        return ZoneText(n, fill);
    case Area:
        return AreaText(n, fill);
    default:
        return SceneText(n, fill, sceneZone);
    }
}

void BoundsFillMessages::Fit() {
    fitted = type;
    paddings.clear();
    if (filler == Filler::TinyMembers) {
        // A channel names its lamp; a scene's action has no gradient.
        innerEntries = type == Area ? 1 : 0;
        return;
    }
    const std::size_t most = type == Area ? lists.areaEntries : type == Scene ? lists.gradientPoints : 0;
    // Made for the longest text of the type, the one of the largest number.
    innerEntries = 0;
    while (innerEntries < most) {
        ++innerEntries;
        if (Text(Filled(), "").size() + kFitMargin >= resourceBytes) {
            --innerEntries;
            break;
        }
    }
}

std::string BoundsFillMessages::Next() {
    std::string resources;
    while (type < Types) {
        if (number > Filled()) {
            ++type;
            number = 1;
            if (!resources.empty()) {
                break;
            }
            continue;
        }
        if (fitted != type) {
            Fit();
        }
        const std::size_t bare = Text(number, "").size();
        auto padding = paddings.find(bare);
        if (padding == paddings.end()) {
            padding = paddings.emplace(bare, TinyMembers(bare, resourceBytes)).first;
        }
        const std::string resource = Text(number, padding->second);
        if (!resources.empty() && resources.size() + resource.size() > messageBytes) {
            break;
        }
        resources += (resources.empty() ? "" : ",") + resource;
        ++number;
    }
    return resources.empty() ? std::string() : R"([{"type":"add","data":[)" + resources + "]}]";
}

}  // namespace corvane::test
