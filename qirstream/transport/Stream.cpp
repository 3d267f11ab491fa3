#include "qirstream/transport/Stream.h"

#include "qirstream/bridge/AreaClaim.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/transport/ProtocolSerializer.h"

#include <algorithm>
#include <utility>

namespace qirstream {

namespace {
constexpr std::int64_t DefaultFramePeriodMs = 20;
} // namespace

Stream::Stream(std::shared_ptr<StreamSettings> settings, std::shared_ptr<void> appSettings,
               std::function<std::int32_t()> activationOverride, std::shared_ptr<ITimeManager> timeManager,
               std::shared_ptr<IConnector> connector, std::shared_ptr<IStreamFactory> streamFactory)
    : settings_(std::move(settings))
    , appSettings_(std::move(appSettings))
    , activationOverride_(std::move(activationOverride))
    , streamFactory_(std::move(streamFactory))
    , timeManager_(std::move(timeManager))
    , connector_(std::move(connector))
{
}

Stream::~Stream()
{
    Stop();
}

void Stream::SetRenderCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    renderCallback_ = std::move(callback);
}

void Stream::SetConnectionLostCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    connectionLostCallback_ = std::move(callback);
}

bool Stream::Start(std::shared_ptr<Bridge> bridge)
{
    if (!bridge) {
        return false;
    }
    bridge->SetLastInternalErrorCode(ErrorNone);
    if (StreamingTo(bridge)) {
        return true;
    }
    if (running_) {
        Stop();
    }
    const bool wasBusy = bridge->IsBusy();
    bridge->SetIsBusy(false);
    if (bridge->GetStatus() == BRIDGE_STREAMING) {
        StopStarter(bridge);
        timeManager_->Sleep(AttemptPauseMs);
    }
    if (bridge->GetStatus() != BRIDGE_READY) {
        SetActiveBridge(nullptr);
        bridge->SetLastInternalErrorCode(ErrorBridgeNotReady);
        return false;
    }
    auto options = std::make_shared<StreamOptions>();
    options->colorSpace = settings_->GetStreamingColorSpace();
    options->isVornV2 = bridge->IsVornV2();
    SetOptions(std::move(options));
    UpdateGroup(bridge);

    const bool started = ActivateAndConnect(bridge);
    if (!started) {
        bridge->SetIsBusy(wasBusy);
    }
    return started;
}

bool Stream::ActivateAndConnect(const std::shared_ptr<Bridge>& bridge)
{
    auto starter = streamFactory_ ? streamFactory_->CreateStreamStarter(bridge) : nullptr;
    const bool activated = starter && starter->Start(activationOverride_());
    starter.reset();
    if (!activated) {
        bridge->SetLastInternalErrorCode(ErrorActivationFailed);
        return false;
    }
    SetActiveBridge(std::make_shared<Bridge>(*bridge));
    if (!ConnectWithRetries(bridge)) {
        Stop();
        bridge->SetLastInternalErrorCode(ErrorConnectFailed);
        return false;
    }
    sequence_ = 0;
    frameCount_ = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refusing_ = false;
        lostReported_ = false;
        connected_ = true;
    }
    timeManager_->UpdateTime();
    return true;
}

// A Stop from another thread while the attempts run ends them: no attempt sets
// the running flag again after it, and a connection made meanwhile is closed.
bool Stream::ConnectWithRetries(const std::shared_ptr<Bridge>& bridge)
{
    const std::uint32_t stopsBefore = stops_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = false;
    }
    const auto port = static_cast<std::uint16_t>(settings_->GetStreamingPort());
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        timeManager_->Sleep(AttemptPauseMs);
        if (stops_ != stopsBefore) {
            return false;
        }
        running_ = true;
        if (connector_->Connect(bridge, port)) {
            if (stops_ != stopsBefore) {
                connector_->Disconnect();
                return false;
            }
            return true;
        }
    }
    return false;
}

bool Stream::StartWithRenderThread(std::shared_ptr<Bridge> bridge)
{
    if (StreamingTo(bridge)) {
        return true;
    }
    if (!Start(bridge)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A Stop that came in since the start leaves nothing to render.
    if (running_ && !renderThread_) {
        renderThread_ = std::make_shared<support::Thread>([this] { RenderLoop(); });
    }
    return true;
}

void Stream::Stop()
{
    if (running_) {
        Stop(GetActiveBridge());
    }
}

void Stream::Stop(std::shared_ptr<Bridge> bridge)
{
    std::shared_ptr<support::Thread> renderThread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
        connected_ = false;
        ++stops_;
        renderThread = std::move(renderThread_);
    }
    // Joined outside the lock, so that a frame in progress can finish.
    if (renderThread) {
        renderThread->join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    connector_->Disconnect();
    // Ended without a stop when the bridge was found lost: the next read of the bridge judges the
    // area (see ReleaseAreasLeftClaimed).
    const auto active = GetActiveBridge();
    if (active && !SameAsActive(bridge)) {
        StopStarter(active);
    }
    if (bridge && bridge->GetStatus() == BRIDGE_STREAMING) {
        StopStarter(bridge);
    }
}

std::shared_ptr<AreaClaim> Stream::GetAreaClaim()
{
    return streamFactory_ ? streamFactory_->GetAreaClaim() : nullptr;
}

// An area is left claimed when the bridge reports it active with this application as its owner
// (an application id the bridge has given) while no session of this stream streams to it: a session
// ended without a stop that reached the bridge (a quit in an outage, a kill, a crash), or a start
// the bridge carried out after the program had given it up. An area of another owner is not.
std::vector<std::string> Stream::AreasLeftClaimed(const Bridge& bridge)
{
    std::vector<std::string> left;
    const std::string appId = bridge.GetAppId();
    const auto groups = bridge.GetGroups();
    if (appId.empty() || !groups) {
        return left;
    }
    const auto streamed = running_ ? GetActiveBridge() : nullptr;
    for (const auto& group : *groups) {
        if (!group || !group->IsActive() || group->GetOwner() != appId) {
            continue;
        }
        const bool streamedHere =
            streamed && streamed->GetId() == bridge.GetId() && streamed->GetSelectedGroup() == group->GetId();
        if (!streamedHere) {
            left.push_back(group->GetId());
        }
    }
    return left;
}

void Stream::ReleaseAreasLeftClaimed(const std::shared_ptr<Bridge>& read, const std::vector<std::string>& groupIds)
{
    auto notReleased = StopGroups(read, groupIds);
    if (const auto claim = GetAreaClaim()) {
        claim->SetLeftClaimed(std::move(notReleased));
    }
}

// A kept area that the record no longer shows left claimed is forgotten; a stop that goes through
// is noted by its starter, and the areas whose stop fails again stay kept.
void Stream::ReleaseAreasStillLeftClaimed(const std::shared_ptr<Bridge>& bridge)
{
    const auto claim = GetAreaClaim();
    const auto kept = claim ? claim->LeftClaimed() : std::vector<std::string>{};
    if (kept.empty() || !bridge) {
        return;
    }
    const auto left = AreasLeftClaimed(*bridge);
    for (const auto& groupId : kept) {
        if (std::find(left.begin(), left.end(), groupId) == left.end()) {
            claim->NoteReleased(groupId);
        }
    }
    StopThoseLeftClaimed(bridge, kept);
}

void Stream::StopThoseLeftClaimed(const std::shared_ptr<Bridge>& bridge, const std::vector<std::string>& among)
{
    if (among.empty() || !bridge) {
        return;
    }
    std::vector<std::string> left;
    for (const auto& groupId : AreasLeftClaimed(*bridge)) {
        if (std::find(among.begin(), among.end(), groupId) != among.end()) {
            left.push_back(groupId);
        }
    }
    StopGroups(bridge, left);
}

bool Stream::EndSessionIfAreaLostIn(const Bridge& read)
{
    const auto streamed = running_ ? GetActiveBridge() : nullptr;
    if (!streamed || streamed->GetId() != read.GetId()) {
        return false;
    }
    const auto group = read.FindGroup(streamed->GetSelectedGroup());
    if (group && group->IsActive() && group->GetOwner() == read.GetAppId()) {
        return false;
    }
    // The bridge has ended the session already: the record it stops with shows the area ended, so
    // that no stop is sent for an area that may be another application's now.
    const auto ended = streamed->Clone();
    ended->SetGroupStreaming(ended->GetSelectedGroup(), false, "");
    Stop(ended);
    return true;
}

void Stream::StopGivenUpStartAgain()
{
    const auto claim = GetAreaClaim();
    const auto record = claim ? claim->AwaitBoundEndAfterGivenUpStart() : nullptr;
    if (record) {
        StopGroups(record, {record->GetSelectedGroup()});
    }
}

void Stream::StopStartsCarriedOutAfterGivingUp(const std::shared_ptr<Bridge>& bridge)
{
    const auto claim = GetAreaClaim();
    StopThoseLeftClaimed(bridge, claim ? claim->StartsGivenUpUnbounded() : std::vector<std::string>{});
}

std::vector<std::string> Stream::StopGroups(const std::shared_ptr<Bridge>& bridge,
                                            const std::vector<std::string>& groupIds)
{
    std::vector<std::string> notStopped;
    for (const auto& groupId : groupIds) {
        const auto starter = streamFactory_ ? streamFactory_->CreateStreamStarter(bridge) : nullptr;
        if (!starter || !starter->StopGroup(groupId)) {
            notStopped.push_back(groupId);
        }
    }
    return notStopped;
}

bool Stream::IsStreaming()
{
    return running_;
}

void Stream::RenderFrame()
{
    std::function<void()> reportLost;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_ || !connected_) {
            return;
        }
        ++frameCount_;
        timeManager_->UpdateTime();
        if (renderCallback_) {
            renderCallback_();
        }
        auto options = GetOptions();
        if (!options || !options->group) {
            return;
        }
        const ProtocolSerializer serializer(std::move(options));
        serializer.SerializeInto(message_, sequence_.fetch_add(1));
        if (connector_->Send(message_.data(), static_cast<std::uint32_t>(message_.size())) || !NoteRefusedSend()) {
            return;
        }
        reportLost = connectionLostCallback_;
    }
    // Outside the lock: the receiver may stop the stream (from another thread).
    if (reportLost) {
        reportLost();
    }
}

bool Stream::NoteRefusedSend()
{
    const std::int64_t now = timeManager_->Now();
    if (!refusing_ || now - lastRefusal_ > RefusalsEndAfterQuietMs) {
        refusing_ = true;
        firstRefusal_ = now;
    }
    lastRefusal_ = now;
    if (lostReported_ || now - firstRefusal_ < LostAfterRefusalsForMs) {
        return false;
    }
    lostReported_ = true;
    return true;
}

std::uint32_t Stream::GetFrameCount()
{
    return frameCount_;
}

// The options are replaced, never changed in place: a frame in progress keeps
// serialising the options it took.
void Stream::UpdateGroup(std::shared_ptr<Bridge> bridge)
{
    if (!bridge) {
        return;
    }
    auto group = bridge->FindSelectedGroup();
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!options_ || !group) {
        return;
    }
    auto updated = std::make_shared<StreamOptions>(*options_);
    updated->group = std::move(group);
    options_ = std::move(updated);
}

// Frames start on a fixed schedule of deadlines one period apart, so the time a
// frame takes and the lateness of each wake-up do not add up into drift. A frame
// that ends past its successor's deadline is followed at once by the next one and
// the schedule restarts from there: time lost is not made up by a burst of frames.
void Stream::RenderLoop()
{
    const std::int64_t period = FramePeriodMs(settings_->GetUpdateFrequency());
    std::int64_t deadline = Timestamp();
    while (running_) {
        RenderFrame();
        deadline += period;
        const std::int64_t now = Timestamp();
        if (now >= deadline) {
            deadline = now;
            continue;
        }
        timeManager_->Sleep(deadline - now);
    }
}

std::int64_t Stream::FramePeriodMs(std::int32_t updateFrequency)
{
    if (updateFrequency <= 0) {
        return DefaultFramePeriodMs;
    }
    return static_cast<std::int64_t>((1.0 / updateFrequency) * 1000.0);
}

bool Stream::StreamingTo(const std::shared_ptr<Bridge>& bridge)
{
    return running_ && SameAsActive(bridge);
}

bool Stream::SameAsActive(const std::shared_ptr<Bridge>& bridge)
{
    const auto active = GetActiveBridge();
    if (!active || !bridge) {
        return false;
    }
    return bridge->GetId() == active->GetId() && bridge->GetIpAddress() == active->GetIpAddress() &&
           bridge->GetSelectedGroup() == active->GetSelectedGroup();
}

std::int64_t Stream::Timestamp()
{
    timeManager_->UpdateTime();
    return timeManager_->Now();
}

void Stream::StopStarter(const std::shared_ptr<Bridge>& bridge)
{
    if (!streamFactory_) {
        return;
    }
    if (auto starter = streamFactory_->CreateStreamStarter(bridge)) {
        starter->Stop();
    }
}

std::shared_ptr<Bridge> Stream::GetActiveBridge()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return activeBridge_;
}

void Stream::SetActiveBridge(std::shared_ptr<Bridge> bridge)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    activeBridge_ = std::move(bridge);
}

std::shared_ptr<StreamOptions> Stream::GetOptions()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return options_;
}

void Stream::SetOptions(std::shared_ptr<StreamOptions> options)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    options_ = std::move(options);
}

} // namespace qirstream
