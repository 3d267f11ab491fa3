#include "V2Renderer.h"

#include <algorithm>
#include <functional>

namespace bridgesim {

namespace {

using Members = std::function<void(JsonWriter&)>;

// One JSON object with the given members, as text.
std::string object(const Members& members) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    members(w);
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void text(JsonWriter& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void flag(JsonWriter& w, const char* name, bool value) {
    w.Key(name);
    w.Bool(value);
}

void integer(JsonWriter& w, const char* name, int value) {
    w.Key(name);
    w.Int(value);
}

void number(JsonWriter& w, const char* name, double value) {
    w.Key(name);
    w.Double(value);
}

// "name": {members}
void nested(JsonWriter& w, const char* name, const Members& members) {
    w.Key(name);
    w.StartObject();
    members(w);
    w.EndObject();
}

// "name": [items]
void list(JsonWriter& w, const char* name, const Members& items) {
    w.Key(name);
    w.StartArray();
    items(w);
    w.EndArray();
}

void reference(JsonWriter& w, const std::string& rid, const char* rtype) {
    w.StartObject();
    text(w, "rid", rid);
    text(w, "rtype", rtype);
    w.EndObject();
}

// "name": {"rid": ..., "rtype": ...}
void referenceMember(JsonWriter& w, const char* name, const std::string& rid, const char* rtype) {
    w.Key(name);
    reference(w, rid, rtype);
}

// "id" and, for resources with a version 1 counterpart, "id_v1".
void identity(JsonWriter& w, const std::string& id, const std::string& idV1) {
    text(w, "id", id);
    if (!idV1.empty())
        text(w, "id_v1", idV1);
}

void metadata(JsonWriter& w, const std::string& name) {
    nested(w, "metadata", [&](JsonWriter& m) { text(m, "name", name); });
}

void metadata(JsonWriter& w, const std::string& name, const std::string& archetype) {
    nested(w, "metadata", [&](JsonWriter& m) {
        text(m, "name", name);
        text(m, "archetype", archetype);
    });
}

void xyObject(JsonWriter& w, const XY& xy) {
    w.StartObject();
    number(w, "x", xy.x);
    number(w, "y", xy.y);
    w.EndObject();
}

// "color": {"xy": {...}}
void colorXy(JsonWriter& w, const XY& xy) {
    nested(w, "color", [&](JsonWriter& c) {
        c.Key("xy");
        xyObject(c, xy);
    });
}

// "on": {"on": ...}, "dimming": {"brightness": ...}
void onAndDimming(JsonWriter& w, bool on, double brightness) {
    nested(w, "on", [&](JsonWriter& o) { flag(o, "on", on); });
    nested(w, "dimming", [&](JsonWriter& d) { number(d, "brightness", brightness); });
}

void position(JsonWriter& w, const std::array<double, 3>& p) {
    w.StartObject();
    number(w, "x", p[0]);
    number(w, "y", p[1]);
    number(w, "z", p[2]);
    w.EndObject();
}

bool isGradientModel(const Light& light) {
    return light.pointsCapable > 0 || !light.gradient.empty();
}

const char* connectivityStatus(const Light& light) {
    return light.reachable ? "connected" : "connectivity_issue";
}

// What a device resource shows; the bridge and every light are devices.
struct DeviceFacts {
    std::string id;
    std::string idV1;
    std::string modelId;
    std::string productName;
    std::string archetype;
    std::string softwareVersion;
    std::string name;
    std::vector<std::pair<std::string, const char*>> services;  // rid, rtype
};

std::string deviceResource(const DeviceFacts& device) {
    return object([&](JsonWriter& w) {
        identity(w, device.id, device.idV1);
        nested(w, "product_data", [&](JsonWriter& p) {
            text(p, "model_id", device.modelId);
            text(p, "manufacturer_name", "Dravlen Qir");
            text(p, "product_name", device.productName);
            text(p, "product_archetype", device.archetype);
            flag(p, "certified", true);
            text(p, "software_version", device.softwareVersion);
        });
        metadata(w, device.name, device.archetype);
        list(w, "services", [&](JsonWriter& s) {
            for (const auto& [rid, rtype] : device.services)
                reference(s, rid, rtype);
        });
        text(w, "type", "device");
    });
}

// A zigbee_connectivity resource; `mac` is left out when null.
std::string connectivityResource(const std::string& id, const std::string& idV1, const std::string& ownerId,
                                 const char* status, const std::string* mac) {
    return object([&](JsonWriter& w) {
        identity(w, id, idV1);
        referenceMember(w, "owner", ownerId, "device");
        text(w, "status", status);
        if (mac)
            text(w, "mac_address", *mac);
        text(w, "type", "zigbee_connectivity");
    });
}

// An entertainment service; `capacity` writes what it can render or stream.
std::string entertainmentResource(const std::string& id, const std::string& idV1, const std::string& ownerId,
                                  bool renders, const Members& capacity) {
    return object([&](JsonWriter& w) {
        identity(w, id, idV1);
        referenceMember(w, "owner", ownerId, "device");
        flag(w, "renderer", renders);
        flag(w, "proxy", true);
        flag(w, "equalizer", renders);
        capacity(w);
        text(w, "type", "entertainment");
    });
}

}  // namespace

V2Renderer::V2Renderer(const BridgeModel& model) : model_(model), ids_(model.bridge.id) {}

const std::vector<std::string>& V2Renderer::resourceTypes() {
    static const std::vector<std::string> types = {
        "device",        "zigbee_connectivity",         "entertainment", "bridge", "light", "zone",
        "grouped_light", "entertainment_configuration", "scene"};
    return types;
}

bool V2Renderer::resources(const std::string& type, std::vector<std::string>& out) const {
    out.clear();
    if (type == "device") {
        out.push_back(bridgeDevice());
        for (const auto& l : model_.lights)
            out.push_back(device(l));
    } else if (type == "zigbee_connectivity") {
        out.push_back(bridgeZigbee());
        for (const auto& l : model_.lights)
            out.push_back(zigbee(l));
    } else if (type == "entertainment") {
        out.push_back(bridgeEntertainment());
        for (const auto& l : model_.lights)
            out.push_back(entertainment(l));
    } else if (type == "bridge") {
        out.push_back(bridge());
    } else if (type == "light") {
        for (const auto& l : model_.lights)
            out.push_back(light(l));
    } else if (type == "zone") {
        for (const auto& z : model_.zones)
            out.push_back(zone(z));
    } else if (type == "grouped_light") {
        for (const auto& z : model_.zones)
            out.push_back(groupedLight(z));
    } else if (type == "entertainment_configuration") {
        for (const auto& a : model_.areas)
            out.push_back(area(a));
    } else if (type == "scene") {
        for (const auto& s : model_.scenes)
            out.push_back(scene(s));
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> V2Renderer::allResources() const {
    std::vector<std::string> all;
    for (const auto& type : resourceTypes()) {
        std::vector<std::string> list;
        resources(type, list);
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

std::string V2Renderer::streamerId(const Area& area) const {
    const auto* app = model_.findApplication(area.owner);
    return app ? app->applicationId : std::string();
}

std::string V2Renderer::lightEntertainmentId(const std::string& lightId) const {
    return ids_.uuid("entertainment", lightId);
}

std::string V2Renderer::lightDeviceId(const std::string& lightId) const {
    return ids_.uuid("device", "light/" + lightId);
}

std::string V2Renderer::device(const Light& l) const {
    return deviceResource({lightDeviceId(l.id),
                           "/lights/" + l.id,
                           l.modelId,
                           l.productName,
                           l.archetype,
                           "1.108.5",
                           l.name,
                           {{ids_.uuid("light", l.id), "light"},
                            {ids_.uuid("zigbee_connectivity", l.id), "zigbee_connectivity"},
                            {lightEntertainmentId(l.id), "entertainment"}}});
}

std::string V2Renderer::bridgeDevice() const {
    return deviceResource({ids_.uuid("device", "bridge"),
                           "",
                           model_.bridge.modelId,
                           "Qir Bridge",
                           "bridge",
                           model_.bridge.swVersion,
                           model_.bridge.name,
                           {{ids_.uuid("bridge", "bridge"), "bridge"},
                            {ids_.uuid("zigbee_connectivity", "bridge"), "zigbee_connectivity"},
                            {ids_.uuid("entertainment", "bridge"), "entertainment"}}});
}

std::string V2Renderer::zigbee(const Light& l) const {
    const std::string hex = ids_.uuid("mac", l.id);
    const std::string mac =
        "02:12:34:01:" + hex.substr(0, 2) + ":" + hex.substr(2, 2) + ":" + hex.substr(4, 2) + ":" + hex.substr(6, 2);
    return connectivityResource(ids_.uuid("zigbee_connectivity", l.id), "/lights/" + l.id, lightDeviceId(l.id),
                                connectivityStatus(l), &mac);
}

std::string V2Renderer::zigbeeUpdate(const Light& l) const {
    return connectivityResource(ids_.uuid("zigbee_connectivity", l.id), "/lights/" + l.id, lightDeviceId(l.id),
                                connectivityStatus(l), nullptr);
}

std::string V2Renderer::bridgeZigbee() const {
    return connectivityResource(ids_.uuid("zigbee_connectivity", "bridge"), "", ids_.uuid("device", "bridge"),
                                "connected", &model_.bridge.mac);
}

std::string V2Renderer::entertainment(const Light& l) const {
    const int segments = isGradientModel(l) ? 7 : 1;
    return entertainmentResource(lightEntertainmentId(l.id), "/lights/" + l.id, lightDeviceId(l.id), true,
                                 [&](JsonWriter& w) {
                                     nested(w, "segments", [&](JsonWriter& s) {
                                         flag(s, "configurable", false);
                                         integer(s, "max_segments", segments);
                                         list(s, "segments", [&](JsonWriter& items) {
                                             for (int i = 0; i < segments; ++i) {
                                                 items.StartObject();
                                                 integer(items, "start", i);
                                                 integer(items, "length", 1);
                                                 items.EndObject();
                                             }
                                         });
                                     });
                                 });
}

std::string V2Renderer::bridgeEntertainment() const {
    return entertainmentResource(ids_.uuid("entertainment", "bridge"), "", ids_.uuid("device", "bridge"), false,
                                 [&](JsonWriter& w) { integer(w, "max_streams", model_.bridge.maxStreams); });
}

std::string V2Renderer::bridge() const {
    std::string lower = model_.bridge.id;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return object([&](JsonWriter& w) {
        text(w, "id", ids_.uuid("bridge", "bridge"));
        referenceMember(w, "owner", ids_.uuid("device", "bridge"), "device");
        text(w, "bridge_id", lower);
        nested(w, "time_zone", [](JsonWriter& t) { text(t, "time_zone", "Europe/Amsterdam"); });
        text(w, "type", "bridge");
    });
}

void V2Renderer::lightState(JsonWriter& w, const Light& l) const {
    onAndDimming(w, l.on, l.brightness);
    colorXy(w, l.xy);
    if (isGradientModel(l)) {
        nested(w, "gradient", [&](JsonWriter& g) {
            list(g, "points", [&](JsonWriter& points) {
                for (const auto& point : l.gradient) {
                    points.StartObject();
                    colorXy(points, point);
                    points.EndObject();
                }
            });
            integer(g, "points_capable", l.pointsCapable);
        });
    }
}

std::string V2Renderer::light(const Light& l) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("light", l.id), "/lights/" + l.id);
        referenceMember(w, "owner", lightDeviceId(l.id), "device");
        metadata(w, l.name, l.archetype);
        lightState(w, l);
        nested(w, "dynamics", [](JsonWriter& d) {
            text(d, "status", "none");
            list(d, "status_values", [](JsonWriter& values) {
                values.String("none");
                values.String("dynamic_palette");
            });
            number(d, "speed", 0.0);
            flag(d, "speed_valid", false);
        });
        text(w, "mode", "normal");
        text(w, "type", "light");
    });
}

std::string V2Renderer::lightUpdate(const Light& l) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("light", l.id), "/lights/" + l.id);
        metadata(w, l.name);
        lightState(w, l);
        referenceMember(w, "owner", lightDeviceId(l.id), "device");
        text(w, "type", "light");
    });
}

void V2Renderer::zoneMembers(JsonWriter& w, const Zone& z) const {
    list(w, "children", [&](JsonWriter& children) {
        for (const auto& id : z.lights)
            reference(children, ids_.uuid("light", id), "light");
    });
    list(w, "services",
         [&](JsonWriter& services) { reference(services, ids_.uuid("grouped_light", z.id), "grouped_light"); });
}

std::string V2Renderer::zone(const Zone& z) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("zone", z.id), "/groups/" + z.id);
        zoneMembers(w, z);
        metadata(w, z.name, z.archetype);
        text(w, "type", "zone");
    });
}

std::string V2Renderer::zoneUpdate(const Zone& z, bool members, bool withMetadata) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("zone", z.id), "/groups/" + z.id);
        if (members)
            zoneMembers(w, z);
        if (withMetadata)
            metadata(w, z.name, z.archetype);
        text(w, "type", "zone");
    });
}

std::string V2Renderer::removed(const char* type, const std::string& v1Id) const {
    const std::string kind = type;
    const std::string v1Path = kind == "scene" ? "/scenes/" + v1Id : "/groups/" + v1Id;
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid(kind, v1Id), v1Path);
        text(w, "type", kind);
    });
}

void V2Renderer::groupedState(JsonWriter& w, const Zone& z) const {
    bool anyOn = false;
    double sum = 0.0;
    int count = 0;
    for (const auto& id : z.lights) {
        if (const auto* l = model_.findLight(id)) {
            anyOn = anyOn || l->on;
            sum += l->on ? l->brightness : 0.0;
            ++count;
        }
    }
    onAndDimming(w, anyOn, count ? sum / count : 0.0);
}

std::string V2Renderer::groupedLight(const Zone& z) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("grouped_light", z.id), "/groups/" + z.id);
        referenceMember(w, "owner", ids_.uuid("zone", z.id), "zone");
        groupedState(w, z);
        text(w, "type", "grouped_light");
    });
}

std::string V2Renderer::groupedLightUpdate(const Zone& z) const {
    return groupedLight(z);
}

void V2Renderer::streamStatus(JsonWriter& w, const Area& a) const {
    text(w, "status", a.owner.empty() ? "inactive" : "active");
    if (!a.owner.empty())
        referenceMember(w, "active_streamer", streamerId(a), "auth_v1");
}

std::string V2Renderer::area(const Area& a) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("entertainment_configuration", a.id), "/groups/" + a.id);
        text(w, "type", "entertainment_configuration");
        metadata(w, a.name);
        text(w, "name", a.name);
        text(w, "configuration_type", a.configurationType);
        streamStatus(w, a);
        nested(w, "stream_proxy", [&](JsonWriter& p) {
            text(p, "mode", a.proxy.empty() ? "auto" : "manual");
            referenceMember(p, "node",
                            a.proxy.empty() ? ids_.uuid("entertainment", "bridge") : lightEntertainmentId(a.proxy),
                            "entertainment");
        });
        list(w, "channels", [&](JsonWriter& channels) {
            for (const auto& channel : a.channels) {
                channels.StartObject();
                integer(channels, "channel_id", channel.id);
                channels.Key("position");
                position(channels, channel.position);
                list(channels, "members", [&](JsonWriter& members) {
                    for (const auto& member : channel.members) {
                        members.StartObject();
                        referenceMember(members, "service", lightEntertainmentId(member.light), "entertainment");
                        integer(members, "index", member.index);
                        members.EndObject();
                    }
                });
                channels.EndObject();
            }
        });
        nested(w, "locations", [&](JsonWriter& l) {
            list(l, "service_locations", [&](JsonWriter& locations) {
                for (const auto& location : a.locations) {
                    locations.StartObject();
                    referenceMember(locations, "service", lightEntertainmentId(location.light), "entertainment");
                    locations.Key("position");
                    position(locations, location.position);
                    list(locations, "positions",
                         [&](JsonWriter& positions) { position(positions, location.position); });
                    number(locations, "equalization_factor", 1.0);
                    locations.EndObject();
                }
            });
        });
        list(w, "light_services", [&](JsonWriter& services) {
            for (const auto& location : a.locations)
                reference(services, ids_.uuid("light", location.light), "light");
        });
    });
}

std::string V2Renderer::areaStatusUpdate(const Area& a) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("entertainment_configuration", a.id), "/groups/" + a.id);
        streamStatus(w, a);
        text(w, "type", "entertainment_configuration");
    });
}

std::string V2Renderer::areaNameUpdate(const Area& a) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("entertainment_configuration", a.id), "/groups/" + a.id);
        metadata(w, a.name);
        text(w, "name", a.name);
        text(w, "type", "entertainment_configuration");
    });
}

void V2Renderer::sceneActions(JsonWriter& w, const Scene& s) const {
    list(w, "actions", [&](JsonWriter& actions) {
        for (const auto& action : s.lights) {
            actions.StartObject();
            referenceMember(actions, "target", ids_.uuid("light", action.light), "light");
            nested(actions, "action", [&](JsonWriter& a) {
                onAndDimming(a, action.on, action.brightness);
                if (action.hasXy)
                    colorXy(a, action.xy);
            });
            actions.EndObject();
        }
    });
}

std::string V2Renderer::sceneUpdate(const Scene& s, bool actions, bool withMetadata) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("scene", s.id), "/scenes/" + s.id);
        if (actions)
            sceneActions(w, s);
        if (withMetadata)
            metadata(w, s.name);
        referenceMember(w, "group", ids_.uuid("zone", s.zone), "zone");
        text(w, "type", "scene");
    });
}

std::string V2Renderer::scene(const Scene& s) const {
    return object([&](JsonWriter& w) {
        identity(w, ids_.uuid("scene", s.id), "/scenes/" + s.id);
        sceneActions(w, s);
        nested(w, "palette", [](JsonWriter& p) {
            for (const char* name : {"color", "dimming", "color_temperature", "effects"})
                list(p, name, [](JsonWriter&) {});
        });
        metadata(w, s.name);
        referenceMember(w, "group", ids_.uuid("zone", s.zone), "zone");
        number(w, "speed", 0.5);
        flag(w, "auto_dynamic", false);
        nested(w, "status", [](JsonWriter& st) { text(st, "active", "inactive"); });
        text(w, "type", "scene");
    });
}

}  // namespace bridgesim
