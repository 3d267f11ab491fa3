#pragma once

#include "Source/Light/IQirAPI.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Light/Monitors/SessionMonitor.h"
#include "Source/Light/QirGroupLightController.h"
#include "Source/Light/QirMessageHandler.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Core {
class ICoreAccess;
}
namespace Core::Config {
class ICoreConfigProvider;
}
namespace Util {
class Executor;
}

namespace Qir {

// What the program normally takes from the platform; tests replace parts of it.
struct QirAPIOptions {
    // The session monitor (logind); empty makes the platform's.
    std::function<std::shared_ptr<SessionMonitor>()> makeSessionMonitor;
    // The folder of bridge.json; empty means the application data folder.
    std::string dataFolder;
    // The wait between rebuilding the SDK object and reconnecting it.
    std::chrono::milliseconds reconnectDelay{1000};
    // How long the command sender may go on sending at a tear-down (sleep, network loss).
    std::chrono::milliseconds teardownSendLimit{1500};
    // How long it may go on sending at a quit while the bridge answers each command, and how long
    // one command may then go unanswered before the rest is given up.
    std::chrono::milliseconds quitSendLimit{7000};
    std::chrono::milliseconds quitCommandLimit{2500};
    // How long a sleep waits for the tear-down before it lets the system go (within the login
    // manager's default delay of five seconds).
    std::chrono::milliseconds suspendWaitLimit{4000};
};

// The program's single entry to the lights: it makes and configures the streaming SDK object,
// supplies it with the enciphered bridge storage and the queued group light controller, keeps the
// area list and the feedback queue, and rebuilds the SDK object around sleep and network loss.
//
// Threads: the SDK object is swapped under its own lock and handed out as copies, so readers on
// any thread keep a valid object while it is replaced. The recovery work after sleep, wake and
// network changes runs on the light API's own worker thread, one job at a time, never on the GUI
// thread; the tear-down gives the command sender a deadline. The area lock is never held across a
// bridge request.
class QirAPI : public IQirAPI, public std::enable_shared_from_this<QirAPI> {
public:
    // The SDK object of this program: the SDK facade, which also knows its group light controller.
    class QirStreamCustom : public qirstream::QirStream {
    public:
        QirStreamCustom(std::shared_ptr<qirstream::Config> config, QirGroupLightController* controller);
        ~QirStreamCustom() override;
        // Owned by the facade; valid while the facade lives. Null when the SDK made another kind.
        QirGroupLightController* GetGroupLightController() const { return mGroupLightController; }

    private:
        QirGroupLightController* mGroupLightController;
    };

    using Options = QirAPIOptions;

    static std::shared_ptr<QirAPI> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                          const std::shared_ptr<NetworkMonitor>& networkMonitor);
    static std::shared_ptr<QirAPI> Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                          const std::shared_ptr<NetworkMonitor>& networkMonitor, Options options);
    static void Release(const std::shared_ptr<QirAPI>& api);

    QirAPI();
    explicit QirAPI(Options options);
    ~QirAPI() override;

    void Init(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
              const std::shared_ptr<NetworkMonitor>& networkMonitor);
    void InitStreamingSdk();
    void Reset();
    void UpdateConfig();

    void OnNetworkConnected();
    void OnNetworkDisconnected(bool wired, bool wireless);
    void OnSessionSuspend();
    void OnSessionResume();
    // Blocks until the recovery jobs queued so far have run (tests and shut-down).
    void WaitForRecovery();

    void EnqueueFeedback(const qirstream::FeedbackMessage& message);
    void RemoveFeedbackListener(const QirMessageHandler* handler);

    void RefreshAreas(bool notify);
    // Brings each linked zone in line with its area: its lights, its name and its archetype. The
    // area itself is never written: a name it was given on the bridge is followed by its zone.
    void SyncLinkedZones();
    void SetAreaBrightnessState(const std::string& groupId, double brightnessState);
    void SetAreaOnState(const std::string& groupId, bool onState);
    void SetAreaLightState(const std::string& groupId, bool onState, double brightnessState);
    bool AreAreasReady() const { return mAreasReady; }

    // IQirAPI
    void Connect(bool async) override;
    void ConnectToNewBridge() override;
    bool ConnectToKnownBridge(const std::string& bridgeId) override;
    void ConnectToBridgeWithIp(const std::string& address) override;
    void DeleteAllBridges(bool deleteFile) override;
    int32_t GetKnownBridgeCount() override;
    void Activate(bool async) override;
    void Deactivate(bool async) override;
    std::shared_ptr<qirstream::QirStream> GetStream() override;
    int32_t GetAreaCount() override;
    void GetAreas(int32_t& selectedIndex, std::vector<EntertainmentArea>& areas) override;
    std::string GetActiveBridgeName() override;
    bool SelectArea(int32_t index, bool async) override;
    int32_t GetSelectedAreaIndex() override;
    EntertainmentArea GetSelectedArea() override;
    float GetSelectedAreaBrightness() override;
    bool GetArea(int32_t index, EntertainmentArea& area) override;
    int32_t GetAreaIndex(const std::string& groupId) override;
    void SetSelectedAreaBrightness(float brightness) override;
    int32_t GetCurrentAreaIndex() override;
    bool ProcessFeedback() override;
    std::shared_ptr<IQirMessageHandler> AddFeedbackListener(const FeedbackCallback& callback, const FeedbackIdMask& ids,
                                                            const RequestTypeMask& requestTypes,
                                                            const FeedbackTypeMask& feedbackTypes) override;
    bool AreSelectedAreaLightsReachable(std::string& unreachableLightName) override;
    int32_t GetReachableLightCount(const qirstream::GroupPtr& group) override;
    bool IsActiveBridgeVornV2() override;
    void LinkAreaToZone(int32_t index, const std::string& zoneId) override;
    void DeleteAreaZone(int32_t index) override;
    void CreatePaletteScene(const std::string& name, const std::vector<PaletteColor>& palette,
                            const std::string& imageId) override;
    void CreateScene(const std::string& name, const SceneLightStates& states, const std::string& imageId) override;
    void DeleteScene(const std::string& sceneId) override;
    std::string FindAreaZone(int32_t index) override;
    void UpdateScene(const std::string& sceneId, const SceneLightStates& states, const std::string& name) override;
    void SetLightBrightness(const std::string& lightId, float brightness) override;
    void SetAreaBrightness(double brightness) override;
    void SetAreaOn(bool on) override;
    void SetLightColor(const std::string& lightId, double x, double y) override;
    void SetLightGradient(const std::string& lightId, const Gradient& gradient) override;
    void SetLightColorAndBrightness(const std::string& lightId, double x, double y, double brightness) override;
    void SetLightOn(const std::string& lightId, bool on) override;
    void RecallScene(const std::string& sceneId) override;
    void SetAreaScene(const std::string& sceneId) override;
    void SetAreaBrightnessAndColor(double brightness, double x, double y) override;
    void RecallDynamicScene(const std::string& sceneId) override;
    qirstream::LightListPtr GetLinkedZoneLights() override;
    qirstream::SceneListPtr GetLinkedZoneScenes() override;
    qirstream::LightListPtr GetSelectedAreaLights() override;
    qirstream::GroupPtr GetSelectedAreaGroup() override;
    bool HasDynamicLights(const std::string& groupId) override;
    void AddAreaListener(const std::function<void()>& listener) override;
    void AddStreamListener(const StreamListener& listener) override;

    std::shared_ptr<QirStreamCustom> GetSdk() const;
    // Before an SDK object that may have paired goes: whether it knows the simulator with a key.
    void NotePairingWithSimulator(qirstream::QirStream& sdk);
    // The SDK's group light controller, kept alive with its SDK object.
    std::shared_ptr<QirGroupLightController> GetController() const;

private:
    // Passes SDK feedback into the queue until it is closed.
    struct FeedbackGate {
        std::atomic<bool> open{true};
    };

    // One change of brightness or on-state of the selected area; with no zone selected it goes to
    // every light of the bridge instead. The other groups then follow the lights they share with
    // the area, and every group's state is published again.
    struct AreaChange {
        std::function<void(QirGroupLightController&)> applyToBridge;
        std::function<void(QirGroupLightController&, const qirstream::GroupPtr&)> applyLocally;
        std::function<void(QirGroupLightController&, const std::string& zoneId)> sendToZone;
        std::function<void(const qirstream::GroupPtr&)> publishState;
    };

    void ChangeSelectedArea(const AreaChange& change);
    void RebuildAreas();
    // The areas as the configuration stores them for the bridge; the caller holds the area lock.
    void TakeStoredAreas(const std::string& bridgeId);
    void WriteAreasToConfig();
    void TearDown(const char* origin);
    void Rebuild(const char* origin);
    void StopSdk(const std::shared_ptr<QirStreamCustom>& sdk, bool deactivateAsync);
    void PostRecovery(std::function<void()> job);
    std::string SelectedZoneId();
    qirstream::BridgePtr ActiveBridge() const;
    bool IsValidIndex(int32_t index) const;
    std::string BridgeFilePath() const;

    Options mOptions;
    std::atomic<bool> mInitialised{false};
    std::weak_ptr<Core::ICoreAccess> mCoreAccess;

    mutable std::mutex mSdkMutex;
    std::shared_ptr<QirStreamCustom> mSdk;
    std::shared_ptr<FeedbackGate> mFeedbackGate;

    std::vector<EntertainmentArea> mAreas;
    // The areas were last refreshed from lists that no read has completed: the configuration
    // keeps what it stores, and the next refresh from a read that succeeded starts from it again
    // (guarded by the area lock).
    bool mStoredAreasPending = false;
    std::deque<qirstream::FeedbackMessage> mFeedbackQueue;
    std::mutex mFeedbackMutex;
    mutable std::mutex mAreaMutex;
    std::list<std::weak_ptr<QirMessageHandler>> mListeners;
    std::vector<std::shared_ptr<IQirMessageHandler>> mOwnRegistrations;
    std::shared_ptr<Core::Config::ICoreConfigProvider> mConfiguration;
    std::atomic<int32_t> mSelectedIndex{-1};
    bool mUseSimulator = false;
    bool mWasUsingSimulator = false;
    // This run has paired with the simulator (noted by the recovery thread, read where it connects).
    std::atomic<bool> mPairedWithSimulator{false};
    std::atomic<bool> mAreasReady{false};
    EntertainmentArea mEmptyArea;
    std::vector<std::function<void()>> mAreaListeners;
    std::mutex mStreamListenerMutex;
    std::vector<StreamListener> mStreamListeners;
    std::shared_ptr<SessionMonitor> mSessionMonitor;
    std::shared_ptr<NetworkMonitor> mNetworkMonitor;

    // Serialises the four recovery handlers; their jobs run on `recovery`, one after the other.
    std::mutex mHandlerMutex;
    std::unique_ptr<Util::Executor> mRecovery;
};

}  // namespace Qir
