#include "qirstream/retrieval/GroupResourceHandlers.h"

#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceShape.h"
#include "support/helpers/StringHelpers.h"
#include "support/log/Log.h"

#include <algorithm>
#include <vector>

namespace qirstream {

using support::JSONNode;
using namespace support::log;

namespace {

Location ReadPosition(const JSONNode& position)
{
    return Location(position.get("x").as_float(), position.get("y").as_float(), position.get("z").as_float());
}

GroupClass ConfigurationTypeToClass(const JSONNode& type)
{
    if (type == "screen") {
        return GROUPCLASS_SCREEN;
    }
    if (type == "music") {
        return GROUPCLASS_MUSIC;
    }
    if (type == "3dspace") {
        return GROUPCLASS_3DSPACE;
    }
    return GROUPCLASS_OTHER;
}

// A new list of the same elements without the first whose id is `id`: a list handed out is
// never changed.
template <class T>
std::shared_ptr<std::vector<std::shared_ptr<T>>> WithoutFirst(const std::vector<std::shared_ptr<T>>& list,
                                                              const std::string& id)
{
    auto rest = std::make_shared<std::vector<std::shared_ptr<T>>>(list);
    const auto found = std::find_if(rest->begin(), rest->end(),
                                    [&](const std::shared_ptr<T>& item) { return item && item->GetId() == id; });
    if (found != rest->end()) {
        rest->erase(found);
    }
    return rest;
}

// A new list of the same elements with `item` in the place of the first that has its id, or at
// the end when none has: a list handed out is never changed.
template <class T>
std::shared_ptr<std::vector<std::shared_ptr<T>>> WithItem(const std::shared_ptr<std::vector<std::shared_ptr<T>>>& list,
                                                          const std::shared_ptr<T>& item)
{
    auto result = list ? std::make_shared<std::vector<std::shared_ptr<T>>>(*list)
                       : std::make_shared<std::vector<std::shared_ptr<T>>>();
    const auto found = std::find_if(result->begin(), result->end(), [&](const std::shared_ptr<T>& entry) {
        return entry && entry->GetId() == item->GetId();
    });
    if (found != result->end()) {
        *found = item;
    } else {
        result->push_back(item);
    }
    return result;
}

std::size_t LampsOf(const ScenePtr& scene)
{
    const LightListPtr lights = scene ? scene->GetLights() : nullptr;
    return lights ? lights->size() : 0;
}

template <class T>
bool HoldsId(const std::shared_ptr<std::vector<std::shared_ptr<T>>>& list, const std::string& id)
{
    return list && std::any_of(list->begin(), list->end(),
                               [&](const std::shared_ptr<T>& entry) { return entry && entry->GetId() == id; });
}

} // namespace

GroupResourceHandlers::GroupResourceHandlers(ResourceStores& stores, IResourceHandlerHost& host,
                                             bool activationOverride)
    : Stores(stores)
    , Host(host)
    , ActivationOverride(activationOverride)
    , Nodes(stores)
    , Scenes(stores, host)
{
}

void GroupResourceHandlers::AddZone(const JSONNode& resource)
{
    const std::string id = resource.get("id").as_string();
    const auto bridge = Host.GetBridge();
    if (id.empty() || !bridge) {
        return;
    }
    const ZoneListPtr before = bridge->GetZones();
    const ZonePtr known = Scenes.FindZone(id);
    if (!known && !Stores.limits.Admit("zone", before ? before->size() : 0, ResourceLimits::MaxZones)) {
        return;
    }
    auto zone = std::make_shared<Zone>();
    if (known) {
        // The bridge announces a zone it holds again: its scenes stay with it.
        zone->SetScenes(known->GetScenes());
    }
    zone->SetId(id);
    zone->SetIdV1(LightNodeReader::ParseIdV1(resource));
    if (resource.contains("metadata")) {
        const JSONNode& metadata = resource.get("metadata");
        zone->SetName(metadata.get("name").as_string());
        zone->SetArchetype(metadata.get("archetype") == "computer" ? ZONEARCHETYPE_COMPUTER : ZONEARCHETYPE_OTHER);
    }
    const JSONNode& services =
        resource.contains("children") ? resource.get("services") : resource.get("grouped_services");
    if (services.is_container()) {
        for (const JSONNode& service : services) {
            if (service.get("rtype") == "grouped_light") {
                zone->SetGroupedLightId(service.get("rid").as_string());
                break;
            }
        }
    }
    auto lights = std::make_shared<LightList>();
    Scenes.ParseChildLights(resource, *lights);
    zone->SetPhysicalLights(lights);

    bridge->SetZones(WithItem(before, zone));
    if (Host.IsFeedbackEnabled()) {
        Host.SendFeedback(FeedbackMessage::ID_ZONELIST_UPDATED);
    }
    Stores.zones[id] = ResourceShape::Stored("zone")->Copy(resource);
}

void GroupResourceHandlers::UpdateZone(const JSONNode& event)
{
    const std::string id = event.get("id").as_string();
    const ZonePtr current = id.empty() ? ZonePtr() : Scenes.FindZone(id);
    const auto bridge = Host.GetBridge();
    if (!current || !bridge) {
        return;
    }
    // Changed as a copy that then takes the zone's place: a reader sees the zone before or after.
    const auto zone = std::make_shared<Zone>(*current);
    bool changed = false;
    if (event.contains("metadata")) {
        const JSONNode& metadata = event.get("metadata");
        if (metadata.contains("name")) {
            const std::string name = metadata.get("name").as_string();
            changed = changed || name != zone->GetName();
            zone->SetName(name);
        }
        if (metadata.contains("archetype")) {
            const ZoneArchetype archetype = support::to_lower(metadata.get("archetype").as_string()) == "computer"
                                                ? ZONEARCHETYPE_COMPUTER
                                                : ZONEARCHETYPE_OTHER;
            changed = changed || archetype != zone->GetArchetype();
            zone->SetArchetype(archetype);
        }
    }
    auto lights = std::make_shared<LightList>();
    if (Scenes.ParseChildLights(event, *lights)) {
        zone->SetPhysicalLights(lights);
        changed = true;
    }
    bridge->SetZones(WithItem(bridge->GetZones(), zone));
    if (Host.IsFeedbackEnabled() && changed) {
        Host.SendFeedback(FeedbackMessage::ID_ZONELIST_UPDATED);
    }
}

void GroupResourceHandlers::DeleteZone(const JSONNode& event)
{
    const std::string id = event.get("id").as_string();
    Stores.zones.erase(id);
    // The zone's scenes leave the model with it.
    const ZonePtr zone = Scenes.FindZone(id);
    if (const SceneListPtr scenes = zone ? zone->GetScenes() : nullptr) {
        for (const ScenePtr& scene : *scenes) {
            Stores.sceneLamps -= std::min(Stores.sceneLamps, LampsOf(scene));
        }
    }
    const auto bridge = Host.GetBridge();
    if (const ZoneListPtr zones = bridge ? bridge->GetZones() : nullptr) {
        bridge->SetZones(WithoutFirst(*zones, id));
    }
    if (Host.IsFeedbackEnabled()) {
        Host.SendFeedback(FeedbackMessage::ID_ZONELIST_UPDATED);
    }
}

void GroupResourceHandlers::AddScene(const JSONNode& resource)
{
    const ZonePtr zone = Scenes.GetSceneZone(resource);
    if (!zone) {
        return;
    }
    const std::string id = resource.get("id").as_string();
    const auto stored = Stores.scenes.find(id);
    const bool known = stored != Stores.scenes.end();
    if (!known && !Stores.limits.Admit("scene", Stores.scenes.size(), ResourceLimits::MaxScenes)) {
        return;
    }
    ScenePtr scene;
    if (!Scenes.ParseScene(resource, scene)) {
        return;
    }
    // Announced again, perhaps for another zone: it leaves the zone it was in.
    const ZonePtr previous = known ? Scenes.GetSceneZone(stored->second) : nullptr;
    const ScenePtr replaced = previous ? previous->GetScene(id) : nullptr;
    if (!AdmitSceneLamps(replaced, scene)) {
        return;
    }
    if (replaced && previous != zone) {
        previous->SetScenes(WithoutFirst(*previous->GetScenes(), id));
    }
    zone->SetScenes(WithItem(zone->GetScenes(), scene));
    if (Host.IsFeedbackEnabled()) {
        Host.SendFeedback(FeedbackMessage::ID_ZONE_SCENELIST_UPDATED);
    }
    Stores.scenes[scene->GetId()] = ResourceShape::Stored("scene")->Copy(resource);
}

void GroupResourceHandlers::UpdateScene(const JSONNode& event)
{
    const ZonePtr zone = Scenes.GetSceneZone(event);
    if (!zone) {
        return;
    }
    const ScenePtr current = zone->GetScene(event.get("id").as_string());
    if (!current) {
        return;
    }
    // Changed as a copy that then takes the scene's place.
    ScenePtr scene = std::make_shared<Scene>(*current);
    if (!Scenes.ParseScene(event, scene) || !AdmitSceneLamps(current, scene)) {
        return;
    }
    zone->SetScenes(WithItem(zone->GetScenes(), scene));
    if (Host.IsFeedbackEnabled()) {
        Host.QueueFeedback(FeedbackMessage::ID_ZONE_SCENELIST_UPDATED);
    }
}

void GroupResourceHandlers::DeleteScene(const JSONNode& event)
{
    const ZonePtr zone = Scenes.GetSceneZone(event);
    if (!zone) {
        return;
    }
    const std::string id = event.get("id").as_string();
    const SceneListPtr before = zone->GetScenes();
    Stores.scenes.erase(id);
    const ScenePtr scene = before ? zone->GetScene(id) : nullptr;
    if (!scene) {
        return;
    }
    Stores.sceneLamps -= std::min(Stores.sceneLamps, LampsOf(scene));
    zone->SetScenes(WithoutFirst(*before, id));
    if (Host.IsFeedbackEnabled()) {
        Host.SendFeedback(FeedbackMessage::ID_ZONE_SCENELIST_UPDATED);
    }
}

bool GroupResourceHandlers::AdmitSceneLamps(const ScenePtr& replaced, const ScenePtr& scene)
{
    const std::size_t others = Stores.sceneLamps - std::min(Stores.sceneLamps, LampsOf(replaced));
    const std::size_t lamps = LampsOf(scene);
    // A scene that holds no more lamps than the one it replaces always fits.
    if (lamps > LampsOf(replaced) &&
        !Stores.limits.AdmitLamps("scene", others, lamps, ResourceLimits::MaxSceneLamps)) {
        return false;
    }
    Stores.sceneLamps = others + lamps;
    return true;
}

void GroupResourceHandlers::AddEntertainmentConfiguration(const JSONNode& resource)
{
    const auto bridge = Host.GetBridge();
    const JSONNode& id = resource.get("id");
    if (!bridge) {
        return;
    }
    if (id.type() != support::JSONType::String || id.as_string().empty()) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "AddEntertainmentConfiguration: resource without id skipped" << endl;
        return;
    }
    const GroupListPtr before = bridge->GetGroups();
    if (!HoldsId(before, id.as_string()) &&
        !Stores.limits.Admit("entertainment_configuration", before ? before->size() : 0,
                             ResourceLimits::MaxEntertainmentConfigurations)) {
        return;
    }
    bridge->SetGroups(WithItem(before, ParseEntertainmentConfiguration(resource)));
    UpdateBusyState();
    if (Host.IsFeedbackEnabled()) {
        Host.SendFeedback(FeedbackMessage::ID_GROUPLIST_UPDATED);
    }
}

GroupPtr GroupResourceHandlers::ParseEntertainmentConfiguration(const JSONNode& resource)
{
    auto group = std::make_shared<Group>();
    group->SetId(resource.get("id").as_string());
    ParseEntertainmentConfigurationName(resource, *group);
    ParseConfigurationType(resource, *group);
    ParseStatus(resource, *group);
    ParseStreamProxy(resource, *group);
    auto physicalLights = std::make_shared<LightList>();
    ParseLocations(resource, *group, physicalLights);
    auto channels = std::make_shared<LightList>();
    auto channelMap = std::make_shared<ChannelToPhysicalLightsMap>();
    ParseChannels(resource, channels, channelMap);
    group->SetPhysicalLights(physicalLights);
    group->SetLights(channels);
    group->SetChannelToPhysicalLightsMap(channelMap);
    return group;
}

bool GroupResourceHandlers::ParseEntertainmentConfigurationName(const JSONNode& resource, Group& group) const
{
    if (resource.contains("metadata")) {
        group.SetName(resource.get("metadata").get("name").as_string());
    } else if (resource.contains("name")) {
        group.SetName(resource.get("name").as_string());
    } else {
        return false;
    }
    return true;
}

bool GroupResourceHandlers::ParseConfigurationType(const JSONNode& resource, Group& group) const
{
    if (!resource.contains("configuration_type")) {
        return false;
    }
    group.SetClassType(ConfigurationTypeToClass(resource.get("configuration_type")));
    return true;
}

bool GroupResourceHandlers::ParseStatus(const JSONNode& resource, Group& group)
{
    const bool hasStatus = resource.contains("status");
    const bool hasStreamer = resource.contains("active_streamer");
    if (hasStatus) {
        group.SetActive(resource.get("status") == "active");
        if (!group.IsActive()) {
            group.SetOwner("");
            group.SetOwnerName("");
        }
    }
    if (hasStreamer) {
        const JSONNode& streamer = resource.get("active_streamer");
        if (streamer.contains("rid")) {
            const std::string owner = streamer.get("rid").as_string();
            group.SetOwner(owner);
            group.SetOwnerName(Host.GetOwnerName(owner, group.GetId()));
        } else {
            group.SetOwner("");
            group.SetOwnerName("");
        }
    }
    UpdateBusyState();
    return hasStatus || hasStreamer;
}

bool GroupResourceHandlers::ParseStreamProxy(const JSONNode& resource, Group& group) const
{
    if (!resource.contains("stream_proxy")) {
        return false;
    }
    const JSONNode& proxy = resource.get("stream_proxy");
    const auto bridge = Host.GetBridge();
    GroupProxyNode node;
    node.name = bridge ? bridge->GetName() : std::string();
    node.model = bridge ? bridge->GetModelId() : std::string();
    node.isReachable = true;
    if (proxy.contains("mode")) {
        node.mode = proxy.get("mode").as_string();
    }
    if (!proxy.contains("node")) {
        return false;
    }
    if (proxy.get("node").contains("rid")) {
        node.uri = proxy.get("node").get("rid").as_string();
    }
    const std::string deviceId = Nodes.GetDeviceIdByServiceId(node.uri);
    if (deviceId.empty()) {
        return false;
    }
    const JSONNode& device = *Stores.devices.Find(deviceId);
    auto connectivity = Stores.zigbeeConnectivities.find(Nodes.GetServiceIdOfDevice(deviceId, "zigbee_connectivity"));
    if (device.contains("metadata") && device.contains("product_data") &&
        connectivity != Stores.zigbeeConnectivities.end() && connectivity->second.contains("status")) {
        node.name = device.get("metadata").get("name").as_string();
        node.model = device.get("product_data").get("model_id").as_string();
        node.isReachable = connectivity->second.get("status") == "connected";
    }
    group.SetProxyNode(node);
    return true;
}

bool GroupResourceHandlers::ParseLocations(const JSONNode& resource, Group& group, const LightListPtr& lights) const
{
    if (!resource.contains("locations") || !lights || !resource.get("locations").contains("service_locations")) {
        return false;
    }
    const std::size_t first = lights->size();
    const JSONNode& serviceLocations = resource.get("locations").get("service_locations");
    if (serviceLocations.is_container()) {
        for (const JSONNode& location : serviceLocations) {
            const std::string lightId = Nodes.GetLightIdByServiceId(location.get("service").get("rid").as_string());
            const JSONNode* stored = Nodes.GetLightNodeById(lightId);
            if (!stored) {
                continue;
            }
            LightPtr light = Nodes.ParseLight(*stored);
            if (location.contains("positions")) {
                light->SetPosition(ReadPosition(location.get("positions").at(0)));
            } else if (location.contains("position")) {
                light->SetPosition(ReadPosition(location.get("position")));
            }
            lights->push_back(light);
        }
    }
    double sum = 0.0;
    int count = 0;
    bool on = false;
    for (std::size_t index = first; index < lights->size(); ++index) {
        const LightPtr& light = (*lights)[index];
        if (light->IsReachable()) {
            sum += light->GetBrightness();
            ++count;
            on = on || light->IsOn();
        }
    }
    group.SetBrightnessState((count > 0 ? sum / count : 0.0) / 100.0);
    group.SetOnState(on);
    return true;
}

bool GroupResourceHandlers::ParseChannels(const JSONNode& resource, const LightListPtr& channels,
                                          const ChannelToPhysicalLightsMapPtr& channelMap) const
{
    if (!resource.contains("channels") || !channels) {
        return false;
    }
    const JSONNode& list = resource.get("channels");
    if (list.is_container()) {
        for (const JSONNode& channel : list) {
            if (!channel.contains("members")) {
                continue;
            }
            const std::string channelId = std::to_string(channel.get("channel_id").as_int());
            auto light = std::make_shared<Light>();
            light->SetId(channelId);
            light->SetPosition(ReadPosition(channel.get("position")));
            channels->push_back(light);
            std::vector<std::string> lightIds;
            const JSONNode& members = channel.get("members");
            if (members.is_container()) {
                for (const JSONNode& member : members) {
                    const JSONNode& rid = member.get("service").get("rid");
                    if (rid.type() != support::JSONType::String) {
                        continue;
                    }
                    // A light the model left out (over the lights' bound) is not named either.
                    std::string lightId = Nodes.GetLightIdByServiceId(rid.as_string());
                    if (!lightId.empty() && Stores.lights.count(lightId) > 0) {
                        lightIds.push_back(std::move(lightId));
                    }
                }
            }
            if (channelMap) {
                channelMap->emplace(channelId, std::move(lightIds));
            }
        }
    }
    return true;
}

void GroupResourceHandlers::UpdateEntertainmentConfiguration(const JSONNode& event)
{
    const GroupPtr current = FindGroupById(event.get("id").as_string());
    const auto bridge = Host.GetBridge();
    if (!current || !bridge) {
        return;
    }
    // Changed as a copy that then takes the group's place: no reader sees new channels with the
    // old channel map, or an active group without its owner.
    const auto group = std::make_shared<Group>(*current);
    const bool named = ParseEntertainmentConfigurationName(event, *group);
    const bool typed = ParseConfigurationType(event, *group);
    const bool status = ParseStatus(event, *group);
    const bool proxy = ParseStreamProxy(event, *group);
    auto channels = std::make_shared<LightList>();
    auto channelMap = std::make_shared<ChannelToPhysicalLightsMap>();
    const bool channelsRead = ParseChannels(event, channels, channelMap);
    if (channelsRead) {
        group->SetLights(channels);
        group->SetChannelToPhysicalLightsMap(channelMap);
    }
    auto physicalLights = std::make_shared<LightList>();
    const bool locationsRead = ParseLocations(event, *group, physicalLights);
    if (locationsRead) {
        group->SetPhysicalLights(physicalLights);
    }
    bridge->SetGroups(WithItem(bridge->GetGroups(), group));
    UpdateBusyState();
    if (Host.IsFeedbackEnabled() && (named || typed || status || proxy)) {
        Host.SendFeedback(FeedbackMessage::ID_GROUPLIST_UPDATED);
    }
    if (Host.IsFeedbackEnabled() && (channelsRead || locationsRead)) {
        Host.SendFeedback(FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED);
    }
}

void GroupResourceHandlers::DeleteEntertainmentConfiguration(const JSONNode& event)
{
    const auto bridge = Host.GetBridge();
    const GroupListPtr groups = bridge ? bridge->GetGroups() : nullptr;
    if (!groups) {
        return;
    }
    const std::string id = event.get("id").as_string();
    bridge->SetGroups(WithoutFirst(*groups, id));
    UpdateBusyState();
    if (!Host.IsFeedbackEnabled()) {
        return;
    }
    Host.SendFeedback(FeedbackMessage::ID_GROUPLIST_UPDATED);
    if (bridge->GetSelectedGroup() == id) {
        bridge->SetSelectedGroup("");
        Host.SendFeedback(FeedbackMessage::ID_SELECT_GROUP);
    }
}

void GroupResourceHandlers::UpdateBusyState()
{
    const auto bridge = Host.GetBridge();
    if (!bridge || bridge->IsStreaming()) {
        return;
    }
    const long long freeSessions = static_cast<long long>(bridge->GetMaxNoStreamingSessions()) -
                                   static_cast<long long>(bridge->GetActiveGroupCount());
    const GroupPtr selected = bridge->FindSelectedGroup();
    const bool ownStream = selected && selected->IsActive() && ActivationOverride;
    bridge->SetIsBusy(freeSessions < 1 && !ownStream);
}

GroupPtr GroupResourceHandlers::FindGroupById(const std::string& id) const
{
    const auto bridge = Host.GetBridge();
    const GroupListPtr groups = bridge ? bridge->GetGroups() : nullptr;
    if (!groups) {
        return {};
    }
    for (const GroupPtr& group : *groups) {
        if (group && group->GetId() == id) {
            return group;
        }
    }
    return {};
}

} // namespace qirstream
