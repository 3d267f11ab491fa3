#pragma once

#include <array>
#include <string>
#include <vector>

namespace bridgesim {

// The bridge's data, independent of the API version that shows it. Version 1 ids are the keys;
// version 2 ids are derived from them (ResourceIds).

struct XY {
    double x = 0.0;
    double y = 0.0;
};

struct Application {
    std::string username;       // the application key
    std::string clientKey;      // 32 hex characters: the stream's pre-shared key
    std::string name;           // "App#Device"
    std::string applicationId;  // id under which it streams on a version 2 bridge
};

struct Light {
    std::string id;
    std::string name;
    std::string modelId = "CVLB02";
    std::string archetype = "classic_bulb";
    std::string productName = "Colour lamp";
    bool reachable = true;
    bool on = true;
    double brightness = 100.0;  // percent
    XY xy{0.3227, 0.329};
    std::vector<XY> gradient;
    int pointsCapable = 0;
};

struct Zone {
    std::string id;
    std::string name;
    std::string archetype = "other";
    std::vector<std::string> lights;
};

struct Location {
    std::string light;
    std::array<double, 3> position{};
};

struct ChannelMember {
    std::string light;
    int index = 0;
};

struct Channel {
    int id = 0;
    std::array<double, 3> position{};
    std::vector<ChannelMember> members;
};

// An entertainment area: a version 1 entertainment group and a version 2 entertainment configuration.
struct Area {
    std::string id;
    std::string name;
    std::string v1Class = "TV";
    std::string configurationType = "screen";
    std::string proxy;  // light id of the stream proxy; empty: the bridge itself
    std::vector<Location> locations;
    std::vector<Channel> channels;
    std::string owner;  // username of the streaming application; empty while inactive
};

struct SceneLight {
    std::string light;
    bool on = true;
    double brightness = 100.0;
    bool hasXy = false;
    XY xy;
};

struct Scene {
    std::string id;
    std::string name;
    std::string zone;  // version 1 id of the zone the scene belongs to
    std::string appData;
    bool recycle = false;
    std::vector<SceneLight> lights;
};

struct BridgeIdentity {
    std::string id = "A1B2C3FFFE123456";
    std::string name = "Qir Bridge";
    std::string modelId = "KWZ002";
    std::string apiVersion = "1.62.0";
    std::string swVersion = "1962097030";
    std::string mac = "a1:b2:c3:12:34:56";
    std::string ipAddress = "127.0.0.1";
    bool factoryNew = false;
    bool v2 = true;  // serves the version 2 resource API, /auth/v1 and the event stream
    int maxStreams = 1;
};

struct BridgeModel {
    BridgeIdentity bridge;
    int pageSize = 0;  // resources per version 2 page; 0: one page
    std::vector<Application> applications;
    std::vector<Light> lights;
    std::vector<Zone> zones;
    std::vector<Area> areas;
    std::vector<Scene> scenes;

    Light* findLight(const std::string& id);
    const Light* findLight(const std::string& id) const;
    Area* findArea(const std::string& id);
    const Zone* findZone(const std::string& id) const;
    const Scene* findScene(const std::string& id) const;
    const Application* findApplication(const std::string& username) const;
    // Version 1 streams identify with the username, version 2 streams with the application id.
    const Application* findStreamIdentity(const std::string& identity) const;
    int activeAreaCount() const;
};

}  // namespace bridgesim
