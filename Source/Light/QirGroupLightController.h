#pragma once

#include "Source/Light/BridgeCommand.h"
#include "Source/Light/SceneLightStates.h"
#include "Source/Platform/ICoreHandler.h"
#include "qirstream/bridge/BasicGroupLightController.h"
#include "qirstream/model/Bridge.h"
#include "support/json/JSONNode.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Qir {

// The group light controller the streaming SDK uses in this program. Every request leaves through
// one queue that the thread "CommandSender" works off in order, so no caller waits for the
// bridge; waiting requests for one URL are merged (BridgeCommandQueue). It also carries the REST
// commands for zones, grouped lights, scenes and single lights of the version 2 resource API, each
// of which writes the new state into the SDK's bridge model first.
class QirGroupLightController : public qirstream::BasicGroupLightController {
public:
    QirGroupLightController(std::shared_ptr<qirstream::IBridgeHttpClient> httpClient,
                            std::weak_ptr<Core::ICoreHandler> coreHandler);
    ~QirGroupLightController() override;

    void SetActiveBridge(std::shared_ptr<qirstream::Bridge> bridge) override;
    void SetOn(bool on) override;
    void SetBrightness(double brightness) override;
    void SetBrightnessAndColor(double brightness, double x, double y, bool keepOnState) override;
    void SetScene(const std::string& sceneId) override;

    void QueueCommand(const std::string& method, const std::string& url, const support::JSONNode& body);
    // Ends the sender after every queued command has been sent.
    void Stop();
    // Ends the sender within about `limit`: what is still queued then is dropped and the command in
    // flight is cancelled. For sleep and network loss, when the bridge may be gone.
    void StopWithin(std::chrono::milliseconds limit);
    // For a quit: goes on sending while the bridge answers, so that a slow bridge still gets every
    // command; one it refuses (any answer but 200) is dropped alone. What is queued is dropped once
    // a command gets no answer (a connection failure, or none within `commandLimit`), or at `cap`
    // (the command in flight then is cancelled).
    void StopWhileAnswered(std::chrono::milliseconds cap, std::chrono::milliseconds commandLimit);
    std::shared_ptr<qirstream::Bridge> GetActiveBridgeCopy();

    // Zones. CreateZone and DeleteZone with queued false block the caller for the request.
    std::string CreateZone(const qirstream::GroupPtr& group);
    void DeleteZone(const std::string& zoneId, bool queued);
    void UpdateZoneLights(const std::string& zoneId, const std::vector<std::string>& lightIds);
    void RenameZone(const std::string& zoneId, const std::string& name);
    void SetZoneArchetype(const std::string& zoneId, int archetype);
    void SetZoneBrightness(const std::string& zoneId, double brightness);
    void SetZoneOn(const std::string& zoneId, bool on);

    // Scenes. CreateScene blocks the caller for the request.
    void CreateScene(const std::string& zoneId, const std::string& name, const SceneLightStates& states,
                     const std::string& imageId);
    void UpdateScene(const std::string& sceneId, const SceneLightStates& states, const std::string& name);
    void DeleteScene(const std::string& sceneId);
    void RecallScene(const std::string& zoneId, const std::string& sceneId);
    void RecallDynamicScene(const std::string& zoneId, const std::string& sceneId);

    // Single lights.
    void SetLightOn(const std::string& zoneId, const std::string& lightId, bool on);
    void SetLightBrightness(const std::string& zoneId, const std::string& lightId, double brightness);
    void SetLightColor(const std::string& zoneId, const std::string& lightId, double x, double y);
    void SetLightColorAndBrightness(const std::string& zoneId, const std::string& lightId, double x, double y,
                                    double brightness);
    void SetLightGradient(const std::string& zoneId, const std::string& lightId, const Gradient& points);

    // Model updaters: change the lights with the id in the zone (or group) and its aggregate state;
    // no request, no lock. An empty zone changes nothing.
    static void UpdateLocalLightOn(const std::string& lightId, const qirstream::GroupPtr& zone, bool on);
    static void UpdateLocalLightBrightness(const std::string& lightId, const qirstream::GroupPtr& zone,
                                           double brightness);
    static void UpdateLocalLightColor(const std::string& lightId, const qirstream::GroupPtr& zone, double x, double y);
    static void UpdateLocalLightColorAndBrightness(const std::string& lightId, const qirstream::GroupPtr& zone,
                                                   double x, double y, double brightness);
    static void UpdateLocalLightGradient(const std::string& lightId, const qirstream::GroupPtr& zone,
                                         const Gradient& points);

    // The model's copy of a scene (in whichever zone holds it) as an update writes it, so that a
    // recall that follows copies the new states: the bridge's event for the scene comes later, and
    // its lights' events do not carry their colours into the model.
    static void UpdateLocalScene(const qirstream::Bridge& bridge, const std::string& sceneId,
                                 const SceneLightStates& states, const std::string& name);
    static void ApplySceneLightState(qirstream::Light& light, const SceneLightState& state);

    static support::JSONNode BuildSceneActions(const SceneLightStates& states);

private:
    void StopSending(std::chrono::milliseconds limit, std::optional<std::chrono::milliseconds> commandLimit);
    // Waits until the sender has ended; false when the drop deadline came first or the command in
    // flight went unanswered for `commandLimit`.
    bool WaitForSender(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point stoppedAt,
                       std::optional<std::chrono::milliseconds> commandLimit);
    enum class Outcome { Done, Refused, Unanswered };
    void SendCommand();
    Outcome SendOne(const BridgeCommand& command);
    static void SetCommandTimeouts(qirstream::HttpRequestInfo& request);
    std::shared_ptr<qirstream::HttpRequestInfo> Execute(const std::shared_ptr<qirstream::Bridge>& bridge,
                                                        const std::string& method, const std::string& url,
                                                        const std::string& body);
    // Execute for the sender: the request can be cancelled by StopWithin.
    std::shared_ptr<qirstream::HttpRequestInfo> ExecuteCancellable(const std::shared_ptr<qirstream::Bridge>& bridge,
                                                                   const std::string& method, const std::string& url,
                                                                   const std::string& body);
    // The bridge when it can take group commands (usable, with its selected group); else null.
    std::shared_ptr<qirstream::Bridge> ReadyBridge();
    // Sends one change to the selected group: as one group action to a bridge of the first
    // generation, else light by light (`changeLight` changes the local light and gives the
    // member to send), after which the other groups follow the lights they share with it.
    void ChangeSelectedGroup(const support::JSONNode& groupAction,
                             const std::function<void(const qirstream::GroupPtr&)>& updateLocal,
                             const std::function<support::JSONNode(qirstream::Light&)>& changeLight);
    // The version 2 resource root of the bridge, or "" when it has none.
    static std::string ResourceRoot(const qirstream::Bridge& bridge);
    std::string GetLightsUrl();
    void ApplySceneColors(const std::vector<Core::SceneLightColour>& colors);
    void SyncOtherGroups(const qirstream::Bridge& bridge, const qirstream::GroupPtr& selected,
                         const qirstream::LightList& lights);
    void UpdateZoneMetadata(const qirstream::Zone& zone, const support::JSONNode& member);
    void UpdateGroupedLight(const qirstream::Zone& zone, const support::JSONNode& member);
    void QueueLightCommand(const std::string& lightId, const support::JSONNode& body);

    std::shared_ptr<qirstream::IBridgeHttpClient> mHttpClient;
    std::mutex mBridgeMutex;
    std::shared_ptr<qirstream::Bridge> mActiveBridge;
    std::weak_ptr<Core::ICoreHandler> mCoreHandler;
    Core::SceneLightData mSceneColors;

    std::mutex mQueueMutex;
    std::condition_variable mQueueChanged;
    BridgeCommandQueue mQueue;
    bool mRunning = true;
    std::optional<std::chrono::steady_clock::time_point> mDropDeadline;
    int mInFlightRequest = -1;  // the sender's request, -1 when none
    std::chrono::steady_clock::time_point mInFlightSince;
    bool mCancelInFlight = false;
    bool mDropAfterNoAnswer = false;
    bool mSenderDone = false;
    std::condition_variable mSenderProgress;  // a command began, or the sender ended
    std::thread mSender;
};

// Whether a bridge record is complete enough to be talked to: address, id and user set,
// authorised, a supported model.
bool IsBridgeUsable(const qirstream::Bridge& bridge);
// Usable, and its address answered as a bridge.
bool IsBridgeConnectable(const qirstream::Bridge& bridge);

}  // namespace Qir
