#include "qirstream/model/QirStreamData.h"

#include <algorithm>

namespace qirstream {

const char* const QirStreamData::VersionKey = "Version";
const char* const QirStreamData::BridgesKey = "Bridges";

namespace {

BridgeList::const_iterator find_by_id(const BridgeListPtr& list, const std::string& id)
{
    return std::find_if(list->begin(), list->end(),
                        [&](const BridgePtr& entry) { return entry && entry->GetId() == id; });
}

} // namespace

QirStreamData::QirStreamData(std::shared_ptr<BridgeSettings> bridgeSettings)
    : Settings(std::move(bridgeSettings))
{
    Bridges = std::make_shared<BridgeList>(1, MakeEmptyBridge());
}

BridgePtr QirStreamData::MakeEmptyBridge() const
{
    return std::make_shared<Bridge>(Settings);
}

void QirStreamData::EnsureList()
{
    if (!Bridges) {
        Bridges = std::make_shared<BridgeList>();
    }
}

void QirStreamData::Clear()
{
    Bridges = std::make_shared<BridgeList>(1, MakeEmptyBridge());
}

BridgePtr QirStreamData::GetActiveBridge()
{
    EnsureList();
    if (Bridges->empty() || !Bridges->back()) {
        Bridges->push_back(MakeEmptyBridge());
    }
    return Bridges->back();
}

void QirStreamData::SetActiveBridge(const BridgePtr& bridge)
{
    if (!bridge) {
        return;
    }
    if (!GetActiveBridge()->IsValid()) {
        Bridges->pop_back();
    }
    RemoveBridge(bridge);
    Bridges->push_back(bridge);
}

bool QirStreamData::RemoveBridge(const BridgePtr& bridge)
{
    if (!Bridges || Bridges->empty() || !bridge) {
        return false;
    }
    auto found = find_by_id(Bridges, bridge->GetId());
    if (found == Bridges->end()) {
        return false;
    }
    Bridges->erase(found);
    return true;
}

void QirStreamData::ResetActiveBridge()
{
    EnsureList();
    if (!Bridges->empty()) {
        Bridges->pop_back();
    }
    Bridges->push_back(MakeEmptyBridge());
}

bool QirStreamData::UpdateFromSearch(const BridgeListPtr& results)
{
    EnsureList();
    BridgePtr candidate;
    if (results) {
        for (auto stored = Bridges->rbegin(); stored != Bridges->rend(); ++stored) {
            if (!*stored || !(*stored)->IsValidAndAuthorized()) {
                continue;
            }
            auto match = find_by_id(results, (*stored)->GetId());
            if (match == results->end()) {
                continue;
            }
            (*stored)->SetAddressOf(**match);
            (*stored)->SetIsValidIp(true);
            if (!candidate) {
                candidate = *stored;
            }
        }
    }
    if (!candidate) {
        return false;
    }
    SetActiveBridge(candidate);
    return true;
}

bool QirStreamData::IsActiveBridgeIn(const BridgeListPtr& bridges)
{
    BridgePtr active = GetActiveBridge();
    return bridges && find_by_id(bridges, active->GetId()) != bridges->end();
}

bool QirStreamData::IsActiveBridgeFactoryNew(const BridgeListPtr& bridges)
{
    BridgePtr active = GetActiveBridge();
    if (!bridges) {
        return false;
    }
    auto found = find_by_id(bridges, active->GetId());
    return found != bridges->end() && (*found)->IsFactoryNew();
}

BridgeListPtr QirStreamData::GetNewBridgesOfGeneration3(const BridgeListPtr& results)
{
    auto found = std::make_shared<BridgeList>();
    GetActiveBridge();
    if (results) {
        for (const BridgePtr& result : *results) {
            if (result && result->GetGeneration() == 3) {
                found->push_back(result);
            }
        }
    }
    return found;
}

BridgeListPtr QirStreamData::GetValidBridges() const
{
    auto valid = std::make_shared<BridgeList>();
    if (Bridges) {
        for (auto it = Bridges->rbegin(); it != Bridges->rend(); ++it) {
            if (*it && (*it)->IsValid()) {
                valid->push_back(*it);
            }
        }
    }
    return valid;
}

void QirStreamData::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, VersionKey, Version);
    SerializeList(node, BridgesKey, Bridges);
}

void QirStreamData::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, VersionKey, &Version, 0);
    DeserializeList(node, &Bridges, BridgesKey);
}

std::string QirStreamData::GetTypeName() const
{
    return "qirstream.QirStreamData";
}

} // namespace qirstream
