#include <algorithm>

#include "BridgeState.h"
#include "V2Renderer.h"

namespace bridgesim {

bool BridgeState::renameArea(const std::string& areaId, const std::string& name) {
    bool found = false;
    edit([&](BridgeModel& model) -> std::vector<std::string> {
        Area* area = model.findArea(areaId);
        if (!area)
            return {};
        found = true;
        area->name = name;
        return {EventHub::makeEvent("update", {V2Renderer(model).areaNameUpdate(*area)})};
    });
    return found;
}

bool BridgeState::deleteArea(const std::string& areaId) {
    bool found = false;
    edit([&](BridgeModel& model) -> std::vector<std::string> {
        const auto area =
            std::find_if(model.areas.begin(), model.areas.end(), [&](const Area& a) { return a.id == areaId; });
        if (area == model.areas.end())
            return {};
        found = true;
        const std::string gone = V2Renderer(model).removed("entertainment_configuration", areaId);
        deletedAreas_.emplace_back(static_cast<size_t>(area - model.areas.begin()), *area);
        deletedAreas_.back().second.owner.clear();
        model.areas.erase(area);
        return {EventHub::makeEvent("delete", {gone})};
    });
    return found;
}

bool BridgeState::restoreArea(const std::string& areaId) {
    bool found = false;
    edit([&](BridgeModel& model) -> std::vector<std::string> {
        const auto kept = std::find_if(deletedAreas_.begin(), deletedAreas_.end(),
                                       [&](const auto& entry) { return entry.second.id == areaId; });
        if (kept == deletedAreas_.end() || model.findArea(areaId))
            return {};
        found = true;
        const auto at = model.areas.begin() + static_cast<std::ptrdiff_t>(std::min(kept->first, model.areas.size()));
        const Area& area = *model.areas.insert(at, kept->second);
        deletedAreas_.erase(kept);
        return {EventHub::makeEvent("add", {V2Renderer(model).area(area)})};
    });
    return found;
}

}  // namespace bridgesim
