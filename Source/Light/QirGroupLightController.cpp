#include "Source/Light/QirGroupLightController.h"

#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "qirstream/bridge/HttpRequestInfo.h"
#include "qirstream/model/BridgeAddress.h"
#include "support/json/JSONWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Qir {

using support::JSONNode;

namespace {

// Queued commands are short; these bound how long a tear-down can wait for the one in flight.
constexpr int commandConnectTimeoutSeconds = 3;
constexpr int commandRequestTimeoutSeconds = 8;

// The bridge takes its colour and brightness numbers in short decimal form: the float
// coordinates are sent as 0.1, not as the double nearest to the float.
std::string BridgeBodyText(const JSONNode& body) {
    return support::JSONWriter::write(body, support::NumberForm::SixDecimals);
}

JSONNode Member(const std::string& name, std::initializer_list<JSONNode> children) {
    JSONNode node = JSONNode::make_object(name);
    for (const JSONNode& child : children) {
        node.push_back(child);
    }
    return node;
}

JSONNode Body(std::initializer_list<JSONNode> members) {
    return Member("", members);
}

JSONNode OnMember(bool on) {
    return Member("on", {JSONNode::make_bool("on", on)});
}

JSONNode DimmingMember(double brightness) {
    return Member("dimming", {JSONNode::make_number("brightness", brightness)});
}

JSONNode XyObject(double x, double y) {
    return Member("xy", {JSONNode::make_number("x", x), JSONNode::make_number("y", y)});
}

JSONNode ColorMember(double x, double y) {
    return Member("color", {XyObject(x, y)});
}

JSONNode XyArray(double x, double y) {
    JSONNode array = JSONNode::make_array("xy");
    array.push_back(JSONNode::make_number("", x));
    array.push_back(JSONNode::make_number("", y));
    return array;
}

JSONNode GradientMember(const std::vector<std::pair<double, double>>& points) {
    JSONNode list = JSONNode::make_array("points");
    for (const auto& [x, y] : points) {
        list.push_back(Member("", {ColorMember(x, y)}));
    }
    return Member("gradient", {list});
}

JSONNode Reference(const std::string& name, const std::string& rid, const std::string& rtype) {
    return Member(name, {JSONNode::make_string("rid", rid), JSONNode::make_string("rtype", rtype)});
}

long long BriValue(double brightness) {
    return std::lround(brightness * 254.0);
}

// The mean of brightness / 100 over the reachable lights, the count taken as 1 when none is.
void UpdateZoneBrightness(const qirstream::GroupPtr& zone) {
    double sum = 0.0;
    int count = 0;
    const auto lights = zone->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (light && light->IsReachable()) {
            sum += light->GetBrightness() / 100.0;
            ++count;
        }
    }
    zone->SetBrightnessState(sum / std::max(count, 1));
}

}  // namespace

bool IsBridgeUsable(const qirstream::Bridge& bridge) {
    return !bridge.GetIpAddress().empty() && !bridge.GetId().empty() && !bridge.GetUser().empty() &&
           bridge.IsAuthorized() && bridge.IsValidModel();
}

bool IsBridgeConnectable(const qirstream::Bridge& bridge) {
    return IsBridgeUsable(bridge) && bridge.IsValidIp();
}

QirGroupLightController::QirGroupLightController(std::shared_ptr<qirstream::IBridgeHttpClient> client,
                                                 std::weak_ptr<Core::ICoreHandler> handler)
    : qirstream::BasicGroupLightController(client),
      mHttpClient(std::move(client)),
      mCoreHandler(std::move(handler)),
      mSender([this] { SendCommand(); }) {}

QirGroupLightController::~QirGroupLightController() {
    Stop();
}

void QirGroupLightController::SetActiveBridge(std::shared_ptr<qirstream::Bridge> bridge) {
    qirstream::BasicGroupLightController::SetActiveBridge(bridge);
    std::lock_guard<std::mutex> lock(mBridgeMutex);
    mActiveBridge = std::move(bridge);
}

std::shared_ptr<qirstream::Bridge> QirGroupLightController::GetActiveBridgeCopy() {
    std::lock_guard<std::mutex> lock(mBridgeMutex);
    return mActiveBridge;
}

std::shared_ptr<qirstream::Bridge> QirGroupLightController::ReadyBridge() {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge || !IsBridgeUsable(*bridge) || !bridge->FindSelectedGroup()) {
        return nullptr;
    }
    return bridge;
}

std::string QirGroupLightController::ResourceRoot(const qirstream::Bridge& bridge) {
    if (!bridge.IsVornV2() || !qirstream::BridgeAddress::UrlAuthority(bridge.GetIpAddress(), bridge.GetSslPort())) {
        return {};
    }
    return bridge.GetApiUrl(true, false);
}

// ---- the queue and its sender ----

void QirGroupLightController::QueueCommand(const std::string& method, const std::string& url, const JSONNode& body) {
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.Push({method, url, std::make_shared<const JSONNode>(body)});
    }
    mQueueChanged.notify_one();
}

void QirGroupLightController::Stop() {
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mRunning = false;
    }
    mQueueChanged.notify_all();
    if (mSender.joinable() && mSender.get_id() != std::this_thread::get_id()) {
        mSender.join();
    }
}

void QirGroupLightController::StopWithin(std::chrono::milliseconds limit) {
    StopSending(limit, std::nullopt);
}

void QirGroupLightController::StopWhileAnswered(std::chrono::milliseconds cap, std::chrono::milliseconds commandLimit) {
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mDropAfterNoAnswer = true;
    }
    StopSending(cap, commandLimit);
}

void QirGroupLightController::StopSending(std::chrono::milliseconds limit,
                                          std::optional<std::chrono::milliseconds> commandLimit) {
    int inFlight = -1;
    {
        std::unique_lock<std::mutex> lock(mQueueMutex);
        const auto stoppedAt = std::chrono::steady_clock::now();
        if (!mDropDeadline || stoppedAt + limit < *mDropDeadline) {
            mDropDeadline = stoppedAt + limit;
        }
        mRunning = false;
        mQueueChanged.notify_all();
        // The command in flight at the deadline is cancelled, and so is one that starts after it.
        const bool onSender = mSender.get_id() == std::this_thread::get_id();
        if (!onSender && !WaitForSender(lock, stoppedAt, commandLimit)) {
            mCancelInFlight = true;
            inFlight = mInFlightRequest;
        }
    }
    if (inFlight != -1) {
        mHttpClient->CancelHttpRequest(inFlight);
    }
    Stop();
}

bool QirGroupLightController::WaitForSender(std::unique_lock<std::mutex>& lock,
                                            std::chrono::steady_clock::time_point stoppedAt,
                                            std::optional<std::chrono::milliseconds> commandLimit) {
    // The command in flight when the stop came counts from the stop.
    const auto commandOverdue = [&](std::chrono::steady_clock::time_point at) {
        return commandLimit && mInFlightRequest != -1 && at >= std::max(mInFlightSince, stoppedAt) + *commandLimit;
    };
    while (!mSenderDone) {
        auto until = *mDropDeadline;
        if (commandLimit && mInFlightRequest != -1) {
            until = std::min(until, std::max(mInFlightSince, stoppedAt) + *commandLimit);
        }
        mSenderProgress.wait_until(lock, until);
        const auto now = std::chrono::steady_clock::now();
        if (!mSenderDone && (now >= *mDropDeadline || commandOverdue(now))) {
            return false;
        }
    }
    return true;
}

void QirGroupLightController::SendCommand() {
    Util::SetThreadName(nullptr, "CommandSender");
    std::unique_lock<std::mutex> lock(mQueueMutex);
    bool lastUnanswered = false;
    while (true) {
        mQueueChanged.wait(lock, [this] { return !mQueue.Empty() || !mRunning; });
        if (mQueue.Empty()) {
            break;
        }
        // A bridge that refused a command still answers: only one that did not answer is given up on.
        const bool pastDeadline = mDropDeadline && std::chrono::steady_clock::now() >= *mDropDeadline;
        if (!mRunning && (pastDeadline || (lastUnanswered && mDropAfterNoAnswer))) {
            Util::Print("[QirGroupLightController.SendCommand] Dropped %zu commands at stop\n", mQueue.Size());
            mQueue.Clear();
            break;
        }
        const BridgeCommand command = mQueue.TakeNext();
        lock.unlock();
        lastUnanswered = SendOne(command) == Outcome::Unanswered;
        lock.lock();
    }
    mSenderDone = true;
    mSenderProgress.notify_all();
}

QirGroupLightController::Outcome QirGroupLightController::SendOne(const BridgeCommand& command) {
    const std::string body = command.Body ? BridgeBodyText(*command.Body) : "{}";
    const auto info = ExecuteCancellable(GetActiveBridgeCopy(), command.Method, command.Url, body);
    const bool answered = info && info->GetSuccess();
    if (answered && info->GetStatusCode() == 200) {
        Util::Print("[QirGroupLightController.SendCommand] Done with %s\n", body.c_str());
        return Outcome::Done;
    }
    Util::Print("[QirGroupLightController.SendCommand] Error, http status code: %u for %s\n",
                answered ? static_cast<unsigned>(info->GetStatusCode()) : 0u, body.c_str());
    return answered ? Outcome::Refused : Outcome::Unanswered;
}

void QirGroupLightController::SetCommandTimeouts(qirstream::HttpRequestInfo& request) {
    request.SetConnectTimeout(commandConnectTimeoutSeconds);
    request.SetRequestTimeout(commandRequestTimeoutSeconds);
}

std::shared_ptr<qirstream::HttpRequestInfo> QirGroupLightController::Execute(
    const std::shared_ptr<qirstream::Bridge>& bridge, const std::string& method, const std::string& url,
    const std::string& body) {
    if (!bridge) {
        return nullptr;
    }
    return mHttpClient->ExecuteHttpRequest(
        bridge, method, url, body, false,
        [](const std::shared_ptr<qirstream::HttpRequestInfo>& request) { SetCommandTimeouts(*request); });
}

std::shared_ptr<qirstream::HttpRequestInfo> QirGroupLightController::ExecuteCancellable(
    const std::shared_ptr<qirstream::Bridge>& bridge, const std::string& method, const std::string& url,
    const std::string& body) {
    std::shared_ptr<qirstream::HttpRequestInfo> record;
    const int id = bridge ? mHttpClient->ExecuteHttpRequestAsync(
                                bridge, method, url, body, {}, false,
                                [&record](const std::shared_ptr<qirstream::HttpRequestInfo>& request) {
                                    SetCommandTimeouts(*request);
                                    record = request;
                                })
                          : -1;
    if (id == -1) {
        return record;  // never started
    }
    bool cancelNow = false;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        cancelNow = mCancelInFlight;
        mInFlightRequest = cancelNow ? -1 : id;
        mInFlightSince = std::chrono::steady_clock::now();
    }
    mSenderProgress.notify_all();
    if (cancelNow) {
        mHttpClient->CancelHttpRequest(id);
    }
    record->WaitUntilFinished();
    std::lock_guard<std::mutex> lock(mQueueMutex);
    mInFlightRequest = -1;
    return record;
}

// ---- the selected entertainment group ----

void QirGroupLightController::SetOn(bool on) {
    ChangeSelectedGroup(
        JSONNode::make_bool("on", on), [&](const qirstream::GroupPtr& group) { UpdateLocalOnState(group, on); },
        [&](qirstream::Light& light) {
            light.SetOn(on);
            return OnMember(on);
        });
}

void QirGroupLightController::SetBrightness(double brightness) {
    ChangeSelectedGroup(
        JSONNode::make_integer("bri", BriValue(brightness)),
        [&](const qirstream::GroupPtr& group) { UpdateLocalBrightness(group, brightness); },
        [&](qirstream::Light& light) {
            light.SetBrightness(100.0 * brightness);
            return DimmingMember(100.0 * brightness);
        });
}

void QirGroupLightController::ChangeSelectedGroup(const JSONNode& groupAction,
                                                  const std::function<void(const qirstream::GroupPtr&)>& updateLocal,
                                                  const std::function<JSONNode(qirstream::Light&)>& changeLight) {
    auto bridge = ReadyBridge();
    if (!bridge) {
        return;
    }
    if (!bridge->IsVornV2()) {
        const std::string url = GetGroupActionUrl();
        if (!url.empty()) {
            QueueCommand("PUT", url, Body({groupAction}));
        }
        return;
    }
    const auto group = bridge->FindSelectedGroup();
    if (!group->GetPhysicalLights()) {
        return;
    }
    updateLocal(group);
    const qirstream::LightList lights = *group->GetPhysicalLights();
    for (const auto& light : lights) {
        const std::string root = ResourceRoot(*bridge);
        if (root.empty()) {
            return;
        }
        const JSONNode member = changeLight(*light);
        QueueCommand("PUT", root + "/light/" + light->GetId(), Body({member}));
    }
    SyncOtherGroups(*bridge, group, lights);
}

void QirGroupLightController::SetBrightnessAndColor(double brightness, double x, double y, bool keepOnState) {
    auto bridge = ReadyBridge();
    if (!bridge) {
        return;
    }
    if (!bridge->IsVornV2()) {
        const std::string url = GetGroupActionUrl();
        if (url.empty()) {
            return;
        }
        JSONNode body = JSONNode::make_object();
        if (!keepOnState) {
            body.push_back(JSONNode::make_bool("on", true));
        }
        body.push_back(JSONNode::make_integer("bri", BriValue(brightness)));
        body.push_back(XyArray(x, y));
        QueueCommand("PUT", url, body);
        return;
    }
    const auto group = bridge->FindSelectedGroup();
    if (!group->GetPhysicalLights()) {
        return;
    }
    UpdateLocalColor(group, true, x, y, brightness);
    JSONNode body = Body({ColorMember(x, y), DimmingMember(100.0 * brightness)});
    if (!keepOnState) {
        body.push_back(OnMember(true));
    }
    const qirstream::LightList lights = *group->GetPhysicalLights();
    for (const auto& light : lights) {
        const std::string root = ResourceRoot(*bridge);
        if (root.empty()) {
            return;
        }
        QueueCommand("PUT", root + "/light/" + light->GetId(), body);
    }
    SyncOtherGroups(*bridge, group, lights);
}

void QirGroupLightController::SyncOtherGroups(const qirstream::Bridge& bridge, const qirstream::GroupPtr& selected,
                                              const qirstream::LightList& lights) {
    if (!bridge.GetGroups()) {
        return;
    }
    const auto groups = bridge.GetGroups();
    for (const auto& group : *groups) {
        if (group && group != selected) {
            SyncGroupLightStates(group, lights, false);
        }
    }
}

void QirGroupLightController::SetScene(const std::string& sceneId) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge) {
        return;
    }
    if (mSceneColors.empty()) {
        if (auto handler = mCoreHandler.lock()) {
            handler->GetSceneLightData(mSceneColors);
        }
    }
    const auto scene = mSceneColors.find(sceneId);
    if (scene != mSceneColors.end()) {
        ApplySceneColors(scene->second);
        return;
    }
    if (!bridge->IsVornV2()) {
        const std::string url = GetGroupActionUrl();
        if (!url.empty()) {
            QueueCommand("PUT", url, Body({JSONNode::make_string("scene", sceneId)}));
        }
    }
}

std::string QirGroupLightController::GetLightsUrl() {
    std::lock_guard<std::mutex> lock(mBridgeMutex);
    if (!mActiveBridge || !IsBridgeUsable(*mActiveBridge) || !mActiveBridge->FindSelectedGroup()) {
        return {};
    }
    if (mActiveBridge->IsVornV2()) {
        return ResourceRoot(*mActiveBridge);
    }
    if (!qirstream::BridgeAddress::UrlAuthority(mActiveBridge->GetIpAddress(), mActiveBridge->GetSslPort())) {
        return {};
    }
    return mActiveBridge->GetApiUrl(false, false) + "lights/";
}

void QirGroupLightController::ApplySceneColors(const std::vector<Core::SceneLightColour>& colors) {
    const std::string base = GetLightsUrl();
    auto bridge = GetActiveBridgeCopy();
    if (colors.empty() || base.empty() || !bridge) {
        return;
    }
    const auto group = bridge->FindSelectedGroup();
    if (!group || !group->GetPhysicalLights()) {
        return;
    }
    qirstream::LightList sorted = *group->GetPhysicalLights();
    std::sort(sorted.begin(), sorted.end(), [](const qirstream::LightPtr& a, const qirstream::LightPtr& b) {
        return a->GetPosition().GetX() < b->GetPosition().GetX();
    });
    std::size_t cursor = 0;
    for (const auto& light : sorted) {
        const auto& [brightness, x, y] = colors[cursor];
        cursor = (cursor + 1) % colors.size();
        if (bridge->IsVornV2()) {
            QueueCommand("PUT", base + "/" + "light/" + light->GetId(),
                         Body({DimmingMember(100.0 * brightness), OnMember(true), ColorMember(x, y)}));
            UpdateLocalLightColorAndBrightness(light->GetId(), group, x, y, brightness);
            UpdateLocalLightOn(light->GetId(), group, true);
        } else {
            JSONNode xy = JSONNode::make_array("xy");
            xy.push_back(JSONNode::make_number("", static_cast<float>(x)));
            xy.push_back(JSONNode::make_number("", static_cast<float>(y)));
            QueueCommand(
                "PUT", base + light->GetId() + "/state",
                Body({JSONNode::make_bool("on", true), JSONNode::make_integer("bri", BriValue(brightness)), xy}));
        }
    }
    SyncOtherGroups(*bridge, group, sorted);
}

// ---- model updaters ----

void QirGroupLightController::UpdateLocalLightOn(const std::string& lightId, const qirstream::GroupPtr& zone, bool on) {
    if (!zone || !zone->GetPhysicalLights()) {
        return;
    }
    bool anyOn = false;
    const auto lights = zone->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (light->GetId() == lightId) {
            light->SetOn(on);
        }
        anyOn = anyOn || (light->IsReachable() && light->IsOn());
    }
    zone->SetOnState(anyOn);
}

void QirGroupLightController::UpdateLocalLightBrightness(const std::string& lightId, const qirstream::GroupPtr& zone,
                                                         double brightness) {
    if (!zone || !zone->GetPhysicalLights()) {
        return;
    }
    const auto lights = zone->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (light->GetId() == lightId) {
            light->SetBrightness(100.0 * brightness);
        }
    }
    UpdateZoneBrightness(zone);
}

void QirGroupLightController::UpdateLocalLightColor(const std::string& lightId, const qirstream::GroupPtr& zone,
                                                    double x, double y) {
    if (!zone || !zone->GetPhysicalLights()) {
        return;
    }
    const auto lights = zone->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (light->GetId() == lightId) {
            light->SetColor(qirstream::Color::FromXY(x, y, light->GetBrightness(), 100.0));
        }
    }
    UpdateZoneBrightness(zone);
}

void QirGroupLightController::UpdateLocalLightColorAndBrightness(const std::string& lightId,
                                                                 const qirstream::GroupPtr& zone, double x, double y,
                                                                 double brightness) {
    if (!zone || !zone->GetPhysicalLights()) {
        return;
    }
    const auto lights = zone->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (light->GetId() == lightId) {
            light->SetColor(qirstream::Color::FromXY(x, y, brightness, 1.0));
            light->SetBrightness(100.0 * brightness);
        }
    }
    UpdateZoneBrightness(zone);
}

void QirGroupLightController::UpdateLocalLightGradient(const std::string& lightId, const qirstream::GroupPtr& zone,
                                                       const Gradient& points) {
    if (!zone || !zone->GetPhysicalLights()) {
        return;
    }
    const auto lights = zone->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (light->GetId() == lightId) {
            qirstream::Colors gradient;
            for (const auto& [x, y] : points) {
                gradient.push_back(qirstream::Color::FromXY(x, y, light->GetBrightness(), 100.0));
            }
            light->SetGradient(gradient);
            return;
        }
    }
}

// ---- zones ----

std::string QirGroupLightController::CreateZone(const qirstream::GroupPtr& group) {
    auto bridge = GetActiveBridgeCopy();
    if (!group || !bridge || !group->GetPhysicalLights()) {
        return {};
    }
    const std::string root = ResourceRoot(*bridge);
    if (root.empty()) {
        return {};
    }
    JSONNode children = JSONNode::make_array("children");
    std::vector<std::string> seen;
    const auto lights = group->GetPhysicalLights();
    for (const auto& light : *lights) {
        if (std::find(seen.begin(), seen.end(), light->GetId()) != seen.end()) {
            continue;
        }
        seen.push_back(light->GetId());
        children.push_back(Reference("", light->GetId(), "light"));
    }
    const JSONNode body = Body({Member("metadata", {JSONNode::make_string("name", group->GetName()),
                                                    JSONNode::make_string("archetype", "computer")}),
                                children});
    const auto info = Execute(bridge, "POST", root + "/zone", BridgeBodyText(body));
    if (!info || !info->GetSuccess()) {
        return {};
    }
    const JSONNode answer = JSONNode::parse(info->GetResponse());
    if (const JSONNode* errors = answer.find("errors"); errors != nullptr && errors->is_array() && !errors->empty()) {
        const JSONNode& first = errors->at(0);
        if (const JSONNode* description = first.find("description")) {
            Util::Log("Error creating zone: %s\n", description->as_string().c_str());
        } else {
            Util::Log("Error creating zone: unexpected error format!\n");
        }
        return {};
    }
    const JSONNode* data = answer.find("data");
    if (data == nullptr) {
        Util::Log("Error creating zone: unexpected response format, data doesn't exist\n");
        return {};
    }
    const JSONNode list = data->as_array();
    if (!list.empty()) {
        if (const JSONNode* rid = list.at(0).find("rid")) {
            return rid->as_string();
        }
    }
    Util::Log("Error creating zone: unexpected response format, data rid doesn't exist\n");
    return {};
}

void QirGroupLightController::DeleteZone(const std::string& zoneId, bool queued) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge || zoneId.empty() || !bridge->FindZone(zoneId)) {
        return;
    }
    const std::string root = ResourceRoot(*bridge);
    if (root.empty()) {
        return;
    }
    if (queued) {
        QueueCommand("DELETE", root + "/zone/" + zoneId, JSONNode::make_object());
    } else {
        Execute(bridge, "DELETE", root + "/zone/" + zoneId, "{}");
    }
}

void QirGroupLightController::UpdateZoneLights(const std::string& zoneId, const std::vector<std::string>& lightIds) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge || lightIds.empty()) {
        return;
    }
    const std::string root = ResourceRoot(*bridge);
    if (root.empty()) {
        return;
    }
    JSONNode children = JSONNode::make_array("children");
    std::vector<std::string> seen;
    for (const auto& id : lightIds) {
        if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
            seen.push_back(id);
            children.push_back(Reference("", id, "light"));
        }
    }
    QueueCommand("PUT", root + "/zone/" + zoneId, Body({children}));
}

void QirGroupLightController::UpdateZoneMetadata(const qirstream::Zone& zone, const JSONNode& member) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        return;
    }
    QueueCommand("PUT", root + "/zone/" + zone.GetId(), Body({Member("metadata", {member})}));
}

void QirGroupLightController::RenameZone(const std::string& zoneId, const std::string& name) {
    auto bridge = GetActiveBridgeCopy();
    const auto zone = bridge ? bridge->FindZone(zoneId) : nullptr;
    if (!zone) {
        return;
    }
    zone->SetName(name);
    UpdateZoneMetadata(*zone, JSONNode::make_string("name", name));
}

void QirGroupLightController::SetZoneArchetype(const std::string& zoneId, int archetype) {
    auto bridge = GetActiveBridgeCopy();
    const auto zone = bridge ? bridge->FindZone(zoneId) : nullptr;
    if (!zone) {
        return;
    }
    zone->SetArchetype(archetype == 0 ? qirstream::ZONEARCHETYPE_COMPUTER : qirstream::ZONEARCHETYPE_OTHER);
    UpdateZoneMetadata(*zone, JSONNode::make_string("archetype", archetype == 0 ? "computer" : "other"));
}

void QirGroupLightController::UpdateGroupedLight(const qirstream::Zone& zone, const JSONNode& member) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        return;
    }
    QueueCommand("PUT", root + "/grouped_light/" + zone.GetGroupedLightId(), Body({member}));
}

void QirGroupLightController::SetZoneBrightness(const std::string& zoneId, double brightness) {
    auto bridge = GetActiveBridgeCopy();
    const auto zone = bridge ? bridge->FindZone(zoneId) : nullptr;
    if (!zone) {
        return;
    }
    const JSONNode member = Member("dimming", {JSONNode::make_integer("brightness", std::lround(100.0 * brightness))});
    UpdateLocalBrightness(zone, brightness);
    UpdateGroupedLight(*zone, member);
}

void QirGroupLightController::SetZoneOn(const std::string& zoneId, bool on) {
    auto bridge = GetActiveBridgeCopy();
    const auto zone = bridge ? bridge->FindZone(zoneId) : nullptr;
    if (!zone) {
        return;
    }
    UpdateLocalOnState(zone, on);
    UpdateGroupedLight(*zone, OnMember(on));
}

// ---- scenes ----

JSONNode QirGroupLightController::BuildSceneActions(const SceneLightStates& states) {
    JSONNode actions = JSONNode::make_array("actions");
    for (const auto& [lightId, state] : states) {
        JSONNode action = JSONNode::make_object("action");
        if (state.Colors.size() == 1) {
            action.push_back(ColorMember(state.Colors.front().first, state.Colors.front().second));
        } else {
            JSONNode points = JSONNode::make_array("points");
            for (const auto& [x, y] : state.Colors) {
                points.push_back(Member("", {ColorMember(x, y)}));
            }
            action.push_back(Member("gradient", {points}));
        }
        action.push_back(DimmingMember(state.Brightness));
        action.push_back(OnMember(state.On));
        actions.push_back(Member("", {action, Reference("target", lightId, "light")}));
    }
    return actions;
}

void QirGroupLightController::CreateScene(const std::string& zoneId, const std::string& name,
                                          const SceneLightStates& states, const std::string& imageId) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        return;
    }
    JSONNode metadata = Member("metadata", {JSONNode::make_string("name", name)});
    if (!imageId.empty()) {
        metadata.push_back(Reference("image", imageId, "public_image"));
    }
    const JSONNode body = Body({BuildSceneActions(states), metadata, Reference("group", zoneId, "zone")});
    Execute(bridge, "POST", root + "/scene", BridgeBodyText(body));
}

void QirGroupLightController::UpdateScene(const std::string& sceneId, const SceneLightStates& states,
                                          const std::string& name) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        return;
    }
    UpdateLocalScene(*bridge, sceneId, states, name);
    QueueCommand("PUT", root + "/scene/" + sceneId,
                 Body({BuildSceneActions(states), Member("metadata", {JSONNode::make_string("name", name)})}));
}

void QirGroupLightController::UpdateLocalScene(const qirstream::Bridge& bridge, const std::string& sceneId,
                                               const SceneLightStates& states, const std::string& name) {
    const auto zones = bridge.GetZones();
    if (!zones) {
        return;
    }
    for (const auto& zone : *zones) {
        const auto scene = zone ? zone->GetScene(sceneId) : nullptr;
        const auto before = scene ? scene->GetLights() : nullptr;
        if (!before) {
            continue;
        }
        // A new list of copies: other threads may be reading the old one.
        auto lights = std::make_shared<qirstream::LightList>();
        for (const auto& light : *before) {
            auto changed = std::make_shared<qirstream::Light>(*light);
            const auto state = states.find(light->GetId());
            if (state != states.end()) {
                ApplySceneLightState(*changed, state->second);
            }
            lights->push_back(std::move(changed));
        }
        scene->SetLights(lights);
        scene->SetName(name);
        return;
    }
}

void QirGroupLightController::ApplySceneLightState(qirstream::Light& light, const SceneLightState& state) {
    const double brightness = state.Brightness;
    qirstream::Colors gradient;
    if (state.Colors.size() == 1) {
        light.SetColor(
            qirstream::Color::FromXY(state.Colors.front().first, state.Colors.front().second, brightness, 100.0));
    } else {
        // As the bridge reports a gradient action: the points only, no colour of the light's own.
        light.SetColor(qirstream::Color(0.0, 0.0, 0.0));
        for (const auto& [x, y] : state.Colors) {
            gradient.push_back(qirstream::Color::FromXY(x, y, brightness, 100.0));
        }
    }
    light.SetGradient(gradient);
    light.SetBrightness(brightness);
    light.SetOn(state.On);
}

void QirGroupLightController::DeleteScene(const std::string& sceneId) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        return;
    }
    QueueCommand("DELETE", root + "/scene/" + sceneId, JSONNode::make_object());
}

void QirGroupLightController::RecallScene(const std::string& zoneId, const std::string& sceneId) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        Util::Log("[QirGroupLightController::RecallScene] Scene %s not recalled: no version 2 bridge\n",
                  sceneId.c_str());
        return;
    }
    const auto zone = bridge->FindZone(zoneId);
    const auto scene = zone ? zone->GetScene(sceneId) : nullptr;
    if (!scene) {
        Util::Log("[QirGroupLightController::RecallScene] Scene %s not recalled: %s\n", sceneId.c_str(),
                  zone ? "the zone has no such scene" : "the zone is not on the bridge");
        return;
    }
    if (scene->GetLights()) {
        SyncGroupLightStates(zone, *scene->GetLights(), true);
    }
    QueueCommand("PUT", root + "/scene/" + sceneId,
                 Body({Member("recall", {JSONNode::make_string("action", "active")})}));
}

void QirGroupLightController::RecallDynamicScene(const std::string& /*zoneId*/, const std::string& sceneId) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (root.empty()) {
        return;
    }
    QueueCommand("PUT", root + "/scene/" + sceneId,
                 Body({Member("recall", {JSONNode::make_string("action", "dynamic_palette")})}));
}

// ---- single lights ----

void QirGroupLightController::QueueLightCommand(const std::string& lightId, const JSONNode& body) {
    auto bridge = GetActiveBridgeCopy();
    const std::string root = bridge ? ResourceRoot(*bridge) : std::string();
    if (!root.empty()) {
        QueueCommand("PUT", root + "/light/" + lightId, body);
    }
}

void QirGroupLightController::SetLightOn(const std::string& zoneId, const std::string& lightId, bool on) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge) {
        return;
    }
    UpdateLocalLightOn(lightId, bridge->FindZone(zoneId), on);
    QueueLightCommand(lightId, Body({OnMember(on)}));
}

void QirGroupLightController::SetLightBrightness(const std::string& zoneId, const std::string& lightId,
                                                 double brightness) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge) {
        return;
    }
    UpdateLocalLightBrightness(lightId, bridge->FindZone(zoneId), brightness);
    QueueLightCommand(lightId, Body({DimmingMember(100.0 * brightness)}));
}

void QirGroupLightController::SetLightColor(const std::string& zoneId, const std::string& lightId, double x, double y) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge) {
        return;
    }
    UpdateLocalLightColor(lightId, bridge->FindZone(zoneId), x, y);
    QueueLightCommand(lightId, Body({ColorMember(x, y)}));
}

void QirGroupLightController::SetLightColorAndBrightness(const std::string& zoneId, const std::string& lightId,
                                                         double x, double y, double brightness) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge) {
        return;
    }
    UpdateLocalLightColorAndBrightness(lightId, bridge->FindZone(zoneId), x, y, brightness);
    QueueLightCommand(lightId, Body({ColorMember(x, y), DimmingMember(100.0 * brightness)}));
}

void QirGroupLightController::SetLightGradient(const std::string& zoneId, const std::string& lightId,
                                               const Gradient& points) {
    auto bridge = GetActiveBridgeCopy();
    if (!bridge) {
        return;
    }
    UpdateLocalLightGradient(lightId, bridge->FindZone(zoneId), points);
    QueueLightCommand(lightId, Body({GradientMember(points)}));
}

}  // namespace Qir
