#include "qirstream/retrieval/DeviceStore.h"

#include <algorithm>

namespace qirstream {

using support::JSONNode;

namespace {

// The service ids a device lists: the text "rid" of each entry of its "services" (an object's
// members count as entries, as they do for every reader of the list).
template <class Visit>
void ForEachServiceId(const JSONNode& device, const Visit& visit)
{
    const JSONNode& services = device.get("services");
    if (!services.is_container()) {
        return;
    }
    for (const JSONNode& service : services) {
        const JSONNode& rid = service.get("rid");
        if (rid.type() == support::JSONType::String) {
            visit(rid.as_string());
        }
    }
}

} // namespace

DeviceStore::DeviceStore(const DeviceStore& other)
    : Held(other.Held)
{
    for (const auto& [id, device] : Held) {
        Index(id, device);
    }
}

DeviceStore& DeviceStore::operator=(const DeviceStore& other)
{
    if (this != &other) {
        *this = DeviceStore(other);
    }
    return *this;
}

void DeviceStore::Put(const std::string& id, JSONNode device)
{
    auto held = Held.find(id);
    if (held == Held.end()) {
        held = Held.emplace(id, std::move(device)).first;
    } else {
        Unindex(held->first, held->second);
        held->second = std::move(device);
    }
    Index(held->first, held->second);
}

void DeviceStore::Erase(const std::string& id)
{
    const auto held = Held.find(id);
    if (held != Held.end()) {
        Unindex(held->first, held->second);
        Held.erase(held);
    }
}

void DeviceStore::Clear()
{
    Listing.clear();
    Held.clear();
}

const JSONNode* DeviceStore::Find(const std::string& id) const
{
    const auto held = Held.find(id);
    return held == Held.end() ? nullptr : &held->second;
}

const std::string& DeviceStore::DeviceOf(const std::string& serviceId) const
{
    static const std::string none;
    const auto listed = Listing.find(serviceId);
    return listed == Listing.end() ? none : *listed->second.back();
}

void DeviceStore::Index(const std::string& id, const JSONNode& device)
{
    ForEachServiceId(device, [&](const std::string& serviceId) {
        std::vector<const std::string*>& devices = Listing[serviceId];
        // A service the device lists twice is listed once.
        if (devices.empty() || devices.back() != &id) {
            devices.push_back(&id);
        }
    });
}

void DeviceStore::Unindex(const std::string& id, const JSONNode& device)
{
    ForEachServiceId(device, [&](const std::string& serviceId) {
        const auto listed = Listing.find(serviceId);
        if (listed == Listing.end()) {
            return;
        }
        std::vector<const std::string*>& devices = listed->second;
        devices.erase(std::remove(devices.begin(), devices.end(), &id), devices.end());
        if (devices.empty()) {
            Listing.erase(listed);
        }
    });
}

} // namespace qirstream
