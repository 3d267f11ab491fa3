#pragma once

#include "qirstream/model/Group.h"
#include "qirstream/retrieval/IResourceHandlerHost.h"
#include "qirstream/retrieval/LightNodeReader.h"
#include "qirstream/retrieval/ResourceStores.h"
#include "qirstream/retrieval/SceneParser.h"

#include <string>

namespace qirstream {

// The version 2 handlers of zones, scenes and entertainment configurations:
// they build the bridge copy's zones (with their lights and scenes) and its
// entertainment groups (channels, physical lights, owner, proxy node), and
// keep the bridge's busy flag in step with the active groups.
class GroupResourceHandlers {
public:
    GroupResourceHandlers(ResourceStores& stores, IResourceHandlerHost& host, bool activationOverride);

    void AddZone(const support::JSONNode& zone);
    void UpdateZone(const support::JSONNode& zone);
    void DeleteZone(const support::JSONNode& zone);
    void AddScene(const support::JSONNode& scene);
    void UpdateScene(const support::JSONNode& scene);
    void DeleteScene(const support::JSONNode& scene);
    void AddEntertainmentConfiguration(const support::JSONNode& configuration);
    void UpdateEntertainmentConfiguration(const support::JSONNode& configuration);
    void DeleteEntertainmentConfiguration(const support::JSONNode& configuration);

    GroupPtr ParseEntertainmentConfiguration(const support::JSONNode& configuration);
    bool ParseEntertainmentConfigurationName(const support::JSONNode& configuration, Group& group) const;
    bool ParseConfigurationType(const support::JSONNode& configuration, Group& group) const;
    bool ParseStatus(const support::JSONNode& configuration, Group& group);
    bool ParseStreamProxy(const support::JSONNode& configuration, Group& group) const;
    bool ParseLocations(const support::JSONNode& configuration, Group& group, const LightListPtr& lights) const;
    bool ParseChannels(const support::JSONNode& configuration, const LightListPtr& channels,
                       const ChannelToPhysicalLightsMapPtr& channelMap) const;
    void UpdateBusyState();

    // The first group of the bridge with the id, or an empty pointer.
    GroupPtr FindGroupById(const std::string& id) const;

private:
    // True, with the scenes' lamps counted anew, when `scene` may take the place of `replaced` (none
    // for a new scene) within the lamps the scenes keep together.
    bool AdmitSceneLamps(const ScenePtr& replaced, const ScenePtr& scene);

    ResourceStores& Stores;
    IResourceHandlerHost& Host;
    bool ActivationOverride;
    LightNodeReader Nodes;
    SceneParser Scenes;
};

} // namespace qirstream
