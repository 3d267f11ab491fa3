#include "qirstream/retrieval/LightNodeReader.h"

#include "qirstream/retrieval/ResourceLimits.h"

#include "support/log/Log.h"

#include <cmath>

namespace qirstream {

using support::JSONNode;
using namespace support::log;

namespace {

// Elements of a value walked as a list: an object's members, an array's
// elements, nothing for any other value.
const JSONNode::Children& ElementsOf(const JSONNode& node)
{
    static const JSONNode::Children none;
    return node.is_container() ? node.children() : none;
}

} // namespace

LightNodeReader::LightNodeReader(const ResourceStores& stores)
    : Stores(stores)
{
}

const JSONNode* LightNodeReader::GetLightNodeById(const std::string& id) const
{
    auto found = Stores.lights.find(id);
    if (found == Stores.lights.end()) {
        Log::instance << Component::Wrapper << Level::Warning << "GetLightNodeById: light not found: " << id << endl;
        return nullptr;
    }
    return &found->second;
}

LightPtr LightNodeReader::ParseLight(const JSONNode& resource) const
{
    std::string name;
    std::string archetype;
    if (resource.contains("metadata")) {
        const JSONNode& metadata = resource.get("metadata");
        name = metadata.get("name").as_string();
        archetype = metadata.get("archetype").as_string();
    }

    double brightness = 0.0;
    if (resource.contains("dimming")) {
        // A "dimming" without "brightness" counts as 0.
        brightness = resource.get("dimming").get("brightness").as_float();
    }
    // A light without "on" counts as off.
    const bool on = resource.get("on").get("on").as_bool();

    double x = 0.0;
    double y = 0.0;
    ParseXy(resource, x, y);

    Colors gradient;
    int pointsCapable = 0;
    ParseGradient(resource, gradient, pointsCapable, brightness);

    const std::string id = resource.get("id").as_string();

    bool dynamic = false;
    bool dynamicEnabled = false;
    if (resource.contains("dynamics")) {
        const JSONNode& dynamics = resource.get("dynamics");
        if (dynamics.contains("status_values")) {
            for (const JSONNode& value : ElementsOf(dynamics.get("status_values"))) {
                if (value.as_string() == "dynamic_palette") {
                    dynamic = true;
                    break;
                }
            }
        }
        if (dynamics.contains("status")) {
            dynamicEnabled = dynamics.get("status").as_string() != "none";
        }
    }

    const LampTexts texts = ShareTexts(id, GetModelOfLight(id), archetype, ParseIdV1(resource));
    auto light = std::make_shared<Light>(id, Location(0.0, 0.0, 0.0), name, std::string(), std::string(), true, on,
                                         pointsCapable);
    light->SetModel(texts.model);
    light->SetArchetype(texts.archetype);
    light->SetIdV1(texts.idV1);
    light->SetBrightness(brightness);
    light->SetColor(Color::FromXY(x, y, brightness, 100.0));
    light->SetGradient(gradient);
    light->SetDynamic(dynamic);
    light->SetDynamicEnabled(dynamicEnabled);
    light->SetReachable(IsLightReachable(id));
    return light;
}

std::string LightNodeReader::GetModelOfLight(const std::string& lightId) const
{
    const JSONNode* device = Stores.devices.Find(Stores.devices.DeviceOf(lightId));
    if (!device) {
        return {};
    }
    const JSONNode& productData = device->get("product_data");
    return productData.contains("model_id") ? productData.get("model_id").as_string() : "unknown";
}

LightNodeReader::LampTexts LightNodeReader::ShareTexts(const std::string& lightId, const std::string& model,
                                                       const std::string& archetype, const std::string& idV1) const
{
    std::lock_guard<std::mutex> lock(TextsMutex);
    const auto found = Texts.find(lightId);
    if (found != Texts.end() && found->second.model.Get() == model && found->second.archetype.Get() == archetype &&
        found->second.idV1.Get() == idV1) {
        return found->second;
    }
    if (found == Texts.end() && Texts.size() >= ResourceLimits::MaxLights) {
        // Lamps the bridge no longer holds are let go with the rest.
        Texts.clear();
    }
    LampTexts texts{SharedText(model), SharedText(archetype), SharedText(idV1)};
    Texts[lightId] = texts;
    return texts;
}

bool LightNodeReader::IsLightReachable(const std::string& lightId) const
{
    const std::string connectivityId = GetZigbeeConnectivityIdByServiceId(lightId);
    if (connectivityId.empty()) {
        return false;
    }
    // A connectivity that the device lists but the bridge did not send counts
    // as not connected.
    auto found = Stores.zigbeeConnectivities.find(connectivityId);
    return found != Stores.zigbeeConnectivities.end() && found->second.get("status") == "connected";
}

bool LightNodeReader::ParseXy(const JSONNode& node, double& x, double& y)
{
    if (!node.contains("color") || !node.get("color").contains("xy")) {
        return false;
    }
    const JSONNode& xy = node.get("color").get("xy");
    x = xy.get("x").as_float();
    y = xy.get("y").as_float();
    return true;
}

bool LightNodeReader::ParseGradient(const JSONNode& node, Colors& colors, int& pointsCapable, double brightness)
{
    if (!node.contains("gradient")) {
        return false;
    }
    const JSONNode& gradient = node.get("gradient");
    pointsCapable = gradient.contains("points_capable") ? static_cast<int>(gradient.get("points_capable").as_int()) : 0;
    if (!gradient.contains("points")) {
        return false;
    }
    for (const JSONNode& point : ElementsOf(gradient.get("points"))) {
        double x = 0.0;
        double y = 0.0;
        if (ParseXy(point, x, y)) {
            colors.push_back(Color::FromXY(x, y, brightness, 100.0));
        }
    }
    return true;
}

std::string LightNodeReader::ParseIdV1(const JSONNode& resource)
{
    const std::string idV1 = resource.get("id_v1").as_string();
    const auto slash = idV1.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return idV1.substr(slash + 1);
}

std::string LightNodeReader::GetDeviceIdByServiceId(const std::string& serviceId) const
{
    return Stores.devices.DeviceOf(serviceId);
}

std::string LightNodeReader::GetServiceIdOfDevice(const std::string& deviceId, const std::string& serviceType) const
{
    if (deviceId.empty()) {
        return {};
    }
    const JSONNode* device = Stores.devices.Find(deviceId);
    if (!device) {
        return {};
    }
    for (const JSONNode& service : ElementsOf(device->get("services"))) {
        if (service.get("rtype") == serviceType) {
            return service.get("rid").as_string();
        }
    }
    return {};
}

std::string LightNodeReader::GetLightIdByServiceId(const std::string& serviceId) const
{
    const std::string deviceId = GetDeviceIdByServiceId(serviceId);
    return deviceId.empty() ? std::string() : GetServiceIdOfDevice(deviceId, "light");
}

std::string LightNodeReader::GetZigbeeConnectivityIdByServiceId(const std::string& serviceId) const
{
    const std::string deviceId = GetDeviceIdByServiceId(serviceId);
    return deviceId.empty() ? std::string() : GetServiceIdOfDevice(deviceId, "zigbee_connectivity");
}

bool LightNodeReader::GetEntertainmentNodeOfDevice(const std::string& serviceType, const JSONNode& device,
                                                   JSONNode& out) const
{
    const JSONNode& services = device.get("services");
    if (!services.is_array()) {
        return false;
    }
    for (const JSONNode& service : services) {
        if (service.get("rtype") == serviceType) {
            auto found = Stores.entertainments.find(service.get("rid").as_string());
            if (found != Stores.entertainments.end()) {
                out = found->second;
            }
            return true;
        }
    }
    return false;
}

LightPtr LightNodeReader::FirstLightWithId(const LightListPtr& lights, const std::string& id)
{
    if (lights) {
        for (const LightPtr& light : *lights) {
            if (light && light->GetId() == id) {
                return light;
            }
        }
    }
    return {};
}

bool LightNodeReader::UpdateGroupOnState(const GroupPtr& group)
{
    bool on = false;
    if (const LightListPtr lights = group->GetPhysicalLights()) {
        for (const LightPtr& light : *lights) {
            if (light && light->IsReachable()) {
                on = on || light->IsOn();
            }
        }
    }
    const bool changed = group->GetOnState() != on;
    group->SetOnState(on);
    return changed;
}

bool LightNodeReader::UpdateGroupBrightness(const GroupPtr& group)
{
    double mean = 0.0;
    const LightListPtr lights = group->GetPhysicalLights();
    if (lights && !lights->empty()) {
        double sum = 0.0;
        int count = 0;
        for (const LightPtr& light : *lights) {
            if (light && light->IsReachable()) {
                sum += light->GetBrightness();
                ++count;
            }
        }
        mean = sum / (count > 0 ? count : 1);
    }
    const bool changed = std::fabs(group->GetBrightnessState() * 100.0 - mean) > 0.1;
    group->SetBrightnessState(mean / 100.0);
    return changed;
}

} // namespace qirstream
