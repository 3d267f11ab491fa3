#include "Source/Light/QirAPI.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "qirstream/model/BridgeAddress.h"

#include <algorithm>
#include <cstdio>

namespace Qir {
namespace {

constexpr const char* simulatorAddress = "127.0.0.1";

qirstream::GroupList CopyGroups(const qirstream::Bridge& bridge) {
    return bridge.GetGroups() ? *bridge.GetGroups() : qirstream::GroupList{};
}

}  // namespace

// ---- connecting ----

void QirAPI::NotePairingWithSimulator(qirstream::QirStream& sdk) {
    const auto known = sdk.GetKnownBridges();
    if (!mUseSimulator || !known) {
        return;
    }
    for (const auto& bridge : *known) {
        if (bridge && bridge->GetIpAddress() == simulatorAddress && bridge->IsAuthorized()) {
            mPairedWithSimulator = true;
        }
    }
}

void QirAPI::Connect(bool async) {
    const auto current = GetSdk();
    if (!current) {
        return;
    }
    // A first run in simulator mode connects to the simulator's address; once it has paired there,
    // a later connect (after a wake, a network change) uses the key it got, so that the areas the
    // bridge reports streamed by the program stay the program's own.
    if (mUseSimulator && !mWasUsingSimulator && !mPairedWithSimulator) {
        async ? current->ConnectToBridgeWithIpAsync(simulatorAddress)
              : current->ConnectToBridgeWithIp(simulatorAddress);
    } else {
        async ? current->ConnectToBridgeAsync() : current->ConnectToBridge();
    }
}

void QirAPI::ConnectToNewBridge() {
    const auto current = GetSdk();
    if (!current) {
        return;
    }
    if (mUseSimulator) {
        current->ConnectToBridgeWithIpAsync(simulatorAddress);
    } else {
        current->ConnectToNewBridgeAsync();
    }
}

bool QirAPI::ConnectToKnownBridge(const std::string& bridgeId) {
    const auto current = GetSdk();
    const auto known = current ? current->GetKnownBridges() : nullptr;
    if (!known) {
        return false;
    }
    for (const auto& bridge : *known) {
        if (bridge && bridge->GetId() == bridgeId) {
            current->SetManualBridgeAsync(bridge);
            return true;
        }
    }
    return false;
}

void QirAPI::ConnectToBridgeWithIp(const std::string& address) {
    const auto current = GetSdk();
    // Only address literals (with an optional port) become bridge URLs.
    if (current && qirstream::BridgeAddress::UrlAuthority(address, "")) {
        current->ConnectToBridgeWithIpAsync(address);
    }
}

void QirAPI::DeleteAllBridges(bool deleteFile) {
    if (deleteFile) {
        std::remove(BridgeFilePath().c_str());
        return;
    }
    if (const auto current = GetSdk()) {
        current->ResetAll();
    }
}

int32_t QirAPI::GetKnownBridgeCount() {
    const auto current = GetSdk();
    const auto known = current ? current->GetKnownBridges() : nullptr;
    return known ? static_cast<int32_t>(known->size()) : 0;
}

void QirAPI::Activate(bool async) {
    if (const auto current = GetSdk()) {
        async ? current->ActivateAsync() : current->Activate();
    }
}

void QirAPI::Deactivate(bool async) {
    if (const auto current = GetSdk()) {
        async ? current->DeactivateAsync() : current->Deactivate();
    }
}

std::shared_ptr<qirstream::QirStream> QirAPI::GetStream() {
    return GetSdk();
}

std::string QirAPI::GetActiveBridgeName() {
    const auto bridge = ActiveBridge();
    return bridge ? bridge->GetName() : std::string();
}

bool QirAPI::IsActiveBridgeVornV2() {
    const auto bridge = ActiveBridge();
    return bridge && bridge->IsVornV2();
}

// ---- areas ----

bool QirAPI::SelectArea(int32_t index, bool async) {
    std::string groupId;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        mSelectedIndex = index;
        if (!IsValidIndex(index)) {
            return false;
        }
        groupId = mAreas[static_cast<std::size_t>(index)].Id;
    }
    // The selection may wait for the bridge: without the area lock, so the light synchronisers
    // keep reading the selected area meanwhile.
    if (const auto current = GetSdk()) {
        async ? current->SelectGroupByIdAsync(groupId) : current->SelectGroupById(groupId);
    }
    return true;
}

bool QirAPI::AreSelectedAreaLightsReachable(std::string& unreachableLightName) {
    const auto group = GetSelectedAreaGroup();
    const auto lights = group ? group->GetPhysicalLights() : nullptr;
    if (!lights) {
        return true;
    }
    for (const auto& light : *lights) {
        if (!light->IsReachable()) {
            unreachableLightName = light->GetName();
            return false;
        }
    }
    return true;
}

int32_t QirAPI::GetReachableLightCount(const qirstream::GroupPtr& group) {
    if (!group || !group->GetPhysicalLights()) {
        return 0;
    }
    const auto held = group->GetPhysicalLights();
    const auto& lights = *held;
    return static_cast<int32_t>(
        std::count_if(lights.begin(), lights.end(), [](const qirstream::LightPtr& l) { return l->IsReachable(); }));
}

bool QirAPI::HasDynamicLights(const std::string& groupId) {
    const auto bridge = ActiveBridge();
    const auto group = bridge ? bridge->FindGroup(groupId) : nullptr;
    if (!group || !group->GetPhysicalLights()) {
        return false;
    }
    const auto held = group->GetPhysicalLights();
    const auto& lights = *held;
    return std::any_of(lights.begin(), lights.end(),
                       [](const qirstream::LightPtr& l) { return l->IsDynamicEnabled(); });
}

// ---- zones ----

void QirAPI::LinkAreaToZone(int32_t index, const std::string& zoneId) {
    std::string areaId;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        if (!IsValidIndex(index) || !mAreas[static_cast<std::size_t>(index)].LinkedZoneId.empty()) {
            return;
        }
        areaId = mAreas[static_cast<std::size_t>(index)].Id;
    }
    std::string linked = zoneId;
    if (linked.empty()) {
        // The zone creation waits for the bridge, outside the area lock.
        const auto bridge = ActiveBridge();
        const auto controller = GetController();
        if (bridge && controller) {
            linked = controller->CreateZone(bridge->FindGroup(areaId));
        }
    }
    std::lock_guard<std::mutex> lock(mAreaMutex);
    // The list may have been rebuilt meanwhile: store into the same area, found again by its id.
    for (auto& area : mAreas) {
        if (area.Id == areaId && area.LinkedZoneId.empty()) {
            area.LinkedZoneId = linked;
            break;
        }
    }
    UpdateConfig();
}

void QirAPI::DeleteAreaZone(int32_t index) {
    std::string zoneId;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        if (!IsValidIndex(index)) {
            return;
        }
        zoneId = mAreas[static_cast<std::size_t>(index)].LinkedZoneId;
    }
    if (const auto controller = GetController()) {
        controller->DeleteZone(zoneId, false);
    }
}

std::string QirAPI::FindAreaZone(int32_t index) {
    const auto current = GetSdk();
    std::string areaId;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        if (!current || !IsValidIndex(index)) {
            return {};
        }
        areaId = mAreas[static_cast<std::size_t>(index)].Id;
    }
    const std::string selectedZone = SelectedZoneId();
    if (!selectedZone.empty()) {
        return selectedZone;
    }
    const auto bridge = current->GetActiveBridge();
    const auto group = bridge ? bridge->FindGroup(areaId) : nullptr;
    if (!group || !group->GetPhysicalLights() || group->GetPhysicalLights()->empty() || !bridge->GetZones()) {
        return {};
    }
    const auto groupList = group->GetPhysicalLights();
    const auto& groupLights = *groupList;
    const auto zones = bridge->GetZones();
    for (const auto& zone : *zones) {
        if (!zone || zone->GetArchetype() != qirstream::ZONEARCHETYPE_COMPUTER || !zone->GetPhysicalLights() ||
            zone->GetPhysicalLights()->size() != groupLights.size() || zone->GetName() != group->GetName()) {
            continue;
        }
        const auto zoneList = zone->GetPhysicalLights();
        const auto& zoneLights = *zoneList;
        const bool all = std::all_of(groupLights.begin(), groupLights.end(), [&](const qirstream::LightPtr& light) {
            return std::any_of(zoneLights.begin(), zoneLights.end(),
                               [&](const qirstream::LightPtr& z) { return z->GetId() == light->GetId(); });
        });
        if (all) {
            return zone->GetId();
        }
    }
    return {};
}

qirstream::LightListPtr QirAPI::GetLinkedZoneLights() {
    const std::string zoneId = SelectedZoneId();
    const auto bridge = ActiveBridge();
    const auto zone = bridge && !zoneId.empty() ? bridge->FindZone(zoneId) : nullptr;
    return zone ? zone->GetPhysicalLights() : nullptr;
}

qirstream::SceneListPtr QirAPI::GetLinkedZoneScenes() {
    const std::string zoneId = SelectedZoneId();
    const auto bridge = ActiveBridge();
    const auto zone = bridge && !zoneId.empty() ? bridge->FindZone(zoneId) : nullptr;
    return zone ? zone->GetScenes() : nullptr;
}

qirstream::LightListPtr QirAPI::GetSelectedAreaLights() {
    const auto group = GetSelectedAreaGroup();
    return group ? group->GetPhysicalLights() : nullptr;
}

// ---- scenes ----

void QirAPI::CreatePaletteScene(const std::string& name, const std::vector<PaletteColor>& palette,
                                const std::string& imageId) {
    const auto group = GetSelectedAreaGroup();
    const auto controller = GetController();
    if (!group || !controller || palette.empty() || !group->GetPhysicalLights()) {
        return;
    }
    qirstream::LightList sorted = *group->GetPhysicalLights();
    std::sort(sorted.begin(), sorted.end(), [](const qirstream::LightPtr& a, const qirstream::LightPtr& b) {
        return a->GetPosition().GetX() < b->GetPosition().GetX();
    });
    SceneLightStates states;
    std::vector<std::string> seen;
    std::size_t cursor = 0;
    for (const auto& light : sorted) {
        if (std::find(seen.begin(), seen.end(), light->GetId()) != seen.end()) {
            continue;
        }
        seen.push_back(light->GetId());
        const PaletteColor& color = palette[cursor];
        states[light->GetId()] = SceneLightState{100.0f * color.Brightness, {{color.X, color.Y}}, true};
        cursor = (cursor + 1) % palette.size();
    }
    controller->CreateScene(SelectedZoneId(), name, states, imageId);
}

void QirAPI::CreateScene(const std::string& name, const SceneLightStates& states, const std::string& imageId) {
    if (const auto controller = GetController()) {
        controller->CreateScene(SelectedZoneId(), name, states, imageId);
    }
}

void QirAPI::DeleteScene(const std::string& sceneId) {
    if (const auto controller = GetController()) {
        controller->DeleteScene(sceneId);
    }
}

void QirAPI::UpdateScene(const std::string& sceneId, const SceneLightStates& states, const std::string& name) {
    if (const auto controller = GetController()) {
        controller->UpdateScene(sceneId, states, name);
    }
}

void QirAPI::RecallScene(const std::string& sceneId) {
    const std::string zoneId = SelectedZoneId();
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    const auto zone = bridge ? bridge->FindZone(zoneId) : nullptr;
    const auto scene = zone ? zone->GetScene(sceneId) : nullptr;
    if (!scene || !controller || !bridge->GetGroups()) {
        Util::Log("[QirAPI::RecallScene] Scene %s not recalled: %s\n", sceneId.c_str(),
                  !bridge       ? "no bridge"
                  : !zone       ? "the area's zone is not on the bridge"
                  : !scene      ? "the zone has no such scene"
                  : !controller ? "no light controller"
                                : "the bridge has no areas");
        return;
    }
    for (const auto& group : CopyGroups(*bridge)) {
        if (scene->GetLights()) {
            controller->SyncGroupLightStates(group, *scene->GetLights(), true);
        }
        SetAreaLightState(group->GetId(), group->GetOnState(), group->GetBrightnessState());
    }
    controller->RecallScene(zoneId, sceneId);
}

void QirAPI::RecallDynamicScene(const std::string& sceneId) {
    if (const auto controller = GetController()) {
        controller->RecallDynamicScene(SelectedZoneId(), sceneId);
    }
}

void QirAPI::SetAreaScene(const std::string& sceneId) {
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    if (!bridge || !controller) {
        return;
    }
    controller->SetScene(sceneId);
    for (const auto& group : CopyGroups(*bridge)) {
        SetAreaLightState(group->GetId(), group->GetOnState(), group->GetBrightnessState());
    }
}

void QirAPI::SetAreaBrightnessAndColor(double brightness, double x, double y) {
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    if (!bridge || !controller) {
        return;
    }
    controller->SetBrightnessAndColor(brightness, x, y, false);
    for (const auto& group : CopyGroups(*bridge)) {
        SetAreaLightState(group->GetId(), group->GetOnState(), group->GetBrightnessState());
    }
}

// ---- lights and areas as a whole ----

void QirAPI::SetLightBrightness(const std::string& lightId, float brightness) {
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    if (!bridge || !controller || !bridge->GetGroups()) {
        return;
    }
    for (const auto& group : CopyGroups(*bridge)) {
        QirGroupLightController::UpdateLocalLightBrightness(lightId, group, brightness);
        SetAreaBrightnessState(group->GetId(), group->GetBrightnessState());
    }
    controller->SetLightBrightness(SelectedZoneId(), lightId, brightness);
}

void QirAPI::SetLightColor(const std::string& lightId, double x, double y) {
    const auto controller = GetController();
    if (!controller) {
        return;
    }
    QirGroupLightController::UpdateLocalLightColor(lightId, GetSelectedAreaGroup(), x, y);
    controller->SetLightColor(SelectedZoneId(), lightId, x, y);
}

void QirAPI::SetLightGradient(const std::string& lightId, const Gradient& gradient) {
    const auto controller = GetController();
    if (!controller) {
        return;
    }
    QirGroupLightController::UpdateLocalLightGradient(lightId, GetSelectedAreaGroup(), gradient);
    controller->SetLightGradient(SelectedZoneId(), lightId, gradient);
}

void QirAPI::SetLightColorAndBrightness(const std::string& lightId, double x, double y, double brightness) {
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    if (!bridge || !controller || !bridge->GetGroups()) {
        return;
    }
    for (const auto& group : CopyGroups(*bridge)) {
        QirGroupLightController::UpdateLocalLightColorAndBrightness(lightId, group, x, y, brightness);
        SetAreaLightState(group->GetId(), group->GetOnState(), group->GetBrightnessState());
    }
    controller->SetLightColorAndBrightness(SelectedZoneId(), lightId, x, y, brightness);
}

void QirAPI::SetLightOn(const std::string& lightId, bool on) {
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    if (!bridge || !controller || !bridge->GetGroups()) {
        return;
    }
    for (const auto& group : CopyGroups(*bridge)) {
        QirGroupLightController::UpdateLocalLightOn(lightId, group, on);
        SetAreaOnState(group->GetId(), group->GetOnState());
    }
    controller->SetLightOn(SelectedZoneId(), lightId, on);
}

void QirAPI::SetAreaBrightness(double brightness) {
    ChangeSelectedArea({[&](QirGroupLightController& controller) { controller.SetBrightness(brightness); },
                        [&](QirGroupLightController& controller, const qirstream::GroupPtr& selected) {
                            controller.UpdateLocalBrightness(selected, brightness);
                        },
                        [&](QirGroupLightController& controller, const std::string& zoneId) {
                            controller.SetZoneBrightness(zoneId, brightness);
                        },
                        [this](const qirstream::GroupPtr& group) {
                            SetAreaBrightnessState(group->GetId(), group->GetBrightnessState());
                        }});
}

void QirAPI::SetAreaOn(bool on) {
    ChangeSelectedArea(
        {[&](QirGroupLightController& controller) { controller.SetOn(on); },
         [&](QirGroupLightController& controller, const qirstream::GroupPtr& selected) {
             controller.UpdateLocalOnState(selected, on);
         },
         [&](QirGroupLightController& controller, const std::string& zoneId) { controller.SetZoneOn(zoneId, on); },
         [this](const qirstream::GroupPtr& group) { SetAreaOnState(group->GetId(), group->GetOnState()); }});
}

void QirAPI::ChangeSelectedArea(const AreaChange& change) {
    const std::string zoneId = SelectedZoneId();
    const auto bridge = ActiveBridge();
    const auto controller = GetController();
    if (!bridge || !controller || !bridge->GetGroups()) {
        return;
    }
    const qirstream::GroupList groups = CopyGroups(*bridge);
    if (zoneId.empty()) {
        change.applyToBridge(*controller);
        for (const auto& group : groups) {
            change.publishState(group);
        }
        return;
    }
    const auto selected = GetSelectedAreaGroup();
    if (!selected) {
        return;
    }
    change.applyLocally(*controller, selected);
    const qirstream::LightList lights =
        selected->GetPhysicalLights() ? *selected->GetPhysicalLights() : qirstream::LightList{};
    for (const auto& group : groups) {
        if (group != selected) {
            controller->SyncGroupLightStates(group, lights, false);
        }
    }
    for (const auto& group : groups) {
        change.publishState(group);
    }
    change.sendToZone(*controller, zoneId);
}

}  // namespace Qir
