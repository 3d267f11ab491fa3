#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BridgeModel.h"
#include "EventHub.h"

namespace bridgesim {

// The live bridge: the model behind one lock, the link button, and the events that every change
// announces to the event streams (on bridges that serve the version 2 API), gathered into one
// message per moment.
class BridgeState {
public:
    struct LightChange {
        std::optional<std::string> name;
        std::optional<bool> on;
        std::optional<double> brightness;
        std::optional<XY> xy;
        std::optional<std::vector<XY>> gradient;
        std::optional<bool> reachable;
    };

    enum class StreamResult { Ok, UnknownArea, Busy };

    explicit BridgeState(EventHub& hub);

    void reset(const BridgeModel& model);
    void setPageSize(int pageSize);
    BridgeModel snapshot() const;
    // Changes the model under the lock (zones and scenes written over version 2) and sends the
    // events that the change returns, as the bridge announces what its API creates, changes and
    // deletes.
    void edit(const std::function<std::vector<std::string>(BridgeModel&)>& change);

    void pressLinkButton(std::chrono::seconds window);
    void releaseLinkButton();
    bool linkButtonPressed() const;

    // Registers a new application; nullopt while the link button is not pressed.
    std::optional<Application> registerApplication(const std::string& deviceType);

    // Applies changes to lights and sends one update event; false when a light is unknown.
    bool changeLights(const std::vector<std::pair<std::string, LightChange>>& changes);

    // Starts or stops streaming of an area for an application (by username). A start fails with
    // Busy when another application streams the area or every streaming session is taken.
    StreamResult startStream(const std::string& areaId, const std::string& username);
    StreamResult stopStream(const std::string& areaId);
    // Sets the owner without the session checks (control API: another application takes over).
    StreamResult setAreaOwner(const std::string& areaId, const std::string& owner);
    // Ends every area's streaming session and announces nothing, as a bridge whose entertainment
    // service restarts; the applications and their keys stay.
    void endStreamsSilently();

    // What another application does to an area over the bridge's API, announced as the bridge
    // announces it: a new name; a deletion (the area is kept aside); the deleted area made again
    // with its ids, in its old place. False when there is no such area (or none kept aside).
    bool renameArea(const std::string& areaId, const std::string& name);
    bool deleteArea(const std::string& areaId);
    bool restoreArea(const std::string& areaId);

private:
    void publish(std::vector<std::string> events);
    bool linkButtonPressedLocked() const;

    EventHub& hub_;
    mutable std::mutex mMutex;
    BridgeModel model_;
    // Deleted areas with the index they had, for restoreArea.
    std::vector<std::pair<size_t, Area>> deletedAreas_;
    std::chrono::steady_clock::time_point linkButtonUntil_{};
};

}  // namespace bridgesim
