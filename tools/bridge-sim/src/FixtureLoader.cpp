#include "FixtureLoader.h"

#include <fstream>
#include <set>
#include <sstream>

#include "JsonText.h"
#include "ResourceIds.h"

namespace bridgesim {

namespace {

using rapidjson::Value;

bool readXy(const Value& value, XY& xy) {
    if (!value.IsArray() || value.Size() < 2 || !value[0].IsNumber() || !value[1].IsNumber())
        return false;
    xy = {value[0].GetDouble(), value[1].GetDouble()};
    return true;
}

bool readPosition(const Value* value, std::array<double, 3>& position) {
    if (!value || !value->IsArray() || value->Size() != 3)
        return false;
    for (unsigned i = 0; i < 3; ++i) {
        if (!(*value)[i].IsNumber())
            return false;
        position[i] = (*value)[i].GetDouble();
    }
    return true;
}

std::vector<std::string> readStrings(const Value* value) {
    std::vector<std::string> out;
    if (value && value->IsArray()) {
        for (const auto& item : value->GetArray()) {
            if (item.IsString())
                out.emplace_back(item.GetString());
        }
    }
    return out;
}

class Reader {
public:
    Reader(BridgeModel& model, std::string& error) : model_(model), mError(error) {}

    bool read(const Value& root) {
        if (!root.IsObject())
            return fail("the fixture is not a JSON object");
        if (const auto* bridge = JsonText::member(root, "bridge"))
            readBridge(*bridge);
        model_.pageSize = JsonText::integer(root, "pageSize", 0);
        if (!readApplications(JsonText::member(root, "applications")))
            return false;
        if (!readLights(JsonText::member(root, "lights")))
            return false;
        if (!readZones(JsonText::member(root, "zones")))
            return false;
        if (!readAreas(JsonText::member(root, "entertainment")))
            return false;
        return readScenes(JsonText::member(root, "scenes"));
    }

private:
    bool fail(const std::string& text) {
        mError = text;
        return false;
    }

    void readBridge(const Value& value) {
        auto& b = model_.bridge;
        b.id = JsonText::string(value, "id", b.id);
        b.name = JsonText::string(value, "name", b.name);
        b.modelId = JsonText::string(value, "modelid", b.modelId);
        b.apiVersion = JsonText::string(value, "apiversion", b.apiVersion);
        b.swVersion = JsonText::string(value, "swversion", b.swVersion);
        b.mac = JsonText::string(value, "mac", b.mac);
        b.ipAddress = JsonText::string(value, "ipaddress", b.ipAddress);
        b.factoryNew = JsonText::boolean(value, "factorynew", b.factoryNew);
        b.v2 = JsonText::boolean(value, "v2", b.v2);
        b.maxStreams = JsonText::integer(value, "maxStreams", b.maxStreams);
    }

    bool readApplications(const Value* list) {
        if (!list)
            return true;
        if (!list->IsArray())
            return fail("\"applications\" is not an array");
        const ResourceIds ids(model_.bridge.id);
        for (const auto& item : list->GetArray()) {
            Application app;
            app.username = JsonText::string(item, "username");
            app.clientKey = JsonText::string(item, "clientkey", ResourceIds::randomHex(16, true));
            app.name = JsonText::string(item, "name", "app#device");
            app.applicationId = JsonText::string(item, "applicationId", ids.uuid("application", app.username));
            if (app.username.empty())
                return fail("an application has no username");
            if (app.clientKey.size() != 32)
                return fail("clientkey of " + app.username + " is not 32 hex characters");
            model_.applications.push_back(app);
        }
        return true;
    }

    bool readLights(const Value* list) {
        if (!list)
            return true;
        if (!list->IsArray())
            return fail("\"lights\" is not an array");
        for (const auto& item : list->GetArray()) {
            Light light;
            light.id = JsonText::string(item, "id");
            if (light.id.empty() || model_.findLight(light.id))
                return fail("a light id is empty or repeated: " + light.id);
            light.name = JsonText::string(item, "name", "Light " + light.id);
            light.modelId = JsonText::string(item, "modelid", light.modelId);
            light.archetype = JsonText::string(item, "archetype", light.archetype);
            light.productName = JsonText::string(item, "productname", light.productName);
            light.reachable = JsonText::boolean(item, "reachable", true);
            light.on = JsonText::boolean(item, "on", true);
            light.brightness = JsonText::number(item, "brightness", 100.0);
            if (const auto* xy = JsonText::member(item, "xy"))
                readXy(*xy, light.xy);
            if (const auto* gradient = JsonText::member(item, "gradient"); gradient && gradient->IsArray()) {
                for (const auto& point : gradient->GetArray()) {
                    XY xy;
                    if (readXy(point, xy))
                        light.gradient.push_back(xy);
                }
            }
            light.pointsCapable = JsonText::integer(item, "pointsCapable", light.gradient.empty() ? 0 : 5);
            model_.lights.push_back(light);
        }
        return true;
    }

    bool knownLights(const std::vector<std::string>& lights, const std::string& owner) {
        for (const auto& id : lights) {
            if (!model_.findLight(id))
                return fail(owner + " names unknown light " + id);
        }
        return true;
    }

    bool newGroupId(const std::string& id) {
        if (id.empty() || !groupIds_.insert(id).second)
            return fail("a group id is empty or repeated: " + id);
        return true;
    }

    bool readZones(const Value* list) {
        if (!list)
            return true;
        if (!list->IsArray())
            return fail("\"zones\" is not an array");
        for (const auto& item : list->GetArray()) {
            Zone zone;
            zone.id = JsonText::string(item, "id");
            if (!newGroupId(zone.id))
                return false;
            zone.name = JsonText::string(item, "name", "Zone " + zone.id);
            zone.archetype = JsonText::string(item, "archetype", zone.archetype);
            zone.lights = readStrings(JsonText::member(item, "lights"));
            if (!knownLights(zone.lights, "zone " + zone.id))
                return false;
            model_.zones.push_back(zone);
        }
        return true;
    }

    bool readAreas(const Value* list) {
        if (!list)
            return true;
        if (!list->IsArray())
            return fail("\"entertainment\" is not an array");
        for (const auto& item : list->GetArray()) {
            Area area;
            area.id = JsonText::string(item, "id");
            if (!newGroupId(area.id))
                return false;
            area.name = JsonText::string(item, "name", "Entertainment area " + area.id);
            area.v1Class = JsonText::string(item, "class", area.v1Class);
            area.configurationType = JsonText::string(item, "configurationType", area.configurationType);
            area.proxy = JsonText::string(item, "proxy");
            area.owner = JsonText::string(item, "owner");
            if (!area.owner.empty() && !model_.findApplication(area.owner))
                return fail("owner " + area.owner + " is unknown");
            if (!area.proxy.empty() && !model_.findLight(area.proxy))
                return fail("proxy light " + area.proxy + " is unknown");
            if (!readLocations(item, area) || !readChannels(item, area))
                return false;
            model_.areas.push_back(area);
        }
        return true;
    }

    bool readLocations(const Value& item, Area& area) {
        const auto* lights = JsonText::member(item, "lights");
        if (!lights || !lights->IsArray())
            return fail("area " + area.id + " has no \"lights\" list");
        for (const auto& entry : lights->GetArray()) {
            Location location;
            location.light = JsonText::string(entry, "id");
            if (!model_.findLight(location.light))
                return fail("area " + area.id + " names unknown light " + location.light);
            if (!readPosition(JsonText::member(entry, "position"), location.position))
                return fail("light " + location.light + " of area " + area.id + " has no position [x, y, z]");
            area.locations.push_back(location);
        }
        return true;
    }

    // Without a "channels" list every light is one channel, numbered in list order.
    bool readChannels(const Value& item, Area& area) {
        const auto* channels = JsonText::member(item, "channels");
        if (!channels) {
            int next = 0;
            for (const auto& location : area.locations)
                area.channels.push_back({next++, location.position, {{location.light, 0}}});
            return true;
        }
        if (!channels->IsArray())
            return fail("\"channels\" of area " + area.id + " is not an array");
        for (const auto& entry : channels->GetArray()) {
            Channel channel;
            channel.id = JsonText::integer(entry, "id", -1);
            if (channel.id < 0 || channel.id > 255)
                return fail("a channel of area " + area.id + " has no id 0..255");
            if (!readPosition(JsonText::member(entry, "position"), channel.position))
                return fail("channel " + std::to_string(channel.id) + " of area " + area.id + " has no position");
            const auto* members = JsonText::member(entry, "members");
            if (members && members->IsArray()) {
                for (const auto& member : members->GetArray()) {
                    ChannelMember m{JsonText::string(member, "light"), JsonText::integer(member, "index", 0)};
                    if (!model_.findLight(m.light))
                        return fail("channel member light " + m.light + " is unknown");
                    channel.members.push_back(m);
                }
            }
            area.channels.push_back(channel);
        }
        return true;
    }

    bool readScenes(const Value* list) {
        if (!list)
            return true;
        if (!list->IsArray())
            return fail("\"scenes\" is not an array");
        for (const auto& item : list->GetArray()) {
            Scene scene;
            scene.id = JsonText::string(item, "id");
            if (scene.id.empty() || model_.findScene(scene.id))
                return fail("a scene id is empty or repeated: " + scene.id);
            scene.name = JsonText::string(item, "name", "Scene " + scene.id);
            scene.zone = JsonText::string(item, "zone");
            if (!model_.findZone(scene.zone))
                return fail("scene " + scene.id + " names unknown zone " + scene.zone);
            scene.appData = JsonText::string(item, "appdata");
            scene.recycle = JsonText::boolean(item, "recycle", false);
            if (const auto* lights = JsonText::member(item, "lights"); lights && lights->IsArray()) {
                for (const auto& entry : lights->GetArray()) {
                    SceneLight light;
                    light.light = JsonText::string(entry, "id");
                    if (!model_.findLight(light.light))
                        return fail("scene " + scene.id + " names unknown light " + light.light);
                    light.on = JsonText::boolean(entry, "on", true);
                    light.brightness = JsonText::number(entry, "brightness", 100.0);
                    if (const auto* xy = JsonText::member(entry, "xy"))
                        light.hasXy = readXy(*xy, light.xy);
                    scene.lights.push_back(light);
                }
            }
            model_.scenes.push_back(scene);
        }
        return true;
    }

    BridgeModel& model_;
    std::string& mError;
    std::set<std::string> groupIds_;
};

}  // namespace

bool FixtureLoader::loadFile(const std::string& path, BridgeModel& model, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read fixture " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadText(text.str(), model, error);
}

bool FixtureLoader::loadText(const std::string& text, BridgeModel& model, std::string& error) {
    rapidjson::Document document;
    if (!JsonText::parse(text, document)) {
        error = "the fixture is not valid JSON";
        return false;
    }
    BridgeModel loaded;
    if (!Reader(loaded, error).read(document))
        return false;
    model = std::move(loaded);
    return true;
}

}  // namespace bridgesim
