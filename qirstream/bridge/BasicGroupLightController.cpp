#include "qirstream/bridge/BasicGroupLightController.h"

#include "qirstream/model/Bridge.h"
#include "support/json/JSONNode.h"
#include "support/json/JSONWriter.h"

#include <cmath>
#include <map>
#include <tuple>

namespace qirstream {

namespace {

using support::JSONNode;

struct PresetValues {
    double brightness;
    double x;
    double y;
};

const std::map<IBasicGroupLightController::LightPreset, PresetValues> presets = {
    {IBasicGroupLightController::LIGHT_PRESET_0, {0.567, 0.5018, 0.4152}},
    {IBasicGroupLightController::LIGHT_PRESET_1, {1.0, 0.445, 0.4067}},
    {IBasicGroupLightController::LIGHT_PRESET_2, {1.0, 0.369, 0.3719}},
    {IBasicGroupLightController::LIGHT_PRESET_3, {1.0, 0.3143, 0.3301}},
};

long long BriValue(double brightness)
{
    return std::lround(brightness * 254);
}

JSONNode XyArray(double x, double y)
{
    JSONNode xy = JSONNode::make_array("xy");
    xy.push_back(JSONNode::make_number("", x));
    xy.push_back(JSONNode::make_number("", y));
    return xy;
}

JSONNode OnObject(bool on)
{
    JSONNode node = JSONNode::make_object("on");
    node.push_back(JSONNode::make_bool("on", on));
    return node;
}

JSONNode DimmingObject(double brightness)
{
    JSONNode node = JSONNode::make_object("dimming");
    node.push_back(JSONNode::make_number("brightness", brightness * 100));
    return node;
}

JSONNode ColorObject(double x, double y)
{
    JSONNode xy = JSONNode::make_object("xy");
    xy.push_back(JSONNode::make_number("x", x));
    xy.push_back(JSONNode::make_number("y", y));
    JSONNode color = JSONNode::make_object("color");
    color.push_back(xy);
    return color;
}

JSONNode Object(std::initializer_list<JSONNode> members)
{
    JSONNode node = JSONNode::make_object();
    for (const JSONNode& member : members) {
        node.push_back(member);
    }
    return node;
}

bool IsBlack(const Color& color)
{
    return color.GetR() == 0 && color.GetG() == 0 && color.GetB() == 0;
}

} // namespace

BasicGroupLightController::BasicGroupLightController(std::shared_ptr<IBridgeHttpClient> client)
    : httpClient(std::move(client))
{
}

void BasicGroupLightController::SetActiveBridge(std::shared_ptr<Bridge> bridge)
{
    std::lock_guard<std::mutex> lock(mutex);
    activeBridge = std::move(bridge);
}

std::shared_ptr<Bridge> BasicGroupLightController::ActiveBridge()
{
    std::lock_guard<std::mutex> lock(mutex);
    return activeBridge;
}

std::shared_ptr<Bridge> BasicGroupLightController::ReadyBridge()
{
    auto bridge = ActiveBridge();
    if (!bridge || !bridge->IsAuthenticated() || !bridge->IsSelectedGroupFound()) {
        return nullptr;
    }
    return bridge;
}

void BasicGroupLightController::SetOn(bool on)
{
    auto bridge = ReadyBridge();
    if (!bridge) {
        return;
    }
    if (!bridge->IsVornV2()) {
        SendToGroup(bridge, Object({JSONNode::make_bool("on", on)}));
        return;
    }
    SendToLights(
        bridge, [this, on](const GroupPtr& group) { UpdateLocalOnState(group, on); },
        [on](Light& light) { light.SetOn(on); }, Object({OnObject(on)}));
}

void BasicGroupLightController::SetBrightness(double brightness)
{
    auto bridge = ReadyBridge();
    if (!bridge) {
        return;
    }
    if (!bridge->IsVornV2()) {
        SendToGroup(bridge, Object({JSONNode::make_integer("bri", BriValue(brightness))}));
        return;
    }
    SendToLights(
        bridge, [this, brightness](const GroupPtr& group) { UpdateLocalBrightness(group, brightness); },
        [brightness](Light& light) { light.SetBrightness(brightness * 100); }, Object({DimmingObject(brightness)}));
}

void BasicGroupLightController::SetColor(double x, double y)
{
    auto bridge = ReadyBridge();
    if (!bridge) {
        return;
    }
    if (!bridge->IsVornV2()) {
        SendToGroup(bridge, Object({XyArray(x, y)}));
        return;
    }
    SendToLights(
        bridge,
        [this, x, y](const GroupPtr& group) { UpdateLocalColor(group, true, x, y, group->GetBrightnessState()); }, {},
        Object({ColorObject(x, y)}));
}

void BasicGroupLightController::SetPreset(LightPreset preset, bool keepOnState)
{
    auto entry = presets.find(preset);
    if (entry == presets.end()) {
        return;
    }
    const PresetValues& values = entry->second;
    SetBrightnessAndColor(values.brightness, values.x, values.y, keepOnState);
}

void BasicGroupLightController::SetBrightnessAndColor(double brightness, double x, double y, bool keepOnState)
{
    auto bridge = ReadyBridge();
    if (!bridge) {
        return;
    }
    if (!bridge->IsVornV2()) {
        JSONNode body = JSONNode::make_object();
        if (!keepOnState) {
            body.push_back(JSONNode::make_bool("on", true));
        }
        body.push_back(JSONNode::make_integer("bri", BriValue(brightness)));
        body.push_back(XyArray(x, y));
        SendToGroup(bridge, body);
        return;
    }
    JSONNode body = Object({ColorObject(x, y), DimmingObject(brightness)});
    if (!keepOnState) {
        body.push_back(OnObject(true));
    }
    SendToLights(
        bridge, [this, brightness, x, y](const GroupPtr& group) { UpdateLocalColor(group, true, x, y, brightness); },
        {}, body);
}

void BasicGroupLightController::SetScene(const std::string& sceneId)
{
    auto bridge = ActiveBridge();
    if (!bridge || bridge->IsVornV2()) {
        return;
    }
    const std::string url = GetGroupActionUrl();
    if (!url.empty()) {
        SendPutRequest(bridge, url, Object({JSONNode::make_string("scene", sceneId)}));
    }
}

std::string BasicGroupLightController::GetGroupActionUrl()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!activeBridge || !activeBridge->IsAuthenticated() || !activeBridge->IsSelectedGroupFound()) {
        return {};
    }
    return activeBridge->GetSelectedGroupActionUrl();
}

void BasicGroupLightController::SendToGroup(const std::shared_ptr<Bridge>& bridge, const JSONNode& body)
{
    const std::string url = GetGroupActionUrl();
    if (!url.empty()) {
        SendPutRequest(bridge, url, body);
    }
}

void BasicGroupLightController::SendToLights(const std::shared_ptr<Bridge>& bridge,
                                             const std::function<void(const GroupPtr&)>& updateModel,
                                             const LightStep& beforeSend, const JSONNode& body)
{
    GroupPtr selected = bridge->FindGroup(bridge->GetSelectedGroup());
    const LightListPtr selectedLights = selected ? selected->GetPhysicalLights() : nullptr;
    if (!selectedLights) {
        return;
    }
    const LightList lights = *selectedLights;
    updateModel(selected);
    const std::string resourceUrl = bridge->GetApiUrl(true, false) + "/light/";
    for (const LightPtr& light : lights) {
        if (beforeSend) {
            beforeSend(*light);
        }
        SendPutRequest(bridge, resourceUrl + light->GetId(), body);
    }
    if (const GroupListPtr groups = bridge->GetGroups()) {
        for (const GroupPtr& group : *groups) {
            if (group != selected) {
                SyncGroupLightStates(group, lights, false);
            }
        }
    }
}

void BasicGroupLightController::SendPutRequest(const std::shared_ptr<Bridge>& bridge, const std::string& url,
                                               const JSONNode& body)
{
    httpClient->ExecuteHttpRequest(bridge, "PUT", url,
                                   support::JSONWriter::write(body, support::NumberForm::SixDecimals), false, {});
}

void BasicGroupLightController::UpdateLocalOnState(const GroupPtr& group, bool on)
{
    const LightListPtr lights = group ? group->GetPhysicalLights() : nullptr;
    if (!lights) {
        return;
    }
    group->SetOnState(on);
    for (const LightPtr& light : *lights) {
        light->SetOn(on);
    }
}

void BasicGroupLightController::UpdateLocalBrightness(const GroupPtr& group, double brightness)
{
    const LightListPtr lights = group ? group->GetPhysicalLights() : nullptr;
    if (!lights) {
        return;
    }
    group->SetBrightnessState(brightness);
    for (const LightPtr& light : *lights) {
        light->SetBrightness(brightness * 100);
    }
}

void BasicGroupLightController::UpdateLocalColor(const GroupPtr& group, bool setLightBrightness, double x, double y,
                                                 double brightness)
{
    const LightListPtr lights = group ? group->GetPhysicalLights() : nullptr;
    if (!lights) {
        return;
    }
    for (const LightPtr& light : *lights) {
        light->SetColor(Color::FromXY(x, y, brightness, 1.0));
        if (setLightBrightness) {
            light->SetBrightness(brightness * 100);
        }
    }
    group->SetBrightnessState(brightness);
}

void BasicGroupLightController::SyncGroupLightStates(const GroupPtr& target, const LightList& sources, bool copyColor)
{
    const LightListPtr targetHolder = target ? target->GetPhysicalLights() : nullptr;
    if (!targetHolder) {
        return;
    }
    const LightList targetLights = *targetHolder;
    double sum = 0;
    int count = 0;
    bool anyOn = false;
    for (const LightPtr& source : sources) {
        LightPtr match;
        for (const LightPtr& candidate : targetLights) {
            if (candidate->GetId() == source->GetId()) {
                match = candidate;
                break;
            }
        }
        if (!match) {
            continue;
        }
        if (copyColor) {
            if (!IsBlack(source->GetColor())) {
                double luminance = 0;
                double x = 0;
                double y = 0;
                source->GetColor().GetXY(luminance, x, y);
                match->SetColor(source->GetColor());
                match->SetBrightness(luminance);
            }
            match->SetGradient(source->GetGradient());
        } else {
            match->SetBrightness(source->GetBrightness());
        }
        match->SetOn(source->IsOn());
        if (match->IsReachable()) {
            sum += match->GetBrightness() / 100;
            ++count;
            anyOn = anyOn || match->IsOn();
        }
    }
    if (count > 0) {
        target->SetOnState(anyOn);
        target->SetBrightnessState(sum / count);
    }
}

} // namespace qirstream
