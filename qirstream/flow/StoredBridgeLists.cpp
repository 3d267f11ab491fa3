#include "qirstream/flow/StoredBridgeLists.h"

namespace qirstream {

void StoredBridgeLists::Remember(const QirStreamData& stored)
{
    ById.clear();
    const BridgeListPtr bridges = stored.GetBridges();
    if (!bridges) {
        return;
    }
    for (const BridgePtr& bridge : *bridges) {
        if (bridge && !bridge->GetId().empty()) {
            ById[bridge->GetId()] = bridge->Clone();
        }
    }
}

std::shared_ptr<QirStreamData> StoredBridgeLists::ToStore(const std::shared_ptr<QirStreamData>& data) const
{
    const BridgeListPtr bridges = data ? data->GetBridges() : nullptr;
    if (!bridges) {
        return data;
    }
    auto kept = std::make_shared<BridgeList>(*bridges);
    bool changed = false;
    for (BridgePtr& bridge : *kept) {
        const BridgePtr stored = bridge && !bridge->AreListsRead() ? StoredOf(bridge) : nullptr;
        if (stored) {
            bridge = bridge->Clone();
            bridge->SetGroups(stored->GetGroups());
            bridge->SetZones(stored->GetZones());
            changed = true;
        }
    }
    if (!changed) {
        return data;
    }
    auto copy = std::make_shared<QirStreamData>(*data);
    copy->SetBridges(kept);
    return copy;
}

BridgePtr StoredBridgeLists::StoredOf(const BridgePtr& bridge) const
{
    const auto found = ById.find(bridge->GetId());
    return found == ById.end() ? nullptr : found->second;
}

} // namespace qirstream
