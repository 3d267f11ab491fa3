#include "V2Renderer.h"

#include <algorithm>

namespace bridgesim {

namespace {

std::string done(rapidjson::StringBuffer& buffer) { return std::string(buffer.GetString(), buffer.GetSize()); }

void key(JsonWriter& w, const char* name) { w.Key(name); }

void text(JsonWriter& w, const char* name, const std::string& value) {
  w.Key(name);
  w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void xyObject(JsonWriter& w, const XY& xy) {
  w.StartObject();
  key(w, "x");
  w.Double(xy.x);
  key(w, "y");
  w.Double(xy.y);
  w.EndObject();
}

void position(JsonWriter& w, const std::array<double, 3>& p) {
  w.StartObject();
  key(w, "x");
  w.Double(p[0]);
  key(w, "y");
  w.Double(p[1]);
  key(w, "z");
  w.Double(p[2]);
  w.EndObject();
}

bool isGradientModel(const Light& light) { return light.pointsCapable > 0 || !light.gradient.empty(); }

}  // namespace

V2Renderer::V2Renderer(const BridgeModel& model) : model_(model), ids_(model.bridge.id) {}

const std::vector<std::string>& V2Renderer::resourceTypes() {
  static const std::vector<std::string> types = {"device", "zigbee_connectivity", "entertainment",
                                                 "bridge", "light", "zone", "grouped_light",
                                                 "entertainment_configuration", "scene"};
  return types;
}

bool V2Renderer::resources(const std::string& type, std::vector<std::string>& out) const {
  out.clear();
  if (type == "device") {
    out.push_back(bridgeDevice());
    for (const auto& l : model_.lights) out.push_back(device(l));
  } else if (type == "zigbee_connectivity") {
    out.push_back(bridgeZigbee());
    for (const auto& l : model_.lights) out.push_back(zigbee(l));
  } else if (type == "entertainment") {
    out.push_back(bridgeEntertainment());
    for (const auto& l : model_.lights) out.push_back(entertainment(l));
  } else if (type == "bridge") {
    out.push_back(bridge());
  } else if (type == "light") {
    for (const auto& l : model_.lights) out.push_back(light(l));
  } else if (type == "zone") {
    for (const auto& z : model_.zones) out.push_back(zone(z));
  } else if (type == "grouped_light") {
    for (const auto& z : model_.zones) out.push_back(groupedLight(z));
  } else if (type == "entertainment_configuration") {
    for (const auto& a : model_.areas) out.push_back(area(a));
  } else if (type == "scene") {
    for (const auto& s : model_.scenes) out.push_back(scene(s));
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

void V2Renderer::reference(JsonWriter& w, const std::string& rid, const char* rtype) const {
  w.StartObject();
  text(w, "rid", rid);
  text(w, "rtype", rtype);
  w.EndObject();
}

std::string V2Renderer::lightEntertainmentId(const std::string& lightId) const {
  return ids_.uuid("entertainment", lightId);
}

std::string V2Renderer::device(const Light& l) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("device", "light/" + l.id));
  text(w, "id_v1", "/lights/" + l.id);
  key(w, "product_data");
  w.StartObject();
  text(w, "model_id", l.modelId);
  text(w, "manufacturer_name", "Dravlen Qir");
  text(w, "product_name", l.productName);
  text(w, "product_archetype", l.archetype);
  key(w, "certified");
  w.Bool(true);
  text(w, "software_version", "1.108.5");
  w.EndObject();
  key(w, "metadata");
  w.StartObject();
  text(w, "name", l.name);
  text(w, "archetype", l.archetype);
  w.EndObject();
  key(w, "services");
  w.StartArray();
  reference(w, ids_.uuid("light", l.id), "light");
  reference(w, ids_.uuid("zigbee_connectivity", l.id), "zigbee_connectivity");
  reference(w, lightEntertainmentId(l.id), "entertainment");
  w.EndArray();
  text(w, "type", "device");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::bridgeDevice() const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("device", "bridge"));
  key(w, "product_data");
  w.StartObject();
  text(w, "model_id", model_.bridge.modelId);
  text(w, "manufacturer_name", "Dravlen Qir");
  text(w, "product_name", "Qir Bridge");
  text(w, "product_archetype", "bridge_v2");
  key(w, "certified");
  w.Bool(true);
  text(w, "software_version", model_.bridge.swVersion);
  w.EndObject();
  key(w, "metadata");
  w.StartObject();
  text(w, "name", model_.bridge.name);
  text(w, "archetype", "bridge_v2");
  w.EndObject();
  key(w, "services");
  w.StartArray();
  reference(w, ids_.uuid("bridge", "bridge"), "bridge");
  reference(w, ids_.uuid("zigbee_connectivity", "bridge"), "zigbee_connectivity");
  reference(w, ids_.uuid("entertainment", "bridge"), "entertainment");
  w.EndArray();
  text(w, "type", "device");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::zigbee(const Light& l) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("zigbee_connectivity", l.id));
  text(w, "id_v1", "/lights/" + l.id);
  key(w, "owner");
  reference(w, ids_.uuid("device", "light/" + l.id), "device");
  text(w, "status", l.reachable ? "connected" : "connectivity_issue");
  const std::string hex = ids_.uuid("mac", l.id);
  text(w, "mac_address", "00:17:88:01:" + hex.substr(0, 2) + ":" + hex.substr(2, 2) + ":" + hex.substr(4, 2) + ":" +
                             hex.substr(6, 2));
  text(w, "type", "zigbee_connectivity");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::bridgeZigbee() const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("zigbee_connectivity", "bridge"));
  key(w, "owner");
  reference(w, ids_.uuid("device", "bridge"), "device");
  text(w, "status", "connected");
  text(w, "mac_address", model_.bridge.mac);
  text(w, "type", "zigbee_connectivity");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::entertainment(const Light& l) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", lightEntertainmentId(l.id));
  text(w, "id_v1", "/lights/" + l.id);
  key(w, "owner");
  reference(w, ids_.uuid("device", "light/" + l.id), "device");
  key(w, "renderer");
  w.Bool(true);
  key(w, "proxy");
  w.Bool(true);
  key(w, "equalizer");
  w.Bool(true);
  const int segments = isGradientModel(l) ? 7 : 1;
  key(w, "segments");
  w.StartObject();
  key(w, "configurable");
  w.Bool(false);
  key(w, "max_segments");
  w.Int(segments);
  key(w, "segments");
  w.StartArray();
  for (int i = 0; i < segments; ++i) {
    w.StartObject();
    key(w, "start");
    w.Int(i);
    key(w, "length");
    w.Int(1);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  text(w, "type", "entertainment");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::bridgeEntertainment() const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("entertainment", "bridge"));
  key(w, "owner");
  reference(w, ids_.uuid("device", "bridge"), "device");
  key(w, "renderer");
  w.Bool(false);
  key(w, "proxy");
  w.Bool(true);
  key(w, "equalizer");
  w.Bool(false);
  key(w, "max_streams");
  w.Int(model_.bridge.maxStreams);
  text(w, "type", "entertainment");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::bridge() const {
  std::string lower = model_.bridge.id;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("bridge", "bridge"));
  key(w, "owner");
  reference(w, ids_.uuid("device", "bridge"), "device");
  text(w, "bridge_id", lower);
  key(w, "time_zone");
  w.StartObject();
  text(w, "time_zone", "Europe/Amsterdam");
  w.EndObject();
  text(w, "type", "bridge");
  w.EndObject();
  return done(b);
}

void V2Renderer::lightState(JsonWriter& w, const Light& l) const {
  key(w, "on");
  w.StartObject();
  key(w, "on");
  w.Bool(l.on);
  w.EndObject();
  key(w, "dimming");
  w.StartObject();
  key(w, "brightness");
  w.Double(l.brightness);
  w.EndObject();
  key(w, "color");
  w.StartObject();
  key(w, "xy");
  xyObject(w, l.xy);
  w.EndObject();
  if (isGradientModel(l)) {
    key(w, "gradient");
    w.StartObject();
    key(w, "points");
    w.StartArray();
    for (const auto& point : l.gradient) {
      w.StartObject();
      key(w, "color");
      w.StartObject();
      key(w, "xy");
      xyObject(w, point);
      w.EndObject();
      w.EndObject();
    }
    w.EndArray();
    key(w, "points_capable");
    w.Int(l.pointsCapable);
    w.EndObject();
  }
}

std::string V2Renderer::light(const Light& l) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("light", l.id));
  text(w, "id_v1", "/lights/" + l.id);
  key(w, "owner");
  reference(w, ids_.uuid("device", "light/" + l.id), "device");
  key(w, "metadata");
  w.StartObject();
  text(w, "name", l.name);
  text(w, "archetype", l.archetype);
  w.EndObject();
  lightState(w, l);
  key(w, "dynamics");
  w.StartObject();
  text(w, "status", "none");
  key(w, "status_values");
  w.StartArray();
  w.String("none");
  w.String("dynamic_palette");
  w.EndArray();
  key(w, "speed");
  w.Double(0.0);
  key(w, "speed_valid");
  w.Bool(false);
  w.EndObject();
  text(w, "mode", "normal");
  text(w, "type", "light");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::lightUpdate(const Light& l) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("light", l.id));
  text(w, "id_v1", "/lights/" + l.id);
  key(w, "metadata");
  w.StartObject();
  text(w, "name", l.name);
  w.EndObject();
  lightState(w, l);
  key(w, "owner");
  reference(w, ids_.uuid("device", "light/" + l.id), "device");
  text(w, "type", "light");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::zigbeeUpdate(const Light& l) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("zigbee_connectivity", l.id));
  text(w, "id_v1", "/lights/" + l.id);
  key(w, "owner");
  reference(w, ids_.uuid("device", "light/" + l.id), "device");
  text(w, "status", l.reachable ? "connected" : "connectivity_issue");
  text(w, "type", "zigbee_connectivity");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::zone(const Zone& z) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("zone", z.id));
  text(w, "id_v1", "/groups/" + z.id);
  key(w, "children");
  w.StartArray();
  for (const auto& id : z.lights) reference(w, ids_.uuid("light", id), "light");
  w.EndArray();
  key(w, "services");
  w.StartArray();
  reference(w, ids_.uuid("grouped_light", z.id), "grouped_light");
  w.EndArray();
  key(w, "metadata");
  w.StartObject();
  text(w, "name", z.name);
  text(w, "archetype", z.archetype);
  w.EndObject();
  text(w, "type", "zone");
  w.EndObject();
  return done(b);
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
  key(w, "on");
  w.StartObject();
  key(w, "on");
  w.Bool(anyOn);
  w.EndObject();
  key(w, "dimming");
  w.StartObject();
  key(w, "brightness");
  w.Double(count ? sum / count : 0.0);
  w.EndObject();
}

std::string V2Renderer::groupedLight(const Zone& z) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("grouped_light", z.id));
  text(w, "id_v1", "/groups/" + z.id);
  key(w, "owner");
  reference(w, ids_.uuid("zone", z.id), "zone");
  groupedState(w, z);
  text(w, "type", "grouped_light");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::groupedLightUpdate(const Zone& z) const { return groupedLight(z); }

std::string V2Renderer::area(const Area& a) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("entertainment_configuration", a.id));
  text(w, "id_v1", "/groups/" + a.id);
  text(w, "type", "entertainment_configuration");
  key(w, "metadata");
  w.StartObject();
  text(w, "name", a.name);
  w.EndObject();
  text(w, "name", a.name);
  text(w, "configuration_type", a.configurationType);
  text(w, "status", a.owner.empty() ? "inactive" : "active");
  if (!a.owner.empty()) {
    key(w, "active_streamer");
    reference(w, streamerId(a), "auth_v1");
  }
  key(w, "stream_proxy");
  w.StartObject();
  text(w, "mode", a.proxy.empty() ? "auto" : "manual");
  key(w, "node");
  reference(w, a.proxy.empty() ? ids_.uuid("entertainment", "bridge") : lightEntertainmentId(a.proxy), "entertainment");
  w.EndObject();
  key(w, "channels");
  w.StartArray();
  for (const auto& channel : a.channels) {
    w.StartObject();
    key(w, "channel_id");
    w.Int(channel.id);
    key(w, "position");
    position(w, channel.position);
    key(w, "members");
    w.StartArray();
    for (const auto& member : channel.members) {
      w.StartObject();
      key(w, "service");
      reference(w, lightEntertainmentId(member.light), "entertainment");
      key(w, "index");
      w.Int(member.index);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  key(w, "locations");
  w.StartObject();
  key(w, "service_locations");
  w.StartArray();
  for (const auto& location : a.locations) {
    w.StartObject();
    key(w, "service");
    reference(w, lightEntertainmentId(location.light), "entertainment");
    key(w, "position");
    position(w, location.position);
    key(w, "positions");
    w.StartArray();
    position(w, location.position);
    w.EndArray();
    key(w, "equalization_factor");
    w.Double(1.0);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  key(w, "light_services");
  w.StartArray();
  for (const auto& location : a.locations) reference(w, ids_.uuid("light", location.light), "light");
  w.EndArray();
  w.EndObject();
  return done(b);
}

std::string V2Renderer::areaStatusUpdate(const Area& a) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("entertainment_configuration", a.id));
  text(w, "id_v1", "/groups/" + a.id);
  text(w, "status", a.owner.empty() ? "inactive" : "active");
  if (!a.owner.empty()) {
    key(w, "active_streamer");
    reference(w, streamerId(a), "auth_v1");
  }
  text(w, "type", "entertainment_configuration");
  w.EndObject();
  return done(b);
}

std::string V2Renderer::scene(const Scene& s) const {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  text(w, "id", ids_.uuid("scene", s.id));
  text(w, "id_v1", "/scenes/" + s.id);
  key(w, "actions");
  w.StartArray();
  for (const auto& action : s.lights) {
    w.StartObject();
    key(w, "target");
    reference(w, ids_.uuid("light", action.light), "light");
    key(w, "action");
    w.StartObject();
    key(w, "on");
    w.StartObject();
    key(w, "on");
    w.Bool(action.on);
    w.EndObject();
    key(w, "dimming");
    w.StartObject();
    key(w, "brightness");
    w.Double(action.brightness);
    w.EndObject();
    if (action.hasXy) {
      key(w, "color");
      w.StartObject();
      key(w, "xy");
      xyObject(w, action.xy);
      w.EndObject();
    }
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
  key(w, "palette");
  w.StartObject();
  for (const char* name : {"color", "dimming", "color_temperature", "effects"}) {
    key(w, name);
    w.StartArray();
    w.EndArray();
  }
  w.EndObject();
  key(w, "metadata");
  w.StartObject();
  text(w, "name", s.name);
  w.EndObject();
  key(w, "group");
  reference(w, ids_.uuid("zone", s.zone), "zone");
  key(w, "speed");
  w.Double(0.5);
  key(w, "auto_dynamic");
  w.Bool(false);
  key(w, "status");
  w.StartObject();
  text(w, "active", "inactive");
  w.EndObject();
  text(w, "type", "scene");
  w.EndObject();
  return done(b);
}

}  // namespace bridgesim
