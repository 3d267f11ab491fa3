#include "qirstream/bridge/StreamStarter.h"

#include "qirstream/bridge/AreaClaim.h"
#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeAddress.h"
#include "support/json/JSONNode.h"
#include "support/log/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qirstream {

namespace {

using support::JSONNode;
using support::log::Component;
using support::log::Level;

std::string StartStopBody(bool vornV2, bool start)
{
    if (vornV2) {
        return start ? R"({"action":"start"})" : R"({"action":"stop"})";
    }
    return start ? R"({"stream":{"active":true}})" : R"({"stream":{"active":false}})";
}

// Other threads read the record meanwhile: the area's flags change on a copy that takes its place.
void ClearStreaming(Bridge& bridge, const std::string& groupId)
{
    bridge.SetGroupStreaming(groupId, false, "");
}

// A request that the bridge answered, whatever the answer.
bool Answered(const HttpRequestInfo* request)
{
    return request != nullptr && request->GetSuccess();
}

const JSONNode* FirstElementWith(const JSONNode& list, const char* member)
{
    for (const JSONNode& element : list) {
        if (element.is_object() && element.contains(member)) {
            return &element;
        }
    }
    return nullptr;
}

} // namespace

StreamStarter::StreamStarter(std::shared_ptr<Bridge> bridgeRecord, std::shared_ptr<IBridgeHttpClient> client,
                             std::shared_ptr<AreaClaim> areaClaim)
    : bridge(std::move(bridgeRecord))
    , httpClient(std::move(client))
    , claim(std::move(areaClaim))
{
}

bool StreamStarter::Start(bool force)
{
    return Start(static_cast<std::int32_t>(force ? 1 : 0));
}

bool StreamStarter::Start(std::int32_t activationOverride)
{
    if (bridge->IsVornV2() && !PrepareVornV2Start(activationOverride)) {
        return false;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(StartBoundSeconds);
    bool ok = RequestStart(giveUp);
    if (!ok && bridge->IsBusy() && activationOverride != 0) {
        if (activationOverride == 2) {
            StopFirstGroupStreamedByOthers(true);
        }
        SetStreamingState(false);
        ok = RequestStart(giveUp);
    }
    const std::string selected = bridge->GetSelectedGroup();
    if (ok) {
        bridge->SetGroupStreaming(selected, true, bridge->GetAppId());
        if (claim) {
            claim->NoteReleased(selected);
        }
        return true;
    }
    if (bridge->IsBusy() && activationOverride != 0) {
        bridge->UpdateGroup(selected, [](Group& group) { group.SetActive(false); });
    }
    return false;
}

bool StreamStarter::PrepareVornV2Start(std::int32_t activationOverride)
{
    auto& log = support::log::Log::instance;
    GroupPtr selected = bridge->FindSelectedGroup();
    if (activationOverride == 1) {
        if (IsSelectedGroupActive()) {
            StopGroup(selected->GetId());
            return true;
        }
        if (FreeSessions()) {
            return true;
        }
        log << Component::Stream << Level::Warning
            << "StreamStarter: can't start streaming since no session available and current entertainment area is "
               "not being streamed to."
            << support::log::endl;
        return false;
    }
    if (activationOverride == 2) {
        if (FreeSessions()) {
            return true;
        }
        if (IsSelectedGroupActive()) {
            StopGroup(selected->GetId());
            return true;
        }
        if (StopFirstGroupStreamedByOthers(false)) {
            return true;
        }
        log << Component::Stream << Level::Error
            << "StreamStarter: unexpected state, no stream session available and no entertainment area being "
               "streamed to!"
            << support::log::endl;
        return false;
    }
    if (!FreeSessions() || IsSelectedGroupActive()) {
        log << Component::Stream << Level::Warning
            << "StreamStarter: can't start streaming since no session available or current entertainment area "
               "already being streamed to."
            << support::log::endl;
        return false;
    }
    return true;
}

bool StreamStarter::FreeSessions() const
{
    const int active = static_cast<int>(bridge->GetActiveGroupCount());
    return bridge->GetMaxNoStreamingSessions() - active != 0;
}

bool StreamStarter::IsSelectedGroupActive() const
{
    GroupPtr selected = bridge->FindSelectedGroup();
    return selected && selected->IsActive();
}

// Stops the first area streamed by another application; false when there is none. With
// `clearOnSuccess` the area is marked stopped in the record when the bridge accepted the stop
// (StopGroup already does so; kept explicit for the busy retry).
bool StreamStarter::StopFirstGroupStreamedByOthers(bool clearOnSuccess)
{
    GroupListPtr others = bridge->GetGroupsStreamedByOthers();
    if (!others || others->empty()) {
        return false;
    }
    const std::string first = others->front()->GetId();
    if (StopGroup(first) && clearOnSuccess) {
        ClearStreaming(*bridge, first);
    }
    return true;
}

// A request held unanswered to its own bound is sent again while the start's bound lasts; one
// refused at once (no bridge at the address) is not. A held request says nothing of the address
// yet: only the start given up marks it not valid.
bool StreamStarter::RequestStart(std::chrono::steady_clock::time_point giveUp)
{
    using Clock = std::chrono::steady_clock;
    const bool validIp = bridge->IsValidIp();
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(giveUp - Clock::now()).count();
        const int seconds = static_cast<int>(std::clamp<long long>(left, 1, StartAttemptSeconds));
        const auto sent = Clock::now();
        const auto request = SendRequest(bridge->GetSelectedGroupUrl(), true, seconds);
        const bool ok = HandleResponse(request.get());
        if (ok || !request || !request->IsFinished() || request->GetSuccess()) {
            return ok;
        }
        const bool heldToItsBound =
            Clock::now() - sent >= std::chrono::seconds(seconds) - std::chrono::milliseconds(500);
        if (!heldToItsBound || IsQuitting() || Clock::now() >= giveUp) {
            GiveUpStart();
            return false;
        }
        bridge->SetIsValidIp(validIp);
    }
}

// A start that got no answer may have started the area at the bridge all the same: the stop follows.
// Given up at a quit's bound, the bridge may still carry it out within the bound: the claim keeps it
// for the stop that the quit sends again when the bound ends. Given up at the start's own bound, the
// bridge may carry it out later still: the claim keeps the area for the stop sent again then.
void StreamStarter::GiveUpStart()
{
    if (claim && claim->IsBounded()) {
        claim->NoteStartGivenUp(*bridge);
        Stop();
        return;
    }
    StopSelected(GivenUpStopSeconds);
    if (claim) {
        claim->NoteStartGivenUpUnbounded(bridge->GetSelectedGroup());
    }
}

void StreamStarter::Stop()
{
    StopSelected(0);
}

void StreamStarter::StopSelected(int timeoutSeconds)
{
    const std::string selected = bridge->GetSelectedGroup();
    if (StopRefusedAlready(selected)) {
        return;
    }
    const bool sentAtTheQuit = IsQuitting();
    const auto sent = std::chrono::steady_clock::now();
    const auto request = SendRequest(bridge->GetSelectedGroupUrl(), false, timeoutSeconds);
    if (!HandleResponse(request.get())) {
        ReportNotReleased(request.get(), std::chrono::steady_clock::now() - sent);
        NoteIfRefused(request.get(), selected, sentAtTheQuit);
        if (claim) {
            claim->KeepLeftClaimed(selected);
        }
        return;
    }
    ClearStreaming(*bridge, selected);
    if (claim) {
        claim->NoteReleased(selected);
    }
}

bool StreamStarter::StopRefusedAlready(const std::string& groupId) const
{
    return claim && claim->IsStopRefused(groupId);
}

bool StreamStarter::IsQuitting() const
{
    return claim && claim->IsBounded();
}

// Only a stop that the quit itself sent counts as refused at the quit: a stop sent before it, whose
// refusal comes during the quit, is sent once more by the quit.
void StreamStarter::NoteIfRefused(const HttpRequestInfo* request, const std::string& groupId,
                                  bool sentAtTheQuit) const
{
    if (claim && sentAtTheQuit && Answered(request)) {
        claim->NoteStopRefused(groupId);
    }
}

void StreamStarter::ReportNotReleased(const HttpRequestInfo* request, std::chrono::steady_clock::duration waited) const
{
    auto& log = support::log::Log::instance;
    log << Component::Stream << Level::Warning << "The entertainment area could not be released: ";
    if (!Answered(request)) {
        // The time the stop waited: a stop sent before a quit or an abort bounded it may have
        // waited far longer than the bound.
        long long seconds = std::llround(std::chrono::duration<double>(waited).count());
        if (claim && claim->IsBounded()) {
            seconds = std::max(seconds, static_cast<long long>(AreaClaim::BoundSeconds));
        }
        log << "the bridge did not answer";
        if (seconds > 0) {
            log << " within " << seconds << " s";
        }
    } else {
        log << "the bridge refused it (status " << static_cast<long long>(request->GetStatusCode()) << ")";
    }
    log << support::log::endl;
}

bool StreamStarter::StopGroup(const std::string& groupId)
{
    if (StopRefusedAlready(groupId)) {
        return false;
    }
    const bool sentAtTheQuit = IsQuitting();
    const auto request = SendRequest(GroupUrl(groupId), false);
    if (!HandleResponse(request.get())) {
        NoteIfRefused(request.get(), groupId, sentAtTheQuit);
        return false;
    }
    ClearStreaming(*bridge, groupId);
    if (claim) {
        claim->NoteReleased(groupId);
    }
    return true;
}

std::string StreamStarter::GroupUrl(const std::string& groupId) const
{
    const std::string group = BridgeAddress::EncodePathSegment(groupId);
    if (bridge->IsVornV2()) {
        return bridge->GetBaseUrl() + "/vorn/v2/resource/entertainment_configuration/" + group;
    }
    std::string url = bridge->GetBaseUrl() + "/api/";
    if (!bridge->GetUser().empty()) {
        url += BridgeAddress::EncodePathSegment(bridge->GetUser()) + "/";
    }
    return url + "groups/" + group;
}

bool StreamStarter::SetStreamingState(bool start)
{
    return HandleResponse(SendRequest(bridge->GetSelectedGroupUrl(), start).get());
}

std::shared_ptr<HttpRequestInfo> StreamStarter::SendRequest(const std::string& url, bool start, int timeoutSeconds)
{
    const std::string body = StartStopBody(bridge->IsVornV2(), start);
    if (claim) {
        return claim->Send(*httpClient, bridge, url, body, start, timeoutSeconds);
    }
    IBridgeHttpClient::PrepareCallback prepare;
    if (timeoutSeconds > 0) {
        prepare = [timeoutSeconds](const std::shared_ptr<HttpRequestInfo>& request) {
            AreaClaim::Limit(*request, timeoutSeconds);
        };
    }
    return httpClient->ExecuteHttpRequest(bridge, "PUT", url, body, false, prepare);
}

bool StreamStarter::HandleResponse(const HttpRequestInfo* request)
{
    if (request == nullptr || !request->GetSuccess()) {
        bridge->SetIsValidIp(false);
        return false;
    }
    if (request->GetStatusCode() != 200) {
        return false;
    }
    const JSONNode root = JSONNode::parse(request->GetResponse());
    if (bridge->IsVornV2()) {
        const JSONNode* errors = root.is_object() ? root.find("errors") : nullptr;
        const JSONNode* deciding = errors ? FirstElementWith(*errors, "http_error") : nullptr;
        if (deciding != nullptr) {
            const long long code = deciding->get("http_error").as_int();
            if (code == 401) {
                bridge->SetIsAuthorized(false);
            } else if (code == 503 || code == 400) {
                bridge->SetIsBusy(true);
            }
            return false;
        }
    } else {
        if (!root.is_array()) {
            return false;
        }
        if (const JSONNode* deciding = FirstElementWith(root, "error")) {
            const JSONNode& error = deciding->get("error");
            if (error.contains("type")) {
                const long long type = error.get("type").as_int();
                if (type == 1) {
                    bridge->SetIsAuthorized(false);
                } else if (type == 3 || type == 6) {
                    bridge->DeleteGroup(bridge->GetSelectedGroup());
                } else if (type == 307) {
                    bridge->SetIsBusy(true);
                }
            }
            return false;
        }
    }
    bridge->SetIsBusy(false);
    return true;
}

} // namespace qirstream
