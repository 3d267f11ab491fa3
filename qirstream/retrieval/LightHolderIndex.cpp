#include "qirstream/retrieval/LightHolderIndex.h"

#include <unordered_set>

namespace qirstream {

const std::vector<LightHolderIndex::Holder>& LightHolderIndex::Of(const Bridge& bridge, const std::string& lightId)
{
    static const std::vector<Holder> none;
    const GroupListPtr groups = bridge.GetGroups();
    const ZoneListPtr zones = bridge.GetZones();
    if (!Built || groups != Groups || zones != Zones) {
        Build(groups, zones);
    }
    const auto found = Holders.find(lightId);
    return found == Holders.end() ? none : found->second;
}

void LightHolderIndex::Forget()
{
    Built = false;
    Groups.reset();
    Zones.reset();
    Holders.clear();
}

void LightHolderIndex::Build(const GroupListPtr& groups, const ZoneListPtr& zones)
{
    Holders.clear();
    Built = true;
    Groups = groups;
    Zones = zones;
    if (groups) {
        for (const GroupPtr& group : *groups) {
            Add(group, false);
        }
    }
    if (zones) {
        for (const ZonePtr& zone : *zones) {
            Add(zone, true);
        }
    }
}

void LightHolderIndex::Add(const GroupPtr& group, bool zone)
{
    const LightListPtr lights = group ? group->GetPhysicalLights() : nullptr;
    if (!lights) {
        return;
    }
    std::unordered_set<std::string> seen;
    for (const LightPtr& light : *lights) {
        if (light && seen.insert(light->GetId()).second) {
            Holders[light->GetId()].push_back({group, light, zone});
        }
    }
}

} // namespace qirstream
