#include "BridgeModel.h"

#include <algorithm>

namespace bridgesim {

namespace {
template <typename List>
auto findById(List& list, const std::string& id) -> decltype(&list.front()) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
    return it == list.end() ? nullptr : &*it;
}
}  // namespace

Light* BridgeModel::findLight(const std::string& id) {
    return findById(lights, id);
}
const Light* BridgeModel::findLight(const std::string& id) const {
    return findById(lights, id);
}
Area* BridgeModel::findArea(const std::string& id) {
    return findById(areas, id);
}
const Zone* BridgeModel::findZone(const std::string& id) const {
    return findById(zones, id);
}
const Scene* BridgeModel::findScene(const std::string& id) const {
    return findById(scenes, id);
}

const Application* BridgeModel::findApplication(const std::string& username) const {
    if (username.empty())
        return nullptr;
    for (const auto& app : applications) {
        if (app.username == username)
            return &app;
    }
    return nullptr;
}

const Application* BridgeModel::findStreamIdentity(const std::string& identity) const {
    if (identity.empty())
        return nullptr;
    for (const auto& app : applications) {
        if (app.username == identity || app.applicationId == identity)
            return &app;
    }
    return nullptr;
}

int BridgeModel::activeAreaCount() const {
    return static_cast<int>(std::count_if(areas.begin(), areas.end(), [](const Area& a) { return !a.owner.empty(); }));
}

}  // namespace bridgesim
