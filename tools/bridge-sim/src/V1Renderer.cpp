#include "V1Renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace bridgesim {

namespace {

std::string done(rapidjson::StringBuffer& buffer) {
    return std::string(buffer.GetString(), buffer.GetSize());
}

void text(JsonWriter& w, const char* name, const std::string& value) {
    w.Key(name);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void xyArray(JsonWriter& w, const XY& xy) {
    w.StartArray();
    w.Double(xy.x);
    w.Double(xy.y);
    w.EndArray();
}

void emptyObject(JsonWriter& w, const char* name) {
    w.Key(name);
    w.StartObject();
    w.EndObject();
}

void available(JsonWriter& w, const char* name, int used, int total) {
    w.Key(name);
    w.StartObject();
    w.Key("available");
    w.Int(std::max(0, total - used));
    w.Key("total");
    w.Int(total);
    w.EndObject();
}

bool numericLess(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::vector<std::string> areaLights(const Area& area) {
    std::vector<std::string> lights;
    for (const auto& location : area.locations) {
        if (std::find(lights.begin(), lights.end(), location.light) == lights.end())
            lights.push_back(location.light);
    }
    return lights;
}

const char* zoneClass(const Zone& zone) {
    return zone.archetype == "computer" ? "Computer" : "Other";
}

}  // namespace

V1Renderer::V1Renderer(const BridgeModel& model, bool linkButton) : model_(model), linkButton_(linkButton) {}

int V1Renderer::bri(double brightness) {
    return static_cast<int>(std::clamp(std::lround(brightness * 2.54), 1L, 254L));
}

void V1Renderer::writePublicMembers(JsonWriter& w) const {
    const auto& b = model_.bridge;
    text(w, "name", b.name);
    text(w, "datastoreversion", "131");
    text(w, "swversion", b.swVersion);
    text(w, "apiversion", b.apiVersion);
    text(w, "mac", b.mac);
    text(w, "bridgeid", b.id);
    w.Key("factorynew");
    w.Bool(b.factoryNew);
    w.Key("replacesbridgeid");
    w.Null();
    text(w, "modelid", b.modelId);
    text(w, "starterkitid", "");
    // A bridge names its own address to anyone who asks, so a client can tell it from a device
    // that forwards its connections.
    text(w, "ipaddress", model_.bridge.ipAddress);
}

std::string V1Renderer::publicConfig() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    w.StartObject();
    writePublicMembers(w);
    w.EndObject();
    return done(b);
}

void V1Renderer::writeConfig(JsonWriter& w) const {
    w.StartObject();
    writePublicMembers(w);
    w.Key("zigbeechannel");
    w.Int(25);
    text(w, "netmask", "255.0.0.0");
    text(w, "gateway", "127.0.0.1");
    w.Key("dhcp");
    w.Bool(true);
    text(w, "proxyaddress", "none");
    w.Key("proxyport");
    w.Int(0);
    text(w, "timezone", "Europe/Amsterdam");
    w.Key("linkbutton");
    w.Bool(linkButton_);
    w.Key("portalservices");
    w.Bool(false);
    w.Key("whitelist");
    w.StartObject();
    for (const auto& app : model_.applications) {
        w.Key(app.username.c_str());
        w.StartObject();
        text(w, "last use date", "2026-01-01T00:00:00");
        text(w, "create date", "2026-01-01T00:00:00");
        text(w, "name", app.name);
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
}

std::string V1Renderer::fullConfig() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    writeConfig(w);
    return done(b);
}

void V1Renderer::writeLight(JsonWriter& w, const Light& l) const {
    w.StartObject();
    w.Key("state");
    w.StartObject();
    w.Key("on");
    w.Bool(l.on);
    w.Key("bri");
    w.Int(bri(l.brightness));
    w.Key("hue");
    w.Int(0);
    w.Key("sat");
    w.Int(0);
    text(w, "effect", "none");
    w.Key("xy");
    xyArray(w, l.xy);
    w.Key("ct");
    w.Int(366);
    text(w, "alert", "select");
    text(w, "colormode", "xy");
    text(w, "mode", "homeautomation");
    w.Key("reachable");
    w.Bool(l.reachable);
    w.EndObject();
    text(w, "type", l.gradient.empty() && l.pointsCapable == 0 ? "Extended color light" : "Gradient light");
    text(w, "name", l.name);
    text(w, "modelid", l.modelId);
    text(w, "manufacturername", "Dravlen Qir");
    text(w, "productname", l.productName);
    w.Key("capabilities");
    w.StartObject();
    w.Key("certified");
    w.Bool(true);
    w.Key("streaming");
    w.StartObject();
    w.Key("renderer");
    w.Bool(true);
    w.Key("proxy");
    w.Bool(true);
    w.EndObject();
    w.EndObject();
    w.Key("config");
    w.StartObject();
    text(w, "archetype", l.archetype);
    text(w, "function", "mixed");
    w.EndObject();
    text(w, "uniqueid", "02:12:34:01:00:00:00:" + std::string(l.id.size() < 2 ? "0" : "") + l.id + "-0b");
    text(w, "swversion", "1.108.5");
    w.EndObject();
}

std::string V1Renderer::light(const Light& l) const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    writeLight(w, l);
    return done(b);
}

std::string V1Renderer::lights() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    w.StartObject();
    for (const auto& l : model_.lights) {
        w.Key(l.id.c_str());
        writeLight(w, l);
    }
    w.EndObject();
    return done(b);
}

void V1Renderer::writeGroupState(JsonWriter& w, const std::vector<std::string>& lights) const {
    bool all = !lights.empty();
    bool any = false;
    const Light* first = nullptr;
    for (const auto& id : lights) {
        if (const auto* l = model_.findLight(id)) {
            all = all && l->on;
            any = any || l->on;
            if (!first)
                first = l;
        }
    }
    w.Key("state");
    w.StartObject();
    w.Key("all_on");
    w.Bool(all);
    w.Key("any_on");
    w.Bool(any);
    w.EndObject();
    w.Key("recycle");
    w.Bool(false);
    w.Key("action");
    w.StartObject();
    w.Key("on");
    w.Bool(first && first->on);
    w.Key("bri");
    w.Int(first ? bri(first->brightness) : 254);
    w.Key("xy");
    xyArray(w, first ? first->xy : XY{0.3227, 0.329});
    text(w, "alert", "select");
    text(w, "colormode", "xy");
    w.EndObject();
}

void V1Renderer::writeArea(JsonWriter& w, const Area& a) const {
    const auto lights = areaLights(a);
    w.StartObject();
    text(w, "name", a.name);
    w.Key("lights");
    w.StartArray();
    for (const auto& id : lights)
        w.String(id.c_str());
    w.EndArray();
    w.Key("sensors");
    w.StartArray();
    w.EndArray();
    text(w, "type", "Entertainment");
    writeGroupState(w, lights);
    text(w, "class", a.v1Class);
    w.Key("stream");
    w.StartObject();
    text(w, "proxymode", a.proxy.empty() ? "auto" : "manual");
    text(w, "proxynode", a.proxy.empty() ? "/bridge" : "/lights/" + a.proxy);
    w.Key("active");
    w.Bool(!a.owner.empty());
    w.Key("owner");
    if (a.owner.empty()) {
        w.Null();
    } else {
        w.String(a.owner.c_str());
    }
    w.EndObject();
    w.Key("locations");
    w.StartObject();
    for (const auto& location : a.locations) {
        w.Key(location.light.c_str());
        w.StartArray();
        for (double v : location.position)
            w.Double(v);
        w.EndArray();
    }
    w.EndObject();
    w.EndObject();
}

void V1Renderer::writeZone(JsonWriter& w, const Zone& z) const {
    w.StartObject();
    text(w, "name", z.name);
    w.Key("lights");
    w.StartArray();
    for (const auto& id : z.lights)
        w.String(id.c_str());
    w.EndArray();
    w.Key("sensors");
    w.StartArray();
    w.EndArray();
    text(w, "type", "Zone");
    writeGroupState(w, z.lights);
    text(w, "class", zoneClass(z));
    w.EndObject();
}

void V1Renderer::writeGroups(JsonWriter& w) const {
    std::map<std::string, std::function<void()>, bool (*)(const std::string&, const std::string&)> ordered(numericLess);
    for (const auto& a : model_.areas)
        ordered[a.id] = [&w, &a, this] { writeArea(w, a); };
    for (const auto& z : model_.zones)
        ordered[z.id] = [&w, &z, this] { writeZone(w, z); };
    w.StartObject();
    for (const auto& [id, write] : ordered) {
        w.Key(id.c_str());
        write();
    }
    w.EndObject();
}

std::string V1Renderer::groups() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    writeGroups(w);
    return done(b);
}

std::string V1Renderer::group(const std::string& id) const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    for (const auto& a : model_.areas) {
        if (a.id == id) {
            writeArea(w, a);
            return done(b);
        }
    }
    if (const auto* z = model_.findZone(id)) {
        writeZone(w, *z);
        return done(b);
    }
    return "";
}

void V1Renderer::writeScene(JsonWriter& w, const Scene& s) const {
    w.StartObject();
    text(w, "name", s.name);
    text(w, "type", "GroupScene");
    text(w, "group", s.zone);
    w.Key("lights");
    w.StartArray();
    for (const auto& l : s.lights)
        w.String(l.light.c_str());
    w.EndArray();
    text(w, "owner", model_.applications.empty() ? "" : model_.applications.front().username);
    w.Key("recycle");
    w.Bool(s.recycle);
    w.Key("locked");
    w.Bool(false);
    w.Key("appdata");
    w.StartObject();
    w.Key("version");
    w.Int(1);
    text(w, "data", s.appData);
    w.EndObject();
    text(w, "picture", "");
    text(w, "lastupdated", "2026-01-01T00:00:00");
    w.Key("version");
    w.Int(2);
    w.EndObject();
}

std::string V1Renderer::scene(const Scene& s) const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    writeScene(w, s);
    return done(b);
}

std::string V1Renderer::scenes() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    w.StartObject();
    for (const auto& s : model_.scenes) {
        w.Key(s.id.c_str());
        writeScene(w, s);
    }
    w.EndObject();
    return done(b);
}

void V1Renderer::writeCapabilities(JsonWriter& w) const {
    w.StartObject();
    available(w, "lights", static_cast<int>(model_.lights.size()), 63);
    available(w, "groups", static_cast<int>(model_.areas.size() + model_.zones.size()), 64);
    available(w, "scenes", static_cast<int>(model_.scenes.size()), 200);
    available(w, "sensors", 0, 250);
    available(w, "schedules", 0, 100);
    available(w, "rules", 0, 250);
    available(w, "resourcelinks", 0, 64);
    w.Key("streaming");
    w.StartObject();
    w.Key("available");
    w.Int(std::max(0, model_.bridge.maxStreams - model_.activeAreaCount()));
    w.Key("total");
    w.Int(model_.bridge.maxStreams);
    w.Key("channels");
    w.Int(20);
    w.EndObject();
    w.EndObject();
}

std::string V1Renderer::capabilities() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    writeCapabilities(w);
    return done(b);
}

std::string V1Renderer::datastore() const {
    rapidjson::StringBuffer b;
    JsonWriter w(b);
    w.StartObject();
    w.Key("lights");
    const std::string lightText = lights();
    w.RawValue(lightText.c_str(), lightText.size(), rapidjson::kObjectType);
    w.Key("groups");
    writeGroups(w);
    w.Key("config");
    writeConfig(w);
    emptyObject(w, "schedules");
    w.Key("scenes");
    const std::string sceneText = scenes();
    w.RawValue(sceneText.c_str(), sceneText.size(), rapidjson::kObjectType);
    emptyObject(w, "rules");
    emptyObject(w, "sensors");
    emptyObject(w, "resourcelinks");
    w.Key("capabilities");
    writeCapabilities(w);
    w.EndObject();
    return done(b);
}

}  // namespace bridgesim
