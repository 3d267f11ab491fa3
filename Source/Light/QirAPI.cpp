#include "Source/Light/QirAPI.h"

#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Light/BridgeKeyStore.h"
#include "Source/Light/Monitors/PlatformNetworkMonitor.h"
#include "Source/Light/Monitors/PlatformSessionMonitor.h"
#include "Source/Light/SdkLogRedaction.h"
#include "Source/Light/SecureBridgeFileStorageAccessor.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/MachineInfo.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/facade/CollaboratorFactories.h"
#include "support/http/HttpRequest.h"
#include "support/http/HttpSwitches.h"
#include "support/log/Log.h"

#include <future>
#include <thread>
#include <utility>

namespace Qir {
namespace {

// The program's name as the user sees it (the application core names it the same way).
constexpr const char* productName = "Corvane";

// The controller the group light controller factory made last on this thread: the SDK facade is
// built on one thread, so its own controller is the one its constructor made there.
thread_local QirGroupLightController* lastMadeController = nullptr;

bool IsConnectRequest(qirstream::FeedbackMessage::RequestType type) {
    return type >= qirstream::FeedbackMessage::REQUEST_TYPE_CONNECT &&
           type <= qirstream::FeedbackMessage::REQUEST_TYPE_CONNECT_NEW;
}

FeedbackIdMask Ids(std::initializer_list<int> ids) {
    FeedbackIdMask mask;
    for (int id : ids) {
        mask.set(static_cast<std::size_t>(id));
    }
    return mask;
}

}  // namespace

// The thread that ran the program's static initialisation: the main thread.
static const pthread_t mainThread = pthread_self();

QirAPI::QirStreamCustom::QirStreamCustom(std::shared_ptr<qirstream::Config> config, QirGroupLightController* controller)
    : qirstream::QirStream(std::move(config)), mGroupLightController(controller ? controller : lastMadeController) {
    lastMadeController = nullptr;
}

QirAPI::QirStreamCustom::~QirStreamCustom() = default;

std::shared_ptr<QirAPI> QirAPI::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                       const std::shared_ptr<NetworkMonitor>& networkMonitor) {
    return Create(coreAccess, networkMonitor, Options{});
}

std::shared_ptr<QirAPI> QirAPI::Create(const std::shared_ptr<Core::ICoreAccess>& coreAccess,
                                       const std::shared_ptr<NetworkMonitor>& networkMonitor, Options options) {
    auto api = std::make_shared<QirAPI>(std::move(options));
    api->Init(coreAccess, networkMonitor);
    return api;
}

void QirAPI::Release(const std::shared_ptr<QirAPI>& api) {
    if (api) {
        api->Reset();
    }
}

QirAPI::QirAPI() : QirAPI(Options{}) {}

QirAPI::QirAPI(Options opts) : mOptions(std::move(opts)), mRecovery(std::make_unique<Util::Executor>()) {}

QirAPI::~QirAPI() {
    Reset();
    mRecovery.reset();  // waits for a recovery job that is running
}

std::string QirAPI::BridgeFilePath() const {
    const std::string folder = mOptions.dataFolder.empty() ? Util::GetAppDataFolder() : mOptions.dataFolder;
    return folder + "/" + "bridge.json";
}

void QirAPI::Init(const std::shared_ptr<Core::ICoreAccess>& access, const std::shared_ptr<NetworkMonitor>& monitor) {
    if (mInitialised) {
        return;
    }
    mCoreAccess = access;
    mNetworkMonitor = monitor ? monitor : PlatformNetworkMonitor::Create();
    if (access) {
        mConfiguration = access->GetConfiguration();
    }
    if (mConfiguration) {
        const Core::Config::CoreConfig& core = mConfiguration->GetCoreConfig();
        mUseSimulator = core.GetUseSimulator();
        mWasUsingSimulator = core.GetWasUsingSimulator();
    }

    InitStreamingSdk();

    mOwnRegistrations.push_back(AddFeedbackListener(
        [this](const qirstream::FeedbackMessage&) {
            if (mAreasReady) {
                RefreshAreas(false);
                SyncLinkedZones();
            }
        },
        Ids({qirstream::FeedbackMessage::ID_FINISH_RETRIEVING_READY_TO_START,
             qirstream::FeedbackMessage::ID_NO_GROUP_AVAILABLE, qirstream::FeedbackMessage::ID_SELECT_GROUP,
             qirstream::FeedbackMessage::ID_GROUPLIST_UPDATED, qirstream::FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED,
             qirstream::FeedbackMessage::ID_ZONELIST_UPDATED}),
        {}, {}));
    mOwnRegistrations.push_back(AddFeedbackListener(
        [this](const qirstream::FeedbackMessage& message) {
            if (IsConnectRequest(message.GetRequestType())) {
                RebuildAreas();
            }
        },
        Ids({qirstream::FeedbackMessage::ID_USERPROCEDURE_FINISHED}), {}, {}));
    mOwnRegistrations.push_back(AddFeedbackListener(
        [this](const qirstream::FeedbackMessage& message) {
            if (IsConnectRequest(message.GetRequestType())) {
                mAreasReady = false;
            }
        },
        Ids({qirstream::FeedbackMessage::ID_USERPROCEDURE_STARTED}), {}, {}));

    if (!mUseSimulator && mWasUsingSimulator) {
        if (auto current = GetSdk()) {
            current->ResetBridge();
        }
        mConfiguration->GetCoreConfig().SetWasUsingSimulator(false);
    }

    support::log::Log::instance.set_sink([](const std::string& message, support::log::LogLevel level) {
        const auto value = static_cast<int>(level);
        if (value >= 1 && value <= 2) {
            Util::Log("%s\n", RedactSdkLogMessage(message).c_str());
        }
    });

    // The network monitor may outlive this object (the application shares it): its callbacks hold
    // this object weakly.
    const std::weak_ptr<QirAPI> self = weak_from_this();
    mNetworkMonitor->AddCallbacks(
        [self](bool, bool) {
            if (const auto api = self.lock()) {
                api->OnNetworkConnected();
            }
        },
        [self](bool wired, bool wireless) {
            if (const auto api = self.lock()) {
                api->OnNetworkDisconnected(wired, wireless);
            }
        });

    mSessionMonitor = mOptions.makeSessionMonitor ? mOptions.makeSessionMonitor() : PlatformSessionMonitor::Create();
    if (mSessionMonitor) {
        mSessionMonitor->SetCallbacks([this] { OnSessionSuspend(); }, [this] { OnSessionResume(); });
    }
    mInitialised = true;
}

void QirAPI::InitStreamingSdk() {
    const std::string fileName = BridgeFilePath();
    const std::string folder = fileName.substr(0, fileName.rfind('/'));
    Util::MakePrivateFolder(folder);
    const auto words = BridgeKeyStore::LoadOrCreate(BridgeKeyStore::KeyPathFor(fileName), fileName);
    const std::string storageKey = words ? BridgeKeyStore::StorageKeyText(*words) : std::string();

    auto config = std::make_shared<qirstream::Config>(productName, Util::GetComputerName(), storageKey, "en", "US");
    if (mUseSimulator) {
        if (mConfiguration) {
            mConfiguration->GetCoreConfig().SetWasUsingSimulator(true);
            support::set_http2_enabled(mConfiguration->GetCoreConfig().GetSimulatorUseVornV2());
        }
        config->SetStreamingMode(qirstream::Config::StreamingModeUdp);
    } else {
        config->SetStreamingMode(0);
    }
    const auto& appSettings = config->GetAppSettings();
    appSettings->SetAutoStartAtConnection(false);
    appSettings->SetUseRenderThread(false);
    appSettings->SetActivationOverride(2);
    appSettings->SetBridgeFileName(fileName);

    qirstream::BridgeStorageAccessorFactory::set(&SecureBridgeFileStorageAccessor::Create);
    const std::weak_ptr<Core::ICoreAccess> access = mCoreAccess;
    qirstream::BasicGroupLightControllerFactory::set([access](std::shared_ptr<qirstream::IBridgeHttpClient> client)
                                                         -> std::unique_ptr<qirstream::IBasicGroupLightController> {
        std::weak_ptr<Core::ICoreHandler> handler;
        if (const auto locked = access.lock()) {
            handler = locked->GetCoreHandler();
        }
        auto controller = std::make_unique<QirGroupLightController>(std::move(client), handler);
        lastMadeController = controller.get();
        return controller;
    });

    lastMadeController = nullptr;
    auto created = std::make_shared<QirStreamCustom>(config, nullptr);
    auto gate = std::make_shared<FeedbackGate>();
    created->RegisterFeedbackCallback([this, gate](const qirstream::FeedbackMessage& message) {
        if (!gate->open) {
            return;
        }
        const auto bridge = message.GetBridge() ? message.GetBridge()->Clone() : nullptr;
        EnqueueFeedback(
            qirstream::FeedbackMessage(message.GetRequestType(), message.GetId(), bridge, message.GetBridgeList()));
    });
    {
        std::lock_guard<std::mutex> lock(mSdkMutex);
        mSdk = created;
        mFeedbackGate = gate;
    }
    std::vector<StreamListener> listenersCopy;
    {
        std::lock_guard<std::mutex> lock(mStreamListenerMutex);
        listenersCopy = mStreamListeners;
    }
    for (const auto& listener : listenersCopy) {
        listener(created);
    }
}

std::shared_ptr<QirAPI::QirStreamCustom> QirAPI::GetSdk() const {
    std::lock_guard<std::mutex> lock(mSdkMutex);
    return mSdk;
}

std::shared_ptr<QirGroupLightController> QirAPI::GetController() const {
    const auto current = GetSdk();
    if (!current || current->GetGroupLightController() == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<QirGroupLightController>(current, current->GetGroupLightController());
}

void QirAPI::StopSdk(const std::shared_ptr<QirStreamCustom>& current, bool deactivateAsync) {
    {
        std::lock_guard<std::mutex> lock(mSdkMutex);
        if (current == mSdk && mFeedbackGate) {
            mFeedbackGate->open = false;
        }
    }
    // A bridge that stops answering must not hold a tear-down for its commands. The quit (the only
    // stop that deactivates synchronously) sends on while the bridge answers: its commands are the
    // user's last wish, such as switching the lights off.
    if (auto* controller = current->GetGroupLightController()) {
        if (deactivateAsync) {
            controller->StopWithin(mOptions.teardownSendLimit);
        } else {
            controller->StopWhileAnswered(mOptions.quitSendLimit, mOptions.quitCommandLimit);
        }
    }
    current->ShutDown(deactivateAsync);
    current->RegisterFeedbackCallback({});
}

void QirAPI::Reset() {
    if (!mInitialised.exchange(false)) {
        return;
    }
    for (auto& registration : mOwnRegistrations) {
        registration.reset();
    }
    if (mRecovery) {
        WaitForRecovery();
    }
    std::lock_guard<std::mutex> handlerLock(mHandlerMutex);
    if (const auto current = GetSdk()) {
        StopSdk(current, false);
    }
}

void QirAPI::UpdateConfig() {
    if (pthread_equal(pthread_self(), mainThread)) {
        WriteAreasToConfig();
        return;
    }
    const auto access = mCoreAccess.lock();
    const auto executor = access ? access->GetExecutor() : nullptr;
    if (!executor) {
        return;
    }
    const std::weak_ptr<QirAPI> self = weak_from_this();
    executor->QueueTask([self] {
        if (const auto api = self.lock()) {
            std::lock_guard<std::mutex> lock(api->mAreaMutex);
            api->WriteAreasToConfig();
        }
    });
}

// ---- recovery after sleep, wake and network changes ----

void QirAPI::PostRecovery(std::function<void()> job) {
    const std::weak_ptr<QirAPI> self = weak_from_this();
    mRecovery->QueueAsyncTask([self, job = std::move(job)] {
        if (const auto api = self.lock()) {
            std::lock_guard<std::mutex> lock(api->mHandlerMutex);
            if (api->mInitialised) {
                job();
            }
        }
    });
}

void QirAPI::WaitForRecovery() {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    mRecovery->QueueAsyncTask([done] { done->set_value(); });
    future.wait();
}

void QirAPI::OnNetworkDisconnected(bool wired, bool wireless) {
    Util::Print("[QirAPI.OnNetworkDisconnected]\n");
    if (wired || wireless) {
        return;
    }
    PostRecovery([this] { TearDown("network loss"); });
}

void QirAPI::OnSessionSuspend() {
    Util::Print("[QirAPI.OnSessionSuspend]\n");
    if (!mInitialised) {
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    PostRecovery([this, done] {
        TearDown("sleep");
        done->set_value();
    });
    // The sleep waits for the tear-down (the source holds the system until this returns), but
    // never for longer than the limit.
    future.wait_for(mOptions.suspendWaitLimit);
}

void QirAPI::OnNetworkConnected() {
    Util::Print("[QirAPI.OnNetworkConnected]\n");
    PostRecovery([this] { Rebuild("network"); });
}

void QirAPI::OnSessionResume() {
    Util::Print("[QirAPI.OnSessionResume]\n");
    PostRecovery([this] { Rebuild("wake"); });
}

void QirAPI::TearDown(const char* /*origin*/) {
    const auto current = GetSdk();
    if (!current) {
        return;
    }
    const int32_t outcome = current->GetConnectionOutcome();
    const bool wasConnected = outcome == 5 || outcome == 6;
    const bool wasStreaming = current->IsBridgeStreaming();
    NotePairingWithSimulator(*current);
    StopSdk(current, true);
    support::HttpRequest::reset_default_http_client();
    mAreasReady = false;
    auto emptyBridge = std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>());
    if (wasStreaming) {
        EnqueueFeedback(qirstream::FeedbackMessage(qirstream::FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                                   qirstream::FeedbackMessage::ID_STREAMING_DISCONNECTED, emptyBridge));
    }
    if (wasConnected) {
        EnqueueFeedback(qirstream::FeedbackMessage(qirstream::FeedbackMessage::REQUEST_TYPE_INTERNAL,
                                                   qirstream::FeedbackMessage::ID_BRIDGE_DISCONNECTED, emptyBridge));
    }
    // An area the old object's session left claimed is released by the new one's first read of the
    // bridge, from what the bridge says then.
    InitStreamingSdk();
}

void QirAPI::Rebuild(const char* /*origin*/) {
    const auto current = GetSdk();
    if (!current) {
        return;
    }
    const auto bridge = current->GetActiveBridge();
    if (bridge && IsBridgeConnectable(*bridge)) {
        return;
    }
    NotePairingWithSimulator(*current);
    StopSdk(current, true);
    InitStreamingSdk();
    std::this_thread::sleep_for(mOptions.reconnectDelay);
    Connect(true);
}

// ---- feedback ----

void QirAPI::EnqueueFeedback(const qirstream::FeedbackMessage& message) {
    std::lock_guard<std::mutex> lock(mFeedbackMutex);
    mFeedbackQueue.push_back(message);
}

bool QirAPI::ProcessFeedback() {
    std::unique_lock<std::mutex> lock(mFeedbackMutex);
    if (mFeedbackQueue.empty()) {
        return false;
    }
    const qirstream::FeedbackMessage message = std::move(mFeedbackQueue.front());
    mFeedbackQueue.pop_front();
    lock.unlock();

    std::vector<std::shared_ptr<QirMessageHandler>> live;
    live.reserve(mListeners.size());
    for (auto it = mListeners.begin(); it != mListeners.end();) {
        if (auto handler = it->lock()) {
            live.push_back(std::move(handler));
            ++it;
        } else {
            it = mListeners.erase(it);
        }
    }
    for (const auto& handler : live) {
        handler->OnMessage(message);
    }
    return true;
}

std::shared_ptr<IQirMessageHandler> QirAPI::AddFeedbackListener(const FeedbackCallback& callback,
                                                                const FeedbackIdMask& ids,
                                                                const RequestTypeMask& requestTypes,
                                                                const FeedbackTypeMask& feedbackTypes) {
    auto handler = std::make_shared<QirMessageHandler>(weak_from_this(), ids, requestTypes, feedbackTypes, callback);
    mListeners.push_back(handler);
    return handler;
}

void QirAPI::RemoveFeedbackListener(const QirMessageHandler* handler) {
    for (auto it = mListeners.begin(); it != mListeners.end();) {
        const auto locked = it->lock();
        if (!locked) {
            it = mListeners.erase(it);
        } else if (locked.get() == handler) {
            mListeners.erase(it);
            return;
        } else {
            ++it;
        }
    }
}

void QirAPI::AddAreaListener(const std::function<void()>& listener) {
    mAreaListeners.push_back(listener);
}

void QirAPI::AddStreamListener(const StreamListener& listener) {
    std::lock_guard<std::mutex> lock(mStreamListenerMutex);
    mStreamListeners.push_back(listener);
}

}  // namespace Qir
