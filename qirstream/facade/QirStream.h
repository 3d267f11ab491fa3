#pragma once

#include "qirstream/bridge/IBasicGroupLightController.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"
#include "qirstream/bridge/IHttpClient.h"
#include "qirstream/facade/IQirStream.h"
#include "qirstream/facade/TimeProviderScope.h"
#include "qirstream/flow/IConnect.h"
#include "qirstream/flow/IConnectionMonitor.h"
#include "qirstream/flow/IMessageDispatcher.h"
#include "qirstream/model/IMessageTranslator.h"
#include "qirstream/transport/IConnector.h"
#include "qirstream/transport/IStream.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace qirstream {

// The single entry object of the streaming SDK. Built from a Config alone it obtains every
// collaborator from the replaceable factories (CollaboratorFactories.h); the full constructor
// takes them ready-made. Call ShutDown before releasing it: the destructor stops nothing.
class QirStream : public IQirStream {
public:
    static constexpr const char* KeyActiveBridge = "ActiveBridge";
    static constexpr const char* KeyStreamRenderCallback = "StreamRenderCallback";

    explicit QirStream(std::shared_ptr<Config> config);
    QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient);
    QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient,
              std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnectionMonitor> connectionMonitor,
              std::shared_ptr<IMixer> mixer, std::shared_ptr<IBridgeStorageAccessor> storageAccessor,
              std::shared_ptr<IMessageDispatcher> messageDispatcher, std::shared_ptr<IMessageTranslator> translator,
              std::shared_ptr<IConnector> connector, std::shared_ptr<IBasicGroupLightController> groupLightController);
    QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient,
              std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnectionMonitor> connectionMonitor,
              std::shared_ptr<IMixer> mixer, std::shared_ptr<IBridgeStorageAccessor> storageAccessor,
              std::shared_ptr<IMessageDispatcher> messageDispatcher, std::shared_ptr<IMessageTranslator> translator,
              std::shared_ptr<IConnector> connector, std::shared_ptr<IBasicGroupLightController> groupLightController,
              std::shared_ptr<IStream> stream);
    // The full form: the caller makes the collaborators fit together (the stream over this
    // connector and time manager, the connect front over this dispatcher, stream and storage).
    QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient,
              std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnectionMonitor> connectionMonitor,
              std::shared_ptr<IMixer> mixer, std::shared_ptr<IBridgeStorageAccessor> storageAccessor,
              std::shared_ptr<IMessageDispatcher> messageDispatcher, std::shared_ptr<IMessageTranslator> translator,
              std::shared_ptr<IConnector> connector, std::shared_ptr<IBasicGroupLightController> groupLightController,
              std::shared_ptr<IStream> stream, std::shared_ptr<IConnect> connect);
    ~QirStream() override;

    QirStream(const QirStream&) = delete;
    QirStream& operator=(const QirStream&) = delete;

    std::shared_ptr<Config> GetConfig() override;
    void RegisterFeedbackHandler(std::shared_ptr<IFeedbackHandler> handler) override;
    void RegisterFeedbackCallback(FeedbackCallback callback) override;
    void RegisterLightStateListener(std::shared_ptr<ILightStateListener> listener) override;

    void ConnectToBridge() override;
    void ConnectToBridgeAsync() override;
    void ConnectToBridgeBackground() override;
    void ConnectToBridgeBackgroundAsync() override;
    void ConnectToBridgeWithIp(const std::string& address) override;
    void ConnectToBridgeWithIpAsync(const std::string& address) override;
    void SetManualBridge(std::shared_ptr<Bridge> bridge) override;
    void SetManualBridgeAsync(std::shared_ptr<Bridge> bridge) override;
    void ConnectToNewBridge() override;
    void ConnectToNewBridgeAsync() override;
    void SelectGroup(std::shared_ptr<Group> group) override;
    void SelectGroupAsync(std::shared_ptr<Group> group) override;
    void SelectGroupById(const std::string& groupId) override;
    void SelectGroupByIdAsync(const std::string& groupId) override;
    void Activate() override;
    void ActivateAsync() override;
    void ResetBridge() override;
    void ResetBridgeAsync() override;
    void ResetAll() override;
    void ResetAllAsync() override;
    void LoadBridge() override;
    void LoadBridgeAsync() override;
    void Abort() override;
    void AbortAsync() override;

    std::int32_t GetConnectionOutcome() override;
    bool IsBridgeReady() override;
    bool IsBridgeStreaming() override;
    std::shared_ptr<Bridge> GetActiveBridge() override;
    BridgeStatus GetBridgeStatus() override;
    GroupListPtr GetGroups() override;
    BridgeListPtr GetKnownBridges() override;

    void RenderSingleFrame() override;
    void Deactivate() override;
    void DeactivateAsync() override;
    // Waits until the requests asked so far have been handled (a deactivation asked for before: its
    // stop answered or given up) and no connection procedure runs, or this object has been shut
    // down, or until the deadline; false when the deadline came first.
    bool WaitForRequestsUntil(std::chrono::steady_clock::time_point deadline);

    void AcquireMixerLock() override;
    void ReleaseMixerLock() override;
    void AddEffect(std::shared_ptr<Effect> effect) override;
    void AddLightScript(std::shared_ptr<LightScript> script) override;
    std::shared_ptr<Effect> GetEffectByName(const std::string& name) override;

    void ShutDown(bool async) override;
    void RefreshStreamingGroup() override;
    std::uint32_t GetStreamFrameCount() override;
    void SetStreamingMode(std::int32_t mode) override;
    std::shared_ptr<IMixer> GetMixer() override;

    void SetGroupOn(bool on) override;
    void SetGroupBrightness(double brightness) override;
    void SetGroupColor(double x, double y) override;
    void SetGroupPreset(IBasicGroupLightController::LightPreset preset, bool keepOnState) override;
    void SetGroupBrightnessAndColor(bool keepOnState, double brightness, double x, double y) override;
    void SetGroupScene(const std::string& sceneId) override;
    std::shared_ptr<ITimeManager> GetTimeManager() override;

    // Keeps the facade's view of the connection current, then hands the message to the
    // application's handler and callback. Runs inside the connect front's delivery.
    virtual void OnFeedbackMessage(const FeedbackMessage& message);
    // The body of the render callback: mixes one frame under the mixer lock.
    virtual void RenderStreamFrame();

    // The active bridge member itself; not guarded, read it only while no feedback arrives.
    const std::shared_ptr<Bridge>& GetActiveBridgeReference() const { return ActiveBridge; }
    void SetActiveBridgeReference(const std::shared_ptr<Bridge>& bridge);
    const std::function<void()>& GetStreamRenderCallback() const { return StreamRenderCallback; }
    void SetStreamRenderCallback(const std::function<void()>& callback) { StreamRenderCallback = callback; }

private:
    struct Collaborators;
    explicit QirStream(Collaborators&& parts);

    void InstallHooks();
    void OnConnectFeedback(const FeedbackMessage& message);
    void OnMonitorFeedback(const FeedbackMessage& message);
    void OnStreamConnectionLost();
    void UpdateMonitor(const std::shared_ptr<Bridge>& bridge);
    std::int32_t MonitorInterval(const Bridge& bridge) const;
    // Blocks until the dispatcher has taken every request queued so far (bounded).
    void WaitForQueuedRequests();
    // Queues a job that does nothing: it is taken once everything queued before has been.
    std::future<void> QueueMarker();
    void WaitUntilFinished();
    bool IsSessionRunning();
    void StopStreamingNow(bool quit);

    std::shared_ptr<Config> Configuration;
    std::shared_ptr<IFeedbackHandler> FeedbackHandler;
    FeedbackCallback FeedbackMessageCallback;
    std::shared_ptr<IConnectionMonitor> ConnectionMonitor;
    BridgeListPtr KnownBridges;
    std::shared_ptr<IBasicGroupLightController> GroupLightController;
    std::shared_ptr<Bridge> ActiveBridge;
    std::function<void()> StreamRenderCallback;
    std::shared_ptr<IBridgeStorageAccessor> StorageAccessor;
    std::shared_ptr<IMessageDispatcher> MessageDispatcher;
    std::shared_ptr<IMessageTranslator> Translator;
    std::shared_ptr<ILightStateListener> LightStateListener;
    std::shared_ptr<ITimeManager> TimeManager;
    std::shared_ptr<IConnector> Connector;
    std::shared_ptr<IStream> Stream;
    std::shared_ptr<IConnect> ConnectFront;
    std::shared_ptr<IMixer> Mixer;
    // The copy of the streamed area that frames are rendered into; guarded by the mixer's lock.
    GroupPtr RenderGroup;
    // Guards the active bridge and the known bridges, which feedback replaces on the worker.
    mutable std::mutex StateMutex;
    std::atomic<bool> IsShutDown{false};
    TimeProviderScope TimeScope;
};

} // namespace qirstream
