#include "qirstream/retrieval/LightResourceHandlers.h"

#include "support/helpers/StringHelpers.h"
#include "support/log/Log.h"

#include <algorithm>
#include <unordered_map>

namespace qirstream {

using support::JSONNode;
using namespace support::log;

namespace {

// The "id" of a resource; empty (with a warning naming the handler) when it
// is missing or not a text.
std::string RequireId(const JSONNode& resource, const char* handler)
{
    const JSONNode& id = resource.get("id");
    if (id.type() != support::JSONType::String || id.as_string().empty()) {
        Log::instance << Component::Wrapper << Level::Warning << handler << ": resource without id skipped" << endl;
        return {};
    }
    return id.as_string();
}

bool ListsService(const JSONNode& device, const std::string& rtype)
{
    const JSONNode& services = device.get("services");
    if (!services.is_container()) {
        return false;
    }
    for (const JSONNode& service : services) {
        if (service.get("rtype") == rtype) {
            return true;
        }
    }
    return false;
}

// Writes `value` as the member `name` of `node`, replacing an older one.
void SetMember(JSONNode& node, const std::string& name, JSONNode value)
{
    if (!node.is_object()) {
        node = JSONNode::make_object(node.name());
    }
    value.set_name(name);
    if (JSONNode* member = node.find(name)) {
        *member = std::move(value);
    } else {
        node.push_back(std::move(value));
    }
}

JSONNode& MemberObject(JSONNode& node, const std::string& name)
{
    if (!node.find(name) || !node.find(name)->is_object()) {
        SetMember(node, name, JSONNode::make_object());
    }
    return *node.find(name);
}

} // namespace

// What one light update event carries.
struct LightResourceHandlers::LightChange {
    bool name = false;
    bool on = false;
    bool brightness = false;
    bool color = false;
    bool gradient = false;
    bool dynamics = false;
    std::string nameValue;
    bool onValue = false;
    double brightnessValue = 0.0;
    double x = 0.0;
    double y = 0.0;
    bool dynamicValue = false;
};

LightResourceHandlers::LightResourceHandlers(ResourceStores& stores, IResourceHandlerHost& host)
    : Stores(stores)
    , Host(host)
    , Nodes(stores)
{
}

void LightResourceHandlers::AddDevice(const JSONNode& device)
{
    const std::string id = RequireId(device, "AddDevice");
    if (id.empty()) {
        return;
    }
    if ((ListsService(device, "light") || ListsService(device, "bridge")) &&
        Admit(Stores.devices.Devices(), id, "device", ResourceLimits::MaxDevices)) {
        Stores.devices.Put(id, device);
    }
}

void LightResourceHandlers::UpdateDevice(const JSONNode& event)
{
    const std::string id = event.get("id").as_string();
    const JSONNode* stored = Stores.devices.Find(id);
    if (!stored) {
        Log::instance << Component::Wrapper << Level::Warning << "UpdateDevice: device not found: " << id << endl;
        return;
    }
    std::string kind;
    for (const JSONNode& service : stored->get("services")) {
        if (service.get("rtype") == "bridge" || service.get("rtype") == "light") {
            kind = service.get("rtype").as_string();
            break;
        }
    }
    if (!event.contains("metadata")) {
        return;
    }
    const std::string name = event.get("metadata").get("name").as_string();
    const auto bridge = Host.GetBridge();
    if (kind == "bridge") {
        if (bridge && name != bridge->GetName()) {
            bridge->SetName(name);
            JSONNode renamed = *stored;
            SetMember(MemberObject(renamed, "metadata"), "name", JSONNode::make_string("", name));
            Stores.devices.Put(id, std::move(renamed));
            Host.SendFeedback(FeedbackMessage::ID_BRIDGE_CHANGED);
        }
    } else if (kind == "light") {
        JSONNode lightEvent = event;
        SetMember(lightEvent, "id", JSONNode::make_string("", Nodes.GetServiceIdOfDevice(id, "light")));
        UpdateLight(lightEvent);
    }
}

void LightResourceHandlers::DeleteDevice(const JSONNode& device)
{
    Stores.devices.Erase(device.get("id").as_string());
}

void LightResourceHandlers::AddZigbeeConnectivity(const JSONNode& connectivity)
{
    const std::string id = RequireId(connectivity, "AddZigbeeConnectivity");
    if (!id.empty() && !Nodes.GetDeviceIdByServiceId(id).empty() &&
        Admit(Stores.zigbeeConnectivities, id, "zigbee_connectivity", ResourceLimits::MaxZigbeeConnectivities)) {
        Stores.zigbeeConnectivities[id] = connectivity;
    }
}

void LightResourceHandlers::UpdateZigbeeConnectivity(const JSONNode& event)
{
    const std::string id = event.get("id").as_string();
    auto stored = Stores.zigbeeConnectivities.find(id);
    if (stored == Stores.zigbeeConnectivities.end() || !event.contains("status")) {
        Log::instance << Component::Wrapper << Level::Warning
                      << "UpdateZigbeeConnectivity: zigbee connectivity not found: " << id << endl;
        return;
    }
    SetMember(stored->second, "status", event.get("status"));
    const bool connected = stored->second.get("status") == "connected";
    const std::string lightId = Nodes.GetLightIdByServiceId(id);
    const auto bridge = Host.GetBridge();
    if (lightId.empty() || !bridge) {
        return;
    }
    const GroupPtr selected = bridge->FindSelectedGroup();
    bool selectedHoldsLight = false;
    for (const LightHolderIndex::Holder& holder : Holders.Of(*bridge, lightId)) {
        if (!holder.zone) {
            holder.light->SetReachable(connected);
            selectedHoldsLight = selectedHoldsLight || holder.group == selected;
        }
    }
    if (Host.IsFeedbackEnabled() && selectedHoldsLight) {
        Host.SendFeedback(FeedbackMessage::ID_LIGHTS_UPDATED);
    }
}

void LightResourceHandlers::DeleteZigbeeConnectivity(const JSONNode& connectivity)
{
    Stores.zigbeeConnectivities.erase(connectivity.get("id").as_string());
}

void LightResourceHandlers::AddBridge(const JSONNode& resource)
{
    Stores.bridgeResource = resource;
    const std::string deviceId = Nodes.GetDeviceIdByServiceId(resource.get("id").as_string());
    const auto bridge = Host.GetBridge();
    if (deviceId.empty() || !bridge) {
        return;
    }
    const JSONNode& device = *Stores.devices.Find(deviceId);
    if (device.contains("metadata")) {
        bridge->SetName(device.get("metadata").get("name").as_string());
    }
    bridge->SetModelId(device.get("product_data").get("model_id").as_string());
    bridge->SetId(support::to_upper(resource.get("bridge_id").as_string()));

    int sessions = 1;
    JSONNode entertainment = JSONNode::make_object();
    if (Nodes.GetEntertainmentNodeOfDevice("entertainment", device, entertainment) &&
        entertainment.contains("max_streams")) {
        sessions = static_cast<int>(entertainment.get("max_streams").as_int());
    }
    bridge->SetMaxNoStreamingSessions(sessions);
}

void LightResourceHandlers::AddEntertainment(const JSONNode& entertainment)
{
    const std::string id = RequireId(entertainment, "AddEntertainment");
    if (!id.empty() && Admit(Stores.entertainments, id, "entertainment", ResourceLimits::MaxEntertainments)) {
        Stores.entertainments[id] = entertainment;
    }
}

void LightResourceHandlers::DeleteEntertainment(const JSONNode& entertainment)
{
    Stores.entertainments.erase(entertainment.get("id").as_string());
}

void LightResourceHandlers::AddLight(const JSONNode& light)
{
    const std::string id = RequireId(light, "AddLight");
    if (!id.empty() && Admit(Stores.lights, id, "light", ResourceLimits::MaxLights)) {
        Stores.lights[id] = light;
    }
}

LightResourceHandlers::LightChange LightResourceHandlers::ApplyToStoredLight(const JSONNode& event,
                                                                             JSONNode& stored) const
{
    // Every member the event carries is applied, not only the first one.
    LightChange change;
    const JSONNode& metadata = event.get("metadata");
    if (metadata.contains("name")) {
        change.name = true;
        change.nameValue = metadata.get("name").as_string();
        SetMember(MemberObject(stored, "metadata"), "name", metadata.get("name"));
    }
    const JSONNode& on = event.get("on");
    if (on.contains("on")) {
        change.on = true;
        change.onValue = on.get("on").as_bool();
        SetMember(MemberObject(stored, "on"), "on", on.get("on"));
    }
    const JSONNode& dimming = event.get("dimming");
    if (dimming.contains("brightness")) {
        change.brightness = true;
        change.brightnessValue = dimming.get("brightness").as_float();
        SetMember(MemberObject(stored, "dimming"), "brightness", dimming.get("brightness"));
    }
    if (LightNodeReader::ParseXy(event, change.x, change.y)) {
        change.color = true;
        SetMember(MemberObject(stored, "color"), "xy", event.get("color").get("xy"));
    }
    const JSONNode& dynamics = event.get("dynamics");
    if (dynamics.contains("status")) {
        change.dynamics = true;
        change.dynamicValue = !(dynamics.get("status") == "none");
        SetMember(MemberObject(stored, "dynamics"), "status", dynamics.get("status"));
    }
    if (event.contains("gradient")) {
        change.gradient = true;
        SetMember(stored, "gradient", event.get("gradient"));
    }
    return change;
}

void LightResourceHandlers::ApplyToLight(const LightChange& change, const JSONNode& event, Light& light,
                                         bool& colorChanged) const
{
    if (change.name) {
        light.SetName(change.nameValue);
    }
    if (change.on) {
        light.SetOn(change.onValue);
    }
    if (change.brightness) {
        light.SetBrightness(change.brightnessValue);
    }
    if (colorChanged) {
        // Without "color" the light keeps its colour: a gradient-only update
        // must not turn it black.
        if (change.color) {
            const Color before = light.GetColor();
            light.SetColor(Color::FromXY(change.x, change.y, light.GetBrightness(), 100.0));
            colorChanged = !(light.GetColor() == before);
        }
        if (light.GetPointsCapable() > 1 && change.gradient) {
            Colors gradient;
            int pointsCapable = 0;
            LightNodeReader::ParseGradient(event, gradient, pointsCapable, light.GetBrightness());
            colorChanged = gradient != light.GetGradient();
            light.SetGradient(gradient);
        }
    }
}

void LightResourceHandlers::UpdateLight(const JSONNode& event)
{
    const std::string id = event.get("id").as_string();
    auto stored = Stores.lights.find(id);
    if (stored == Stores.lights.end()) {
        Log::instance << Component::Wrapper << Level::Warning << "GetLightNodeById: light not found: " << id << endl;
        Log::instance << Component::Wrapper << Level::Warning << "UpdateLight: light not found: " << id << endl;
        return;
    }
    const LightChange change = ApplyToStoredLight(event, stored->second);
    bool colorChanged = change.color || change.gradient;

    const auto bridge = Host.GetBridge();
    if (!bridge) {
        return;
    }
    const GroupPtr selected = bridge->FindSelectedGroup();
    bool selectedHoldsLight = false;
    bool groupStateChanged = false;
    // Groups come first: what they leave of colorChanged is what every zone starts from.
    for (const LightHolderIndex::Holder& holder : Holders.Of(*bridge, id)) {
        if (holder.zone) {
            bool zoneColorChanged = colorChanged;
            ApplyToLight(change, event, *holder.light, zoneColorChanged);
            continue;
        }
        ApplyToLight(change, event, *holder.light, colorChanged);
        if (change.dynamics) {
            holder.light->SetDynamicEnabled(change.dynamicValue);
        }
        selectedHoldsLight = selectedHoldsLight || holder.group == selected;
        if (Deferring) {
            DeferredGroups.push_back(holder.group);
        } else {
            groupStateChanged = UpdateGroupState(holder.group) || groupStateChanged;
        }
    }
    if (Host.IsFeedbackEnabled() && groupStateChanged) {
        Host.QueueFeedback(FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED);
    }
    if (Host.IsFeedbackEnabled() && selectedHoldsLight && !change.on && !change.brightness &&
        (change.name || colorChanged || change.dynamics)) {
        Host.QueueFeedback(FeedbackMessage::ID_LIGHTS_UPDATED);
    }
}

void LightResourceHandlers::DeleteLight(const JSONNode& event)
{
    // The groups are replaced below by copies: the state that the updates before this delete give
    // them is worked out now, on the groups the copies are made of, not later on groups no list holds.
    SettleDeferredGroups();
    const std::string id = event.get("id").as_string();
    Stores.lights.erase(id);
    const auto bridge = Host.GetBridge();
    const GroupListPtr groups = bridge ? bridge->GetGroups() : nullptr;
    if (!groups) {
        return;
    }
    // Each group that held the light is replaced by a copy without it.
    std::unordered_map<const Group*, GroupPtr> replacements;
    for (const LightHolderIndex::Holder& holder : Holders.Of(*bridge, id)) {
        if (holder.zone) {
            continue;
        }
        const LightListPtr lights = holder.group->GetPhysicalLights();
        if (!lights) {
            continue;
        }
        auto remaining = std::make_shared<LightList>();
        for (const LightPtr& light : *lights) {
            if (!light || light->GetId() != id) {
                remaining->push_back(light);
            }
        }
        auto copy = std::make_shared<Group>(*holder.group);
        copy->SetPhysicalLights(remaining);
        LightNodeReader::UpdateGroupOnState(copy);
        replacements[holder.group.get()] = copy;
    }
    if (replacements.empty()) {
        return;
    }
    auto replaced = std::make_shared<GroupList>(*groups);
    for (GroupPtr& group : *replaced) {
        const auto found = replacements.find(group.get());
        if (found != replacements.end()) {
            group = found->second;
        }
    }
    bridge->SetGroups(replaced);
    Host.QueueFeedback(FeedbackMessage::ID_LIGHTS_UPDATED);
}

void LightResourceHandlers::BeginLightUpdates()
{
    Deferring = true;
    DeferredGroups.clear();
}

void LightResourceHandlers::EndLightUpdates()
{
    Deferring = false;
    SettleDeferredGroups();
}

void LightResourceHandlers::SettleDeferredGroups()
{
    std::sort(DeferredGroups.begin(), DeferredGroups.end());
    DeferredGroups.erase(std::unique(DeferredGroups.begin(), DeferredGroups.end()), DeferredGroups.end());
    bool groupStateChanged = false;
    for (const GroupPtr& group : DeferredGroups) {
        groupStateChanged = UpdateGroupState(group) || groupStateChanged;
    }
    DeferredGroups.clear();
    if (Host.IsFeedbackEnabled() && groupStateChanged) {
        Host.QueueFeedback(FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED);
    }
}

bool LightResourceHandlers::UpdateGroupState(const GroupPtr& group)
{
    const bool onChanged = LightNodeReader::UpdateGroupOnState(group);
    const bool brightnessChanged = LightNodeReader::UpdateGroupBrightness(group);
    return onChanged || brightnessChanged;
}

bool LightResourceHandlers::Admit(const ResourceMap& stored, const std::string& id, const std::string& type,
                                  std::size_t limit)
{
    return stored.count(id) > 0 || Stores.limits.Admit(type, stored.size(), limit);
}

} // namespace qirstream
