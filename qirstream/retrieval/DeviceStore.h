#pragma once

#include "support/json/JSONNode.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qirstream {

// The version 2 devices a retrieval keeps, by "id", and which device lists each service (a "rid"
// of its "services"). A lamp's device, and through it its model and its connectivity, is found
// from the lamp's id in one lookup: a message costs what it changes, not what it names times the
// bridge's devices. The index follows every change, since every change goes through Put and Erase.
class DeviceStore {
public:
    using Map = std::unordered_map<std::string, support::JSONNode>;

    DeviceStore() = default;
    // The index points at the map's keys: a copy indexes its own (a move takes the keys along).
    DeviceStore(const DeviceStore& other);
    DeviceStore& operator=(const DeviceStore& other);
    DeviceStore(DeviceStore&&) noexcept = default;
    DeviceStore& operator=(DeviceStore&&) noexcept = default;

    // Keeps the device under the id, in place of the one held under it.
    void Put(const std::string& id, support::JSONNode device);
    void Erase(const std::string& id);
    void Clear();

    // The device held under the id; nullptr when there is none.
    const support::JSONNode* Find(const std::string& id) const;
    // The id of the device that lists the service; of several, the one put last. Empty when none.
    const std::string& DeviceOf(const std::string& serviceId) const;
    const Map& Devices() const { return Held; }

private:
    void Index(const std::string& id, const support::JSONNode& device);
    void Unindex(const std::string& id, const support::JSONNode& device);

    Map Held;
    // Service id to the devices that list it, in the order they were put; each points at its key in Held.
    std::unordered_map<std::string, std::vector<const std::string*>> Listing;
};

} // namespace qirstream
