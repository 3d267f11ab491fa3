#pragma once

#include "qirstream/bridge/IStreamFactory.h"
#include "qirstream/bridge/StreamFactory.h"
#include "qirstream/model/ITimeManager.h"
#include "qirstream/transport/IConnector.h"
#include "qirstream/transport/IStream.h"
#include "qirstream/transport/StreamOptions.h"
#include "qirstream/transport/StreamSettings.h"

#include "support/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qirstream {

// The streaming session: activates the entertainment area over REST, connects the
// transport (up to 5 attempts, 500 ms apart), then sends one message per frame,
// on demand (RenderFrame) or from its own render thread at the settings' rate.
//
// Locks: the stream lock guards the render callback, every frame and the teardown
// in Stop; the render callback takes the mixer lock inside it. The session options
// and the active bridge sit behind a small leaf lock of their own, so that
// UpdateGroup (called under the mixer lock) never needs the stream lock.
//
// A transport that keeps refusing frames means the bridge's end of the stream is gone (its port
// answers "unreachable", or the network is down). A few refusals are not: a listener that
// restarts, or "unreachable" answers that any host on the network can forge. So the
// connection-lost callback runs once, outside the stream lock, only when refusals have gone on
// for `LostAfterRefusalsForMs`; a pause of `RefusalsEndAfterQuietMs` without one ends a run of
// refusals (a bridge sends "unreachable" about once a second at most).
class Stream : public IStream {
public:
    static constexpr int ConnectAttempts = 5;
    static constexpr std::int64_t AttemptPauseMs = 500;
    static constexpr int ErrorNone = 0;
    static constexpr int ErrorActivationFailed = 1;
    static constexpr int ErrorConnectFailed = 2;
    static constexpr int ErrorBridgeNotReady = 3;
    static constexpr std::int64_t LostAfterRefusalsForMs = 2000;
    static constexpr std::int64_t RefusalsEndAfterQuietMs = 1500;

    // AppSettings is any settings type with GetActivationOverride() (the SDK's AppSettings).
    template <typename AppSettings>
    Stream(std::shared_ptr<StreamSettings> settings, std::shared_ptr<AppSettings> appSettings,
           std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnector> connector,
           std::shared_ptr<IStreamFactory> streamFactory)
        : Stream(std::move(settings), appSettings, ActivationOverrideOf(appSettings), std::move(timeManager),
                 std::move(connector), std::move(streamFactory))
    {
    }

    // Activates areas through the default factory, a new HTTP client stack per start or stop.
    template <typename AppSettings>
    Stream(std::shared_ptr<StreamSettings> settings, std::shared_ptr<AppSettings> appSettings,
           std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnector> connector)
        : Stream(std::move(settings), std::move(appSettings), std::move(timeManager), std::move(connector),
                 std::make_shared<StreamFactory>())
    {
    }

    ~Stream() override;

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void SetRenderCallback(std::function<void()> callback) override;
    bool Start(std::shared_ptr<Bridge> bridge) override;
    bool StartWithRenderThread(std::shared_ptr<Bridge> bridge) override;
    void Stop() override;
    void Stop(std::shared_ptr<Bridge> bridge) override;
    bool IsStreaming() override;
    void RenderFrame() override;
    std::uint32_t GetFrameCount() override;
    void UpdateGroup(std::shared_ptr<Bridge> bridge) override;
    void SetConnectionLostCallback(std::function<void()> callback) override;
    std::shared_ptr<AreaClaim> GetAreaClaim() override;
    std::vector<std::string> AreasLeftClaimed(const Bridge& bridge) override;
    void ReleaseAreasLeftClaimed(const std::shared_ptr<Bridge>& read, const std::vector<std::string>& groupIds) override;
    void ReleaseAreasStillLeftClaimed(const std::shared_ptr<Bridge>& bridge) override;
    void StopGivenUpStartAgain() override;
    void StopStartsCarriedOutAfterGivingUp(const std::shared_ptr<Bridge>& bridge) override;
    bool EndSessionIfAreaLostIn(const Bridge& read) override;

    virtual void RenderLoop();

    // Whole milliseconds per frame at the given rate; a rate of 0 or less gives the default rate's.
    static std::int64_t FramePeriodMs(std::int32_t updateFrequency);

private:
    template <typename AppSettings>
    static std::function<std::int32_t()> ActivationOverrideOf(const std::shared_ptr<AppSettings>& appSettings)
    {
        AppSettings* raw = appSettings.get();
        return [raw]() -> std::int32_t { return raw != nullptr ? raw->GetActivationOverride() : 1; };
    }

    Stream(std::shared_ptr<StreamSettings> settings, std::shared_ptr<void> appSettings,
           std::function<std::int32_t()> activationOverride, std::shared_ptr<ITimeManager> timeManager,
           std::shared_ptr<IConnector> connector, std::shared_ptr<IStreamFactory> streamFactory);

    bool ActivateAndConnect(const std::shared_ptr<Bridge>& bridge);
    bool ConnectWithRetries(const std::shared_ptr<Bridge>& bridge);
    bool StreamingTo(const std::shared_ptr<Bridge>& bridge);
    bool SameAsActive(const std::shared_ptr<Bridge>& bridge);
    std::int64_t Timestamp();
    void StopStarter(const std::shared_ptr<Bridge>& bridge);
    // The ids of the areas whose stop, sent with this record, did not go through.
    std::vector<std::string> StopGroups(const std::shared_ptr<Bridge>& bridge, const std::vector<std::string>& groupIds);
    // Stops those of the areas `among` that the record shows left claimed.
    void StopThoseLeftClaimed(const std::shared_ptr<Bridge>& bridge, const std::vector<std::string>& among);
    // Under the stream lock: notes a refused frame; true when the connection is lost by it.
    bool NoteRefusedSend();

    std::shared_ptr<Bridge> GetActiveBridge();
    void SetActiveBridge(std::shared_ptr<Bridge> bridge);
    std::shared_ptr<StreamOptions> GetOptions();
    void SetOptions(std::shared_ptr<StreamOptions> options);

    std::shared_ptr<StreamSettings> settings_;
    std::shared_ptr<void> appSettings_;
    std::function<std::int32_t()> activationOverride_;
    std::shared_ptr<Bridge> activeBridge_;
    std::function<void()> renderCallback_;
    std::function<void()> connectionLostCallback_;
    std::int64_t firstRefusal_ = 0; // under mutex_: when the current run of refusals began
    std::int64_t lastRefusal_ = 0;  // under mutex_: the latest refusal of that run
    bool refusing_ = false;         // under mutex_: a run of refusals is going on
    bool lostReported_ = false;     // under mutex_: for this session
    // Under mutex_: the transport is connected for this session. Frames asked for while the
    // handshake still runs (a slow bridge, a lost handshake datagram) are not sent, so they can
    // neither fail nor count towards a lost connection.
    bool connected_ = false;
    std::shared_ptr<IStreamFactory> streamFactory_;
    std::shared_ptr<support::Thread> renderThread_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint8_t> sequence_{0};
    std::shared_ptr<ITimeManager> timeManager_;
    std::shared_ptr<StreamOptions> options_;
    std::shared_ptr<IConnector> connector_;
    std::mutex mutex_;
    std::vector<std::uint8_t> message_; // under mutex_: reused by every frame, so frames do not allocate
    std::atomic<std::uint32_t> frameCount_{0};
    std::mutex stateMutex_;               // leaf lock: options_ and activeBridge_
    std::atomic<std::uint32_t> stops_{0}; // Stop calls so far; a Start gives up when it changes
};

} // namespace qirstream
