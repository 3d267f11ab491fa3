#include "qirstream/retrieval/LightHolderIndex.h"

#include <algorithm>
#include <unordered_set>

namespace qirstream {

const std::vector<LightHolderIndex::Holder>& LightHolderIndex::Of(const Bridge& bridge, const std::string& lightId)
{
    static const std::vector<Holder> none;
    Follow(Groups, bridge.GetGroups(), false);
    Follow(Zones, bridge.GetZones(), true);
    const auto found = ByLight.find(lightId);
    if (found == ByLight.end()) {
        return none;
    }
    Sort(found->second);
    return found->second.holders;
}

template <class List>
void LightHolderIndex::Follow(std::shared_ptr<List>& held, const std::shared_ptr<List>& now, bool zone)
{
    if (held == now) {
        return;
    }
    std::unordered_set<const Group*> listed;
    if (now) {
        for (std::size_t place = 0; place < now->size(); ++place) {
            const auto& group = (*now)[place];
            if (!group || !listed.insert(group.get()).second) {
                continue;
            }
            if (Places.count(group.get()) == 0) {
                Add(group, zone);
            }
            Places[group.get()] = place;
        }
    }
    if (held) {
        for (const auto& group : *held) {
            if (group && listed.count(group.get()) == 0 && Places.count(group.get()) > 0) {
                Remove(group);
            }
        }
    }
    held = now;
    ++Order;
}

void LightHolderIndex::Add(const GroupPtr& group, bool zone)
{
    const LightListPtr lights = group->GetPhysicalLights();
    if (!lights) {
        return;
    }
    std::unordered_set<std::string> seen;
    for (const LightPtr& light : *lights) {
        if (light && seen.insert(light->GetId()).second) {
            ByLight[light->GetId()].holders.push_back({group, light, zone});
        }
    }
}

void LightHolderIndex::Remove(const GroupPtr& group)
{
    Places.erase(group.get());
    const LightListPtr lights = group->GetPhysicalLights();
    if (!lights) {
        return;
    }
    for (const LightPtr& light : *lights) {
        const auto found = light ? ByLight.find(light->GetId()) : ByLight.end();
        if (found == ByLight.end()) {
            continue;
        }
        std::vector<Holder>& holders = found->second.holders;
        holders.erase(std::remove_if(holders.begin(), holders.end(),
                                     [&group](const Holder& holder) { return holder.group == group; }),
                      holders.end());
        if (holders.empty()) {
            ByLight.erase(found);
        }
    }
}

void LightHolderIndex::Sort(Holders& holders) const
{
    if (holders.order == Order) {
        return;
    }
    const auto key = [this](const Holder& holder) {
        return std::make_pair(holder.zone, Places.at(holder.group.get()));
    };
    std::sort(holders.holders.begin(), holders.holders.end(),
              [&key](const Holder& left, const Holder& right) { return key(left) < key(right); });
    holders.order = Order;
}

} // namespace qirstream
