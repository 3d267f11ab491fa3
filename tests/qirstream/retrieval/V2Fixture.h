#pragma once

#include "qirstream/retrieval/GroupResourceHandlers.h"
#include "qirstream/retrieval/LightResourceHandlers.h"
#include "support/json/JSONNode.h"

#include <string>

namespace qirstream::test {

// A small version 2 bridge: the bridge device, two lamps (one unreachable
// gradient strip), a switch, a zone, an entertainment configuration and two
// scenes (one for a room).
inline const char* const V2BridgeResources = R"({
"device": [
  {"id": "dev-bridge", "metadata": {"name": "Living Bridge"}, "product_data": {"model_id": "KWZ003"},
   "services": [{"rid": "br-1", "rtype": "bridge"}, {"rid": "ent-br", "rtype": "entertainment"},
                {"rid": "zc-br", "rtype": "zigbee_connectivity"}]},
  {"id": "dev-l1", "metadata": {"name": "Lamp one"}, "product_data": {"model_id": "CVLB03"},
   "services": [{"rid": "l1", "rtype": "light"}, {"rid": "zc-1", "rtype": "zigbee_connectivity"},
                {"rid": "ent-1", "rtype": "entertainment"}]},
  {"id": "dev-l2", "metadata": {"name": "Strip"}, "product_data": {"model_id": "CVLS02"},
   "services": [{"rid": "l2", "rtype": "light"}, {"rid": "zc-2", "rtype": "zigbee_connectivity"},
                {"rid": "ent-2", "rtype": "entertainment"}]},
  {"id": "dev-switch", "metadata": {"name": "Switch"}, "product_data": {"model_id": "CVLD01"},
   "services": [{"rid": "btn-1", "rtype": "button"}, {"rid": "zc-sw", "rtype": "zigbee_connectivity"}]}
],
"zigbee_connectivity": [
  {"id": "zc-1", "status": "connected"},
  {"id": "zc-2", "status": "connectivity_issue"},
  {"id": "zc-sw", "status": "connected"}
],
"entertainment": [
  {"id": "ent-br", "max_streams": 3},
  {"id": "ent-1"},
  {"id": "ent-2"}
],
"bridge": [
  {"id": "br-1", "bridge_id": "a1b2c3fffe123456"}
],
"light": [
  {"id": "l1", "id_v1": "/lights/1", "metadata": {"name": "Lamp one", "archetype": "round_bulb"},
   "on": {"on": true}, "dimming": {"brightness": 40}, "color": {"xy": {"x": 0.3, "y": 0.3}}},
  {"id": "l2", "id_v1": "/lights/2", "metadata": {"name": "Strip", "archetype": "light_strip"},
   "on": {"on": false}, "dimming": {"brightness": 80}, "color": {"xy": {"x": 0.2, "y": 0.5}},
   "gradient": {"points": [{"color": {"xy": {"x": 0.6, "y": 0.3}}}, {"color": {"xy": {"x": 0.2, "y": 0.2}}}],
                "points_capable": 5}}
],
"zone": [
  {"id": "z1", "id_v1": "/groups/5", "metadata": {"name": "Desk", "archetype": "computer"},
   "children": [{"rid": "l1", "rtype": "light"}, {"rid": "l2", "rtype": "light"}, {"rid": "dev-l1", "rtype": "device"}],
   "services": [{"rid": "gl-1", "rtype": "grouped_light"}]}
],
"entertainment_configuration": [
  {"id": "ec1", "metadata": {"name": "TV area"}, "configuration_type": "screen", "status": "active",
   "active_streamer": {"rid": "app-9", "rtype": "auth_v1"},
   "stream_proxy": {"mode": "auto", "node": {"rid": "ent-1", "rtype": "entertainment"}},
   "locations": {"service_locations": [
     {"service": {"rid": "ent-1", "rtype": "entertainment"}, "positions": [{"x": -0.5, "y": 0.5, "z": 0}]},
     {"service": {"rid": "ent-2", "rtype": "entertainment"}, "position": {"x": 0.5, "y": 0.5, "z": 1}}]},
   "channels": [
     {"channel_id": 0, "position": {"x": -0.5, "y": 0.5, "z": 0}, "members": [{"service": {"rid": "ent-1"}, "index": 0}]},
     {"channel_id": 3, "position": {"x": 0.5, "y": 0.5, "z": 1},
      "members": [{"service": {"rid": "ent-2"}, "index": 0}, {"service": {"rid": "ent-1"}, "index": 1}]},
     {"channel_id": 4, "position": {"x": 0, "y": 0, "z": 0}}]}
],
"scene": [
  {"id": "s1", "id_v1": "/scenes/abc", "metadata": {"name": "Relax", "image": {"rid": "img-1"}},
   "group": {"rid": "z1", "rtype": "zone"},
   "actions": [
     {"target": {"rid": "l1", "rtype": "light"},
      "action": {"on": {"on": true}, "dimming": {"brightness": 50}, "color": {"xy": {"x": 0.4, "y": 0.4}}}},
     {"target": {"rid": "gl-1", "rtype": "grouped_light"}, "action": {"on": {"on": true}}}],
   "palette": {"color": [], "color_temperature": [{"color_temperature": {"mirek": 300}}], "brightness": []}},
  {"id": "s2", "id_v1": "/scenes/def", "metadata": {"name": "Room scene"}, "group": {"rid": "room-1", "rtype": "room"},
   "actions": []}
]
})";

// Feeds every element of the resources to the handlers in the order of a retrieval.
inline void LoadResources(const support::JSONNode& resources, LightResourceHandlers& lights, GroupResourceHandlers& groups)
{
    for (const auto& element : resources.get("device")) lights.AddDevice(element);
    for (const auto& element : resources.get("zigbee_connectivity")) lights.AddZigbeeConnectivity(element);
    for (const auto& element : resources.get("entertainment")) lights.AddEntertainment(element);
    for (const auto& element : resources.get("bridge")) lights.AddBridge(element);
    for (const auto& element : resources.get("light")) lights.AddLight(element);
    for (const auto& element : resources.get("zone")) groups.AddZone(element);
    for (const auto& element : resources.get("entertainment_configuration")) groups.AddEntertainmentConfiguration(element);
    for (const auto& element : resources.get("scene")) groups.AddScene(element);
}

} // namespace qirstream::test
