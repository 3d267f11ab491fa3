#include "BridgeState.h"

#include <algorithm>

#include "ResourceIds.h"
#include "V2Renderer.h"

namespace bridgesim {

BridgeState::BridgeState(EventHub& hub) : hub_(hub) {}

void BridgeState::reset(const BridgeModel& model) {
    std::lock_guard<std::mutex> lock(mMutex);
    model_ = model;
    deletedAreas_.clear();
    linkButtonUntil_ = {};
}

void BridgeState::setPageSize(int pageSize) {
    std::lock_guard<std::mutex> lock(mMutex);
    model_.pageSize = pageSize;
}

BridgeModel BridgeState::snapshot() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return model_;
}

void BridgeState::pressLinkButton(std::chrono::seconds window) {
    std::lock_guard<std::mutex> lock(mMutex);
    linkButtonUntil_ = std::chrono::steady_clock::now() + window;
}

void BridgeState::releaseLinkButton() {
    std::lock_guard<std::mutex> lock(mMutex);
    linkButtonUntil_ = {};
}

bool BridgeState::linkButtonPressed() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return linkButtonPressedLocked();
}

bool BridgeState::linkButtonPressedLocked() const {
    return std::chrono::steady_clock::now() < linkButtonUntil_;
}

std::optional<Application> BridgeState::registerApplication(const std::string& deviceType) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!linkButtonPressedLocked())
        return std::nullopt;
    Application app;
    app.username = ResourceIds::randomUsername();
    app.clientKey = ResourceIds::randomHex(16, true);
    app.name = deviceType;
    app.applicationId = ResourceIds(model_.bridge.id).uuid("application", app.username);
    model_.applications.push_back(app);
    return app;
}

bool BridgeState::changeLights(const std::vector<std::pair<std::string, LightChange>>& changes) {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& [id, change] : changes) {
            if (!model_.findLight(id))
                return false;
        }
        std::vector<std::string> resources;
        std::vector<std::string> connectivity;
        for (const auto& [id, change] : changes) {
            Light& light = *model_.findLight(id);
            if (change.name)
                light.name = *change.name;
            if (change.on)
                light.on = *change.on;
            if (change.brightness)
                light.brightness = std::clamp(*change.brightness, 0.0, 100.0);
            if (change.xy)
                light.xy = *change.xy;
            if (change.gradient)
                light.gradient = *change.gradient;
            if (change.reachable && *change.reachable != light.reachable) {
                light.reachable = *change.reachable;
                connectivity.push_back(V2Renderer(model_).zigbeeUpdate(light));
            }
            resources.push_back(V2Renderer(model_).lightUpdate(light));
        }
        const V2Renderer renderer(model_);
        for (const auto& zone : model_.zones) {
            const bool touched = std::any_of(changes.begin(), changes.end(), [&](const auto& c) {
                return std::find(zone.lights.begin(), zone.lights.end(), c.first) != zone.lights.end();
            });
            if (touched)
                resources.push_back(renderer.groupedLightUpdate(zone));
        }
        if (!connectivity.empty())
            events.push_back(EventHub::makeEvent("update", connectivity));
        if (!resources.empty())
            events.push_back(EventHub::makeEvent("update", resources));
        if (!model_.bridge.v2)
            events.clear();
    }
    publish(std::move(events));
    return true;
}

BridgeState::StreamResult BridgeState::startStream(const std::string& areaId, const std::string& username) {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Area* area = model_.findArea(areaId);
        if (!area)
            return StreamResult::UnknownArea;
        if (area->owner == username)
            return StreamResult::Ok;
        if (!area->owner.empty() || model_.activeAreaCount() >= model_.bridge.maxStreams)
            return StreamResult::Busy;
        area->owner = username;
        if (model_.bridge.v2)
            events.push_back(EventHub::makeEvent("update", {V2Renderer(model_).areaStatusUpdate(*area)}));
    }
    publish(std::move(events));
    return StreamResult::Ok;
}

BridgeState::StreamResult BridgeState::stopStream(const std::string& areaId) {
    return setAreaOwner(areaId, "");
}

BridgeState::StreamResult BridgeState::setAreaOwner(const std::string& areaId, const std::string& owner) {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Area* area = model_.findArea(areaId);
        if (!area)
            return StreamResult::UnknownArea;
        if (area->owner == owner)
            return StreamResult::Ok;
        area->owner = owner;
        if (model_.bridge.v2)
            events.push_back(EventHub::makeEvent("update", {V2Renderer(model_).areaStatusUpdate(*area)}));
    }
    publish(std::move(events));
    return StreamResult::Ok;
}

void BridgeState::endStreamsSilently() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& area : model_.areas)
        area.owner.clear();
}

void BridgeState::publish(std::vector<std::string> events) {
    hub_.announce(events);
}

}  // namespace bridgesim
