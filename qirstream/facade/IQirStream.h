#pragma once

#include "qirstream/bridge/IBasicGroupLightController.h"
#include "qirstream/effects/Effect.h"
#include "qirstream/effects/IMixer.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/facade/Config.h"
#include "qirstream/facade/IFeedbackHandler.h"
#include "qirstream/facade/ILightStateListener.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/ITimeManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qirstream {

// The streaming SDK as an application sees it. Connection requests come in pairs: the plain form
// waits until the procedure has finished, the Async form returns at once; results arrive as
// feedback messages. Do not call connection requests, Abort, GetConnectionOutcome or ShutDown
// from inside a feedback handler or callback: they run under the connection lock.
class IQirStream {
public:
    using FeedbackCallback = std::function<void(const FeedbackMessage&)>;

    virtual ~IQirStream() = default;

    virtual std::shared_ptr<Config> GetConfig() = 0;
    virtual void RegisterFeedbackHandler(std::shared_ptr<IFeedbackHandler> handler) = 0;
    virtual void RegisterFeedbackCallback(FeedbackCallback callback) = 0;
    virtual void RegisterLightStateListener(std::shared_ptr<ILightStateListener> listener) = 0;

    virtual void ConnectToBridge() = 0;
    virtual void ConnectToBridgeAsync() = 0;
    virtual void ConnectToBridgeBackground() = 0;
    virtual void ConnectToBridgeBackgroundAsync() = 0;
    virtual void ConnectToBridgeWithIp(const std::string& address) = 0;
    virtual void ConnectToBridgeWithIpAsync(const std::string& address) = 0;
    virtual void SetManualBridge(std::shared_ptr<Bridge> bridge) = 0;
    virtual void SetManualBridgeAsync(std::shared_ptr<Bridge> bridge) = 0;
    virtual void ConnectToNewBridge() = 0;
    virtual void ConnectToNewBridgeAsync() = 0;
    virtual void SelectGroup(std::shared_ptr<Group> group) = 0;
    virtual void SelectGroupAsync(std::shared_ptr<Group> group) = 0;
    virtual void SelectGroupById(const std::string& groupId) = 0;
    virtual void SelectGroupByIdAsync(const std::string& groupId) = 0;
    virtual void Activate() = 0;
    virtual void ActivateAsync() = 0;
    virtual void ResetBridge() = 0;
    virtual void ResetBridgeAsync() = 0;
    virtual void ResetAll() = 0;
    virtual void ResetAllAsync() = 0;
    virtual void LoadBridge() = 0;
    virtual void LoadBridgeAsync() = 0;
    virtual void Abort() = 0;
    virtual void AbortAsync() = 0;

    // One of the ConnectionOutcome values of the connect front.
    virtual std::int32_t GetConnectionOutcome() = 0;
    virtual bool IsBridgeReady() = 0;
    virtual bool IsBridgeStreaming() = 0;
    virtual std::shared_ptr<Bridge> GetActiveBridge() = 0;
    virtual BridgeStatus GetBridgeStatus() = 0;
    virtual GroupListPtr GetGroups() = 0;
    virtual BridgeListPtr GetKnownBridges() = 0;

    // Renders and sends one frame; the frame path when the stream has no render thread of its own.
    virtual void RenderSingleFrame() = 0;
    virtual void Deactivate() = 0;
    virtual void DeactivateAsync() = 0;

    // Bracket effect changes with these while frames are rendered on another thread.
    virtual void AcquireMixerLock() = 0;
    virtual void ReleaseMixerLock() = 0;
    virtual void AddEffect(std::shared_ptr<Effect> effect) = 0;
    virtual void AddLightScript(std::shared_ptr<LightScript> script) = 0;
    virtual std::shared_ptr<Effect> GetEffectByName(const std::string& name) = 0;

    // Ends the use of the SDK: aborts, stops streaming, stops the worker and the monitor.
    // Call it before releasing the object; afterwards only the getters may be used.
    virtual void ShutDown(bool async) = 0;
    virtual void RefreshStreamingGroup() = 0;
    virtual std::uint32_t GetStreamFrameCount() = 0;
    // 1 streams over plain UDP, any other value over DTLS; takes effect while not streaming.
    virtual void SetStreamingMode(std::int32_t mode) = 0;
    virtual std::shared_ptr<IMixer> GetMixer() = 0;

    virtual void SetGroupOn(bool on) = 0;
    virtual void SetGroupBrightness(double brightness) = 0;
    virtual void SetGroupColor(double x, double y) = 0;
    virtual void SetGroupPreset(IBasicGroupLightController::LightPreset preset, bool keepOnState) = 0;
    virtual void SetGroupBrightnessAndColor(bool keepOnState, double brightness, double x, double y) = 0;
    virtual void SetGroupScene(const std::string& sceneId) = 0;
    virtual std::shared_ptr<ITimeManager> GetTimeManager() = 0;
};

} // namespace qirstream
