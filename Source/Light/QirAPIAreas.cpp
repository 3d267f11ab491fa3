#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Light/QirAPI.h"
#include "Source/Platform/Log.h"

#include <algorithm>

namespace Qir {
namespace {

int32_t PhysicalLightCount(const qirstream::Group& group) {
    return group.GetPhysicalLights() ? static_cast<int32_t>(group.GetPhysicalLights()->size()) : 0;
}

void CopyGroupInto(const qirstream::Group& group, EntertainmentArea& area) {
    area.Id = group.GetId();
    area.Name = group.GetName();
    area.OwnerDisplayName = group.GetOwnerDisplayName();
    area.Owner = group.GetOwner();
    area.OnState = group.GetOnState();
    area.BrightnessState = group.GetBrightnessState();
    area.LightCount = PhysicalLightCount(group);
}

}  // namespace

qirstream::BridgePtr QirAPI::ActiveBridge() const {
    const auto current = GetSdk();
    return current ? current->GetActiveBridge() : nullptr;
}

bool QirAPI::IsValidIndex(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < mAreas.size();
}

void QirAPI::RebuildAreas() {
    if (!mConfiguration) {
        return;
    }
    mAreasReady = true;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        const auto bridge = ActiveBridge();
        TakeStoredAreas(bridge ? bridge->GetId() : std::string());
        mStoredAreasPending = true;
    }
    RefreshAreas(true);
    SyncLinkedZones();
}

void QirAPI::TakeStoredAreas(const std::string& bridgeId) {
    mAreas.clear();
    const auto& entries = mConfiguration->GetCoreConfig().GetEntertainmentGroups();
    for (std::size_t i = 0; i < entries.Size(); ++i) {
        const auto& entry = entries[i];
        if (!entry.GetBridgeId().empty() && entry.GetBridgeId() != bridgeId) {
            continue;
        }
        EntertainmentArea area;
        area.Id = entry.GetId();
        area.Brightness = entry.GetBrightness();
        area.LinkedZoneId = entry.GetLinkedZoneId();
        mAreas.push_back(area);
    }
}

void QirAPI::RefreshAreas(bool notify) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        const auto bridge = ActiveBridge();
        if (!bridge || !mConfiguration) {
            return;
        }
        // The lists of a read that failed, or that is still on its way, say nothing of the
        // bridge's areas and zones: they are shown, but the stored areas stay as they are until a
        // read has succeeded, and are taken up again then.
        const bool read = bridge->AreListsRead();
        if (!read) {
            mStoredAreasPending = true;
        } else if (mStoredAreasPending) {
            TakeStoredAreas(bridge->GetId());
            mStoredAreasPending = false;
            notify = true;
        }
        const qirstream::GroupListPtr groups = bridge->GetGroups();
        const std::string selectedGroup = bridge->GetSelectedGroup();
        auto& entries = mConfiguration->GetCoreConfig().GetEntertainmentGroups();
        mSelectedIndex = -1;

        const qirstream::GroupList groupList = groups ? *groups : qirstream::GroupList{};
        for (const auto& group : groupList) {
            if (!group) {
                continue;
            }
            auto found = std::find_if(mAreas.begin(), mAreas.end(),
                                      [&](const EntertainmentArea& area) { return area.Id == group->GetId(); });
            if (found != mAreas.end()) {
                CopyGroupInto(*group, *found);
                if (read && !found->LinkedZoneId.empty() && !bridge->FindZone(found->LinkedZoneId)) {
                    found->LinkedZoneId.clear();
                }
                continue;
            }
            EntertainmentArea area;
            area.Brightness = 1.0f;
            CopyGroupInto(*group, area);
            for (std::size_t i = 0; i < entries.Size(); ++i) {
                if (entries[i].GetId() == group->GetId()) {
                    area.LinkedZoneId = entries[i].GetLinkedZoneId();
                    break;
                }
            }
            mAreas.push_back(area);
            changed = true;
        }
        const auto removed = std::remove_if(mAreas.begin(), mAreas.end(), [&](const EntertainmentArea& area) {
            return std::none_of(groupList.begin(), groupList.end(),
                                [&](const qirstream::GroupPtr& group) { return group && group->GetId() == area.Id; });
        });
        if (removed != mAreas.end()) {
            changed = true;
            mAreas.erase(removed, mAreas.end());
        }
        for (std::size_t i = 0; i < mAreas.size(); ++i) {
            if (mAreas[i].Id == selectedGroup) {
                mSelectedIndex = static_cast<int32_t>(i);
                break;
            }
        }
        if (mSelectedIndex < 0) {
            Util::Print("Current entertainment is invalid!\n");
        }
        UpdateConfig();
    }
    if (changed || notify) {
        for (const auto& listener : mAreaListeners) {
            listener();
        }
    }
}

void QirAPI::SyncLinkedZones() {
    const auto current = GetSdk();
    const auto controller = GetController();
    const auto bridge = ActiveBridge();
    if (!current || !controller || !bridge || !bridge->AreListsRead()) {
        return;
    }
    std::vector<EntertainmentArea> linked;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        for (const auto& area : mAreas) {
            if (!area.LinkedZoneId.empty()) {
                linked.push_back(area);
            }
        }
    }
    const qirstream::GroupListPtr groups = current->GetGroups();
    for (const auto& area : linked) {
        qirstream::GroupPtr group;
        if (groups) {
            for (const auto& candidate : *groups) {
                if (candidate && candidate->GetId() == area.Id) {
                    group = candidate;
                    break;
                }
            }
        }
        const auto zone = bridge->FindZone(area.LinkedZoneId);
        if (!group || !zone) {
            continue;
        }
        std::vector<std::string> groupIds;
        if (const auto lights = group->GetPhysicalLights()) {
            for (const auto& light : *lights) {
                groupIds.push_back(light->GetId());
            }
        }
        std::vector<std::string> zoneIds;
        if (const auto lights = zone->GetPhysicalLights()) {
            for (const auto& light : *lights) {
                zoneIds.push_back(light->GetId());
            }
        }
        const auto missingFrom = [](const std::vector<std::string>& ids, const std::vector<std::string>& in) {
            return std::any_of(ids.begin(), ids.end(),
                               [&](const std::string& id) { return std::find(in.begin(), in.end(), id) == in.end(); });
        };
        if (missingFrom(groupIds, zoneIds) || missingFrom(zoneIds, groupIds)) {
            controller->UpdateZoneLights(zone->GetId(), groupIds);
        }
        if (zone->GetName() != area.Name) {
            controller->RenameZone(zone->GetId(), area.Name);
        }
        if (zone->GetArchetype() != qirstream::ZONEARCHETYPE_COMPUTER) {
            controller->SetZoneArchetype(zone->GetId(), 0);
        }
    }
}

void QirAPI::WriteAreasToConfig() {
    if (!mConfiguration || mStoredAreasPending) {
        return;
    }
    auto& entries = mConfiguration->GetCoreConfig().GetEntertainmentGroups();
    const auto bridge = ActiveBridge();
    const std::string bridgeId = bridge ? bridge->GetId() : std::string();
    for (std::size_t i = entries.Size(); i > 0; --i) {
        const std::string& owner = entries[i - 1].GetBridgeId();
        if (owner.empty() || owner == bridgeId) {
            entries.Remove(i - 1);
        }
    }
    for (const auto& area : mAreas) {
        entries.Add(Core::Config::EntertainmentGroup(area.Id, area.LinkedZoneId, bridgeId, area.Brightness.load()));
    }
}

qirstream::GroupPtr QirAPI::GetSelectedAreaGroup() {
    std::string groupId;
    {
        std::lock_guard<std::mutex> lock(mAreaMutex);
        const int32_t index = mSelectedIndex;
        if (!IsValidIndex(index)) {
            return nullptr;
        }
        groupId = mAreas[static_cast<std::size_t>(index)].Id;
    }
    const auto bridge = ActiveBridge();
    return bridge ? bridge->FindGroup(groupId) : nullptr;
}

void QirAPI::SetAreaBrightnessState(const std::string& groupId, double brightnessState) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    for (auto& area : mAreas) {
        if (area.Id == groupId) {
            area.BrightnessState = brightnessState;
            return;
        }
    }
}

void QirAPI::SetAreaOnState(const std::string& groupId, bool onState) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    for (auto& area : mAreas) {
        if (area.Id == groupId) {
            area.OnState = onState;
            return;
        }
    }
}

void QirAPI::SetAreaLightState(const std::string& groupId, bool onState, double brightnessState) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    for (auto& area : mAreas) {
        if (area.Id == groupId) {
            area.OnState = onState;
            area.BrightnessState = brightnessState;
            return;
        }
    }
}

int32_t QirAPI::GetAreaCount() {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    return static_cast<int32_t>(mAreas.size());
}

void QirAPI::GetAreas(int32_t& selected, std::vector<EntertainmentArea>& out) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    selected = mSelectedIndex;
    out = mAreas;
}

int32_t QirAPI::GetSelectedAreaIndex() {
    return mSelectedIndex;
}

int32_t QirAPI::GetCurrentAreaIndex() {
    return mSelectedIndex;
}

EntertainmentArea QirAPI::GetSelectedArea() {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    const int32_t index = mSelectedIndex;
    return IsValidIndex(index) ? mAreas[static_cast<std::size_t>(index)] : mEmptyArea;
}

float QirAPI::GetSelectedAreaBrightness() {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    const int32_t index = mSelectedIndex;
    return IsValidIndex(index) ? mAreas[static_cast<std::size_t>(index)].Brightness.load()
                               : mEmptyArea.Brightness.load();
}

bool QirAPI::GetArea(int32_t index, EntertainmentArea& area) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    if (!IsValidIndex(index)) {
        return false;
    }
    area = mAreas[static_cast<std::size_t>(index)];
    return true;
}

int32_t QirAPI::GetAreaIndex(const std::string& groupId) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    for (std::size_t i = 0; i < mAreas.size(); ++i) {
        if (mAreas[i].Id == groupId) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void QirAPI::SetSelectedAreaBrightness(float brightness) {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    const int32_t index = mSelectedIndex;
    if (IsValidIndex(index)) {
        mAreas[static_cast<std::size_t>(index)].Brightness = brightness;
        UpdateConfig();
    }
}

std::string QirAPI::SelectedZoneId() {
    std::lock_guard<std::mutex> lock(mAreaMutex);
    const int32_t index = mSelectedIndex;
    return IsValidIndex(index) ? mAreas[static_cast<std::size_t>(index)].LinkedZoneId : std::string();
}

}  // namespace Qir
