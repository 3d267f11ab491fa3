#include "qirstream/facade/QirStream.h"

#include "qirstream/bridge/AreaClaim.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/effects/EffectBuilderRows.h"
#include "qirstream/facade/CollaboratorFactories.h"
#include "qirstream/facade/SwitchableConnector.h"
#include "qirstream/model/CloneList.h"
#include "qirstream/model/ObjectBuilder.h"
#include "qirstream/model/Serializable.h"
#include "qirstream/transport/Stream.h"
#include "support/log/Log.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace qirstream {

namespace {

// How long a waiting request gives the worker to take what was queued before it; the worker
// only runs short jobs, so this is reached only when it is stopped or wedged.
constexpr std::chrono::seconds QueueDrainLimit{10};

bool IsConnectable(const Bridge& bridge)
{
    return !bridge.GetIpAddress().empty() && !bridge.GetId().empty() && !bridge.GetUser().empty() &&
           bridge.IsAuthorized() && bridge.IsValidModel();
}

// Holds the mixer's recursive lock for a scope.
class MixerLock {
public:
    explicit MixerLock(IMixer& mixer)
        : Mixer(mixer)
    {
        Mixer.Lock();
    }
    ~MixerLock() { Mixer.Unlock(); }
    MixerLock(const MixerLock&) = delete;
    MixerLock& operator=(const MixerLock&) = delete;

private:
    IMixer& Mixer;
};

std::shared_ptr<IConnect> MakeConnect(const std::shared_ptr<Config>& config,
                                      const std::shared_ptr<IHttpClient>& httpClient,
                                      const std::shared_ptr<IMessageDispatcher>& dispatcher,
                                      const std::shared_ptr<IStream>& stream,
                                      const std::shared_ptr<IBridgeStorageAccessor>& storageAccessor)
{
    auto bridgeHttpClient = std::make_shared<BridgeHttpClient>(httpClient);
    return ConnectFactory::create(std::move(bridgeHttpClient), dispatcher, config->GetBridgeSettings(),
                                  config->GetAppSettings(), stream, storageAccessor);
}

} // namespace

// The collaborators of the Config-and-client stage, made strictly one after the other.
struct QirStream::Collaborators {
    std::shared_ptr<Config> config;
    std::shared_ptr<IHttpClient> httpClient;
    std::shared_ptr<ITimeManager> timeManager;
    std::shared_ptr<IConnectionMonitor> connectionMonitor;
    std::shared_ptr<IMixer> mixer;
    std::shared_ptr<IBridgeStorageAccessor> storageAccessor;
    std::shared_ptr<IMessageDispatcher> messageDispatcher;
    std::shared_ptr<IMessageTranslator> translator;
    std::shared_ptr<IConnector> connector;
    std::shared_ptr<IBasicGroupLightController> groupLightController;

    Collaborators(std::shared_ptr<Config> configuration, std::shared_ptr<IHttpClient> client)
        : config(std::move(configuration))
        , httpClient(std::move(client))
    {
        const auto& appSettings = config->GetAppSettings();
        timeManager = TimeManagerFactory::create();
        connectionMonitor =
            ConnectionMonitorFactory::create(std::make_shared<BridgeHttpClient>(httpClient), appSettings);
        mixer = MixerFactory::create(appSettings);
        storageAccessor = BridgeStorageAccessorFactory::create(appSettings->GetBridgeFileName(), appSettings,
                                                               config->GetBridgeSettings());
        messageDispatcher = MessageDispatcherFactory::create();
        translator = MessageTranslatorFactory::create(std::string(appSettings->GetLanguage()));
        // The stream keeps its connector for life; the switch lets a new streaming mode reach it.
        connector = std::make_shared<SwitchableConnector>(ConnectorFactory::create(config));
        groupLightController = BasicGroupLightControllerFactory::create(std::make_shared<BridgeHttpClient>(httpClient));
    }
};

QirStream::QirStream(std::shared_ptr<Config> config)
    : QirStream(config, HttpClientFactory::create())
{
}

QirStream::QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient)
    : QirStream(Collaborators(std::move(config), std::move(httpClient)))
{
}

QirStream::QirStream(Collaborators&& parts)
    : QirStream(std::move(parts.config), std::move(parts.httpClient), std::move(parts.timeManager),
                std::move(parts.connectionMonitor), std::move(parts.mixer), std::move(parts.storageAccessor),
                std::move(parts.messageDispatcher), std::move(parts.translator), std::move(parts.connector),
                std::move(parts.groupLightController))
{
}

QirStream::QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient,
                     std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnectionMonitor> connectionMonitor,
                     std::shared_ptr<IMixer> mixer, std::shared_ptr<IBridgeStorageAccessor> storageAccessor,
                     std::shared_ptr<IMessageDispatcher> messageDispatcher,
                     std::shared_ptr<IMessageTranslator> translator, std::shared_ptr<IConnector> connector,
                     std::shared_ptr<IBasicGroupLightController> groupLightController)
    : QirStream(
          config, httpClient, timeManager, connectionMonitor, mixer, storageAccessor, messageDispatcher, translator,
          connector, groupLightController,
          StreamFactoryFunction::create(config->GetStreamSettings(), config->GetAppSettings(), timeManager, connector))
{
}

QirStream::QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> httpClient,
                     std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnectionMonitor> connectionMonitor,
                     std::shared_ptr<IMixer> mixer, std::shared_ptr<IBridgeStorageAccessor> storageAccessor,
                     std::shared_ptr<IMessageDispatcher> messageDispatcher,
                     std::shared_ptr<IMessageTranslator> translator, std::shared_ptr<IConnector> connector,
                     std::shared_ptr<IBasicGroupLightController> groupLightController, std::shared_ptr<IStream> stream)
    : QirStream(config, httpClient, timeManager, connectionMonitor, mixer, storageAccessor, messageDispatcher,
                translator, connector, groupLightController, stream,
                MakeConnect(config, httpClient, messageDispatcher, stream, storageAccessor))
{
}

QirStream::QirStream(std::shared_ptr<Config> config, std::shared_ptr<IHttpClient> /*httpClient*/,
                     std::shared_ptr<ITimeManager> timeManager, std::shared_ptr<IConnectionMonitor> connectionMonitor,
                     std::shared_ptr<IMixer> mixer, std::shared_ptr<IBridgeStorageAccessor> storageAccessor,
                     std::shared_ptr<IMessageDispatcher> messageDispatcher,
                     std::shared_ptr<IMessageTranslator> translator, std::shared_ptr<IConnector> connector,
                     std::shared_ptr<IBasicGroupLightController> groupLightController, std::shared_ptr<IStream> stream,
                     std::shared_ptr<IConnect> connect)
    : Configuration(std::move(config))
    , ConnectionMonitor(std::move(connectionMonitor))
    , KnownBridges(std::make_shared<BridgeList>())
    , GroupLightController(std::move(groupLightController))
    , ActiveBridge(std::make_shared<Bridge>(Configuration->GetBridgeSettings()))
    , StreamRenderCallback(std::bind(&QirStream::RenderStreamFrame, this))
    , StorageAccessor(std::move(storageAccessor))
    , MessageDispatcher(std::move(messageDispatcher))
    , Translator(std::move(translator))
    , TimeManager(timeManager)
    , Connector(std::move(connector))
    , Stream(std::move(stream))
    , ConnectFront(std::move(connect))
    , Mixer(std::move(mixer))
    , TimeScope(timeManager)
{
    InstallHooks();
}

QirStream::~QirStream()
{
    // The monitor's checks answer on threads of their own: none may reach this object once it goes.
    ConnectionMonitor->SetFeedbackMessageCallback({});
    ConnectionMonitor->SetCheckAnsweredCallback({});
    ConnectFront.reset();
}

void QirStream::InstallHooks()
{
    FeedbackMessage::SetTranslator(Translator);
    EffectBuilderRows::Register();
    std::shared_ptr<ObjectBuilderBase> builder = std::make_shared<ObjectBuilder>(Configuration->GetBridgeSettings());
    Serializable::SetObjectBuilder(builder);
    ConnectionMonitor->SetFeedbackMessageCallback(
        [this](const FeedbackMessage& message) { OnMonitorFeedback(message); });
    ConnectionMonitor->SetCheckAnsweredCallback([this] {
        if (auto connect = ConnectFront) {
            connect->OnCheckAnswered();
        }
    });
    ConnectFront->SetFeedbackMessageCallback([this](const FeedbackMessage& message) { OnConnectFeedback(message); });
    MessageDispatcher->Execute(false);
    Stream->SetRenderCallback(StreamRenderCallback);
    Stream->SetConnectionLostCallback([this] { OnStreamConnectionLost(); });
}

// ---- registrations and getters ----

std::shared_ptr<Config> QirStream::GetConfig()
{
    return Configuration;
}

void QirStream::RegisterFeedbackHandler(std::shared_ptr<IFeedbackHandler> handler)
{
    FeedbackHandler = std::move(handler);
}

void QirStream::RegisterFeedbackCallback(FeedbackCallback callback)
{
    FeedbackMessageCallback = std::move(callback);
}

void QirStream::RegisterLightStateListener(std::shared_ptr<ILightStateListener> listener)
{
    LightStateListener = std::move(listener);
}

std::int32_t QirStream::GetConnectionOutcome()
{
    return ConnectFront->GetConnectionOutcome();
}

bool QirStream::IsBridgeReady()
{
    return GetActiveBridge()->IsReady();
}

bool QirStream::IsBridgeStreaming()
{
    return GetActiveBridge()->IsStreaming();
}

std::shared_ptr<Bridge> QirStream::GetActiveBridge()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    return ActiveBridge;
}

void QirStream::SetActiveBridgeReference(const std::shared_ptr<Bridge>& bridge)
{
    std::lock_guard<std::mutex> lock(StateMutex);
    ActiveBridge = bridge;
}

BridgeStatus QirStream::GetBridgeStatus()
{
    return GetActiveBridge()->GetStatus();
}

GroupListPtr QirStream::GetGroups()
{
    return GetActiveBridge()->GetGroups();
}

BridgeListPtr QirStream::GetKnownBridges()
{
    std::lock_guard<std::mutex> lock(StateMutex);
    return KnownBridges;
}

std::uint32_t QirStream::GetStreamFrameCount()
{
    return Stream->GetFrameCount();
}

std::shared_ptr<IMixer> QirStream::GetMixer()
{
    return Mixer;
}

std::shared_ptr<ITimeManager> QirStream::GetTimeManager()
{
    return TimeManager;
}

// ---- connection requests ----

void QirStream::WaitUntilFinished()
{
    if (!IsShutDown) {
        ConnectFront->WaitUntilFinished();
    }
}

void QirStream::WaitForQueuedRequests()
{
    if (!IsShutDown) {
        QueueMarker().wait_for(QueueDrainLimit);
    }
}

std::future<void> QirStream::QueueMarker()
{
    auto taken = std::make_shared<std::promise<void>>();
    auto future = taken->get_future();
    MessageDispatcher->Queue([taken] { taken->set_value(); });
    return future;
}

bool QirStream::WaitForRequestsUntil(std::chrono::steady_clock::time_point deadline)
{
    // Polled: a shut-down (the sleep's own tear-down of this object) stops the worker and leaves
    // what was queued after its last job untaken. A request that came while a procedure of the
    // flow's own ran is queued again when that one ends: drained again until no procedure runs.
    constexpr std::chrono::milliseconds poll{10};
    std::future<void> drained = QueueMarker();
    while (!IsShutDown) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        if (drained.wait_until(std::min(now + poll, deadline)) != std::future_status::ready) {
            continue;
        }
        if (ConnectFront->GetConnectionOutcome() != ConnectionOutcome::Busy) {
            return true;
        }
        std::this_thread::sleep_for(poll);
        drained = QueueMarker();
    }
    return true;
}

void QirStream::ConnectToBridge()
{
    ConnectToBridgeAsync();
    WaitUntilFinished();
}

void QirStream::ConnectToBridgeAsync()
{
    if (!IsShutDown) {
        ConnectFront->ConnectToBridge();
    }
}

void QirStream::ConnectToBridgeBackground()
{
    ConnectToBridgeBackgroundAsync();
    WaitUntilFinished();
}

void QirStream::ConnectToBridgeBackgroundAsync()
{
    if (!IsShutDown) {
        ConnectFront->ConnectToBridgeBackground();
    }
}

void QirStream::ConnectToBridgeWithIp(const std::string& address)
{
    ConnectToBridgeWithIpAsync(address);
    WaitUntilFinished();
}

void QirStream::ConnectToBridgeWithIpAsync(const std::string& address)
{
    if (!IsShutDown) {
        ConnectFront->ConnectToBridgeWithIp(address);
    }
}

void QirStream::SetManualBridge(std::shared_ptr<Bridge> bridge)
{
    SetManualBridgeAsync(std::move(bridge));
    WaitUntilFinished();
}

void QirStream::SetManualBridgeAsync(std::shared_ptr<Bridge> bridge)
{
    if (!IsShutDown) {
        ConnectFront->SetManualBridge(std::move(bridge));
    }
}

void QirStream::ConnectToNewBridge()
{
    ConnectToNewBridgeAsync();
    WaitUntilFinished();
}

void QirStream::ConnectToNewBridgeAsync()
{
    if (!IsShutDown) {
        ConnectFront->ConnectToNewBridge();
    }
}

void QirStream::SelectGroup(std::shared_ptr<Group> group)
{
    SelectGroupById(group->GetId());
}

void QirStream::SelectGroupAsync(std::shared_ptr<Group> group)
{
    SelectGroupByIdAsync(group->GetId());
}

void QirStream::SelectGroupById(const std::string& groupId)
{
    SelectGroupByIdAsync(groupId);
    WaitUntilFinished();
}

void QirStream::SelectGroupByIdAsync(const std::string& groupId)
{
    if (!IsShutDown) {
        ConnectFront->SelectGroup(groupId);
    }
}

// Activation, deactivation and abort leave the connect front's finished flag alone, so their
// waiting forms first let the worker take the request (which marks a procedure running when it
// starts one) and only then wait for the procedure.
void QirStream::Activate()
{
    ActivateAsync();
    WaitForQueuedRequests();
    WaitUntilFinished();
}

void QirStream::ActivateAsync()
{
    if (!IsShutDown) {
        // The start asked for now is waited for as long as it may take.
        if (const auto claim = Stream->GetAreaClaim()) {
            claim->Lift();
        }
        ConnectFront->Activate(Stream);
    }
}

void QirStream::ResetBridge()
{
    ResetBridgeAsync();
    WaitUntilFinished();
}

void QirStream::ResetBridgeAsync()
{
    if (!IsShutDown) {
        ConnectFront->ResetBridge();
    }
}

void QirStream::ResetAll()
{
    ResetAllAsync();
    WaitUntilFinished();
}

void QirStream::ResetAllAsync()
{
    if (!IsShutDown) {
        ConnectFront->ResetAll();
    }
}

void QirStream::LoadBridge()
{
    LoadBridgeAsync();
    WaitUntilFinished();
}

void QirStream::LoadBridgeAsync()
{
    if (!IsShutDown) {
        ConnectFront->LoadBridge();
    }
}

void QirStream::Abort()
{
    const auto claim = Stream->GetAreaClaim();
    const bool bounded = claim && claim->Bound();
    AbortAsync();
    WaitForQueuedRequests();
    WaitUntilFinished();
    if (bounded) {
        claim->Lift();
    }
}

void QirStream::AbortAsync()
{
    if (!IsShutDown) {
        ConnectFront->Abort();
    }
}

// The stream knows whether a session runs, or the last read of the bridge found an area left
// claimed whose stop has not gone through; the bridge record may be stale.
bool QirStream::IsSessionRunning()
{
    const auto claim = Stream->GetAreaClaim();
    return Stream->IsStreaming() || (claim && claim->HasLeftClaimed());
}

// Whoever waits for the end of the session (a quit) waits for the bridge a few seconds at most.
void QirStream::Deactivate()
{
    if (const auto claim = Stream->GetAreaClaim()) {
        claim->Bound();
    }
    if (IsShutDown || !IsSessionRunning()) {
        return;
    }
    ConnectFront->Deactivate(Stream);
    WaitForQueuedRequests();
    WaitUntilFinished();
}

void QirStream::DeactivateAsync()
{
    if (IsShutDown || !IsSessionRunning()) {
        return;
    }
    ConnectFront->Deactivate(Stream);
}

void QirStream::ShutDown(bool async)
{
    if (IsShutDown) {
        return;
    }
    // A quit or an abort: a bridge that stops answering holds neither for more than seconds.
    if (const auto claim = Stream->GetAreaClaim()) {
        claim->Bound();
    }
    Abort();
    if (async) {
        DeactivateAsync();
    } else {
        Deactivate();
    }
    MessageDispatcher->Stop();
    ConnectionMonitor->Stop();
    StopStreamingNow(!async);
    IsShutDown = true;
}

// Whatever the worker did not get to: the session ends here, the area is released on the bridge
// (also one that the last read found left claimed) and the render thread is joined before the
// facade can go. A quit that gave up a start sends the area's stop again when its bound ends: the
// bridge may have carried out the start meanwhile.
void QirStream::StopStreamingNow(bool quit)
{
    if (Stream->IsStreaming()) {
        Stream->Stop(nullptr);
    } else {
        Stream->ReleaseAreasStillLeftClaimed(GetActiveBridge());
    }
    if (quit) {
        Stream->StopGivenUpStartAgain();
    }
}

// ---- frames and effects ----

void QirStream::RenderSingleFrame()
{
    Stream->SetRenderCallback(StreamRenderCallback);
    Stream->RenderFrame();
}

void QirStream::RenderStreamFrame()
{
    MixerLock lock(*Mixer);
    Mixer->Render();
    if (!LightStateListener) {
        return;
    }
    if (RenderGroup) {
        LightStateListener->OnLightStateUpdated(clone_list(RenderGroup->GetLights()));
        return;
    }
    const auto bridge = GetActiveBridge();
    if (!bridge->IsGroupSelected()) {
        return;
    }
    if (const auto group = bridge->FindSelectedGroup()) {
        LightStateListener->OnLightStateUpdated(clone_list(group->GetLights()));
    }
}

// The renderer paints a copy of the streamed area, never the active bridge itself: that one is
// shared with the connection flow, which copies and compares it on its worker while frames are
// rendered on the stream's thread.
void QirStream::RefreshStreamingGroup()
{
    const auto renderBridge = GetActiveBridge()->Clone();
    {
        MixerLock lock(*Mixer);
        const auto group = renderBridge->FindSelectedGroup();
        Mixer->SetGroup(group); // a mixer keeps its group when given none
        if (group) {
            RenderGroup = group;
        }
        Stream->UpdateGroup(renderBridge);
    }
    Stream->SetRenderCallback(StreamRenderCallback);
}

void QirStream::AcquireMixerLock()
{
    Mixer->Lock();
}

void QirStream::ReleaseMixerLock()
{
    Mixer->Unlock();
}

void QirStream::AddEffect(std::shared_ptr<Effect> effect)
{
    Mixer->AddEffect(effect);
}

void QirStream::AddLightScript(std::shared_ptr<LightScript> script)
{
    const auto actions = script->GetActions();
    if (!actions) {
        return;
    }
    for (const auto& action : *actions) {
        Mixer->AddEffect(action);
    }
}

std::shared_ptr<Effect> QirStream::GetEffectByName(const std::string& name)
{
    return Mixer->GetEffectByName(std::string(name));
}

void QirStream::SetStreamingMode(std::int32_t mode)
{
    if (Configuration->GetStreamingMode() == mode) {
        return;
    }
    Configuration->SetStreamingMode(mode);
    std::shared_ptr<IConnector> connector = ConnectorFactory::create(Configuration);
    if (auto switchable = std::dynamic_pointer_cast<SwitchableConnector>(Connector)) {
        switchable->Replace(std::move(connector));
    } else {
        Connector = std::move(connector);
    }
}

// ---- group lights ----

void QirStream::SetGroupOn(bool on)
{
    GroupLightController->SetOn(on);
}

void QirStream::SetGroupBrightness(double brightness)
{
    GroupLightController->SetBrightness(brightness);
}

void QirStream::SetGroupColor(double x, double y)
{
    GroupLightController->SetColor(x, y);
}

void QirStream::SetGroupPreset(IBasicGroupLightController::LightPreset preset, bool keepOnState)
{
    GroupLightController->SetPreset(preset, keepOnState);
}

void QirStream::SetGroupBrightnessAndColor(bool keepOnState, double brightness, double x, double y)
{
    GroupLightController->SetBrightnessAndColor(brightness, x, y, keepOnState);
}

void QirStream::SetGroupScene(const std::string& sceneId)
{
    GroupLightController->SetScene(sceneId);
}

// ---- feedback routing ----

void QirStream::OnConnectFeedback(const FeedbackMessage& message)
{
    switch (message.GetId()) {
    case FeedbackMessage::ID_INVALID_EVENTING_CONNECTION:
    case FeedbackMessage::ID_BRIDGE_REFRESHED:
        return;
    case FeedbackMessage::ID_TRIGGER_BRIDGE_DISCONNECT:
        ConnectionMonitor->TriggerDisconnect();
        return;
    default:
        OnFeedbackMessage(message);
    }
}

void QirStream::OnMonitorFeedback(const FeedbackMessage& message)
{
    if (auto connect = ConnectFront) {
        connect->OnBridgeMonitorEvent(message);
    }
}

// The bridge's end of the stream is gone: the session is over, as when the monitor finds it
// ended. The message carries a copy of the bridge that still shows the session, so that ending
// it stops the frames and releases the area over REST.
void QirStream::OnStreamConnectionLost()
{
    using namespace support::log;
    Log::instance << Component::Stream << Level::Warning << "The bridge refused the stream's frames for "
                  << static_cast<long long>(qirstream::Stream::LostAfterRefusalsForMs)
                  << " ms (its stream port is unreachable): the session ends" << endl;
    const auto bridge = std::make_shared<Bridge>(*GetActiveBridge());
    OnMonitorFeedback(
        FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, FeedbackMessage::ID_STREAMING_DISCONNECTED, bridge));
}

void QirStream::OnFeedbackMessage(const FeedbackMessage& message)
{
    const auto id = message.GetId();
    {
        std::lock_guard<std::mutex> lock(StateMutex);
        if (message.GetBridge()) {
            ActiveBridge = message.GetBridge();
        }
        if ((id == FeedbackMessage::ID_FINISH_LOADING_BRIDGE_CONFIGURED || id == FeedbackMessage::ID_START_SAVING) &&
            message.GetBridgeList()) {
            KnownBridges = message.GetBridgeList();
        }
    }
    if (id == FeedbackMessage::ID_USERPROCEDURE_FINISHED ||
        message.GetRequestType() == FeedbackMessage::REQUEST_TYPE_INTERNAL) {
        const auto bridge = GetActiveBridge();
        if (bridge->IsStreaming()) {
            RefreshStreamingGroup();
        }
        GroupLightController->SetActiveBridge(bridge);
        UpdateMonitor(bridge);
    } else if (id == FeedbackMessage::ID_USERPROCEDURE_STARTED) {
        ConnectionMonitor->Stop();
    }
    if (FeedbackHandler) {
        FeedbackHandler->OnFeedbackMessage(message);
    }
    if (FeedbackMessageCallback) {
        FeedbackMessageCallback(message);
    }
}

void QirStream::UpdateMonitor(const std::shared_ptr<Bridge>& bridge)
{
    if (IsConnectable(*bridge)) {
        ConnectionMonitor->Start(bridge, MonitorInterval(*bridge));
    } else {
        ConnectionMonitor->Stop();
    }
}

std::int32_t QirStream::MonitorInterval(const Bridge& bridge) const
{
    const auto& settings = *Configuration->GetAppSettings();
    if (bridge.IsVornV2()) {
        return settings.GetMonitorIntervalConnectionMs();
    }
    return bridge.IsStreaming() ? settings.GetMonitorIntervalStreamingMs()
                                : settings.GetMonitorIntervalNotStreamingMs();
}

} // namespace qirstream
