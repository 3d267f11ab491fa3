#include "qirstream/bridge/BridgeSearchVerification.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpTask.h"
#include "qirsdk/core/CandidateAddress.h"
#include "qirstream/bridge/ContactBound.h"
#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"
#include "support/json/JSONNode.h"
#include "support/log/Log.h"

#include <algorithm>
#include <cstdint>

namespace qirstream {

namespace {

using support::HttpRequestError;

// Once one bridge is verified, a candidate that has not answered the TLS handshake gets this long:
// a device that takes the connection and stays silent must not hold back the bridges that answered.
constexpr std::uint32_t VerifiedGraceMs = 2000;
// A bridge serves its API at this port of its own address.
constexpr const char* BridgeHttpsPort = "443";

std::string AddressText(const Bridge& bridge)
{
    const std::string port = bridge.GetSslPort();
    return port.empty() ? bridge.GetIpAddress() : bridge.GetIpAddress() + ":" + port;
}

void LogLeftOut(const Bridge& bridge, const std::string& why)
{
    support::log::Log::instance << support::log::Component::Network << support::log::Level::Warning
                                << "BridgeSearcher: bridge " << bridge.GetId() << " at " << bridge.GetIpAddress()
                                << " left out of the search: " << why << support::log::endl;
}

void LogLeftOut(const Bridge& bridge, const HttpRequestError& error)
{
    const bool certificate = error.get_code() == HttpRequestError::SSL_ERROR;
    LogLeftOut(bridge, std::string(certificate ? "its certificate could not be verified"
                                               : "it did not answer a verified request") +
                           " (" + error.get_message() + ")");
}

// The address a bridge's configuration names as its own ("ipaddress"), when it is an IPv4 address
// a request may go to; empty otherwise.
std::string NamedAddress(const std::string& body)
{
    const auto config = support::JSONNode::parse(body);
    const auto* address = config.is_object() ? config.find("ipaddress") : nullptr;
    if (address == nullptr || address->type() != support::JSONType::String) {
        return {};
    }
    std::string text = address->as_string();
    return text.find(':') == std::string::npos && qirsdk::is_ipv4_candidate_address(text) ? text : std::string();
}

} // namespace

BridgeSearchVerification::BridgeSearchVerification(IBridgeSearcher::ResultCallback callback, const BridgeList& bridges,
                                                   std::shared_ptr<IBridgeHttpClient> client)
    : report(std::move(callback))
    , http(std::move(client))
    , found(bridges.size())
    , running(bridges.size())
{
    for (const auto& bridge : bridges) {
        places.emplace_back(bridge);
    }
}

void BridgeSearchVerification::Start()
{
    for (std::size_t index = 0; index < found; ++index) {
        Send(index);
    }
}

void BridgeSearchVerification::Abandon()
{
    std::unique_lock<std::mutex> lock(mutex);
    over = true;
    CancelRequests(lock, WaitedFor());
}

void BridgeSearchVerification::Send(std::size_t index)
{
    std::shared_ptr<Bridge> bridge;
    {
        std::lock_guard<std::mutex> lock(mutex);
        bridge = places[index].bridge;
    }
    std::weak_ptr<BridgeSearchVerification> self = weak_from_this();
    // Checked against the bridge roots and the bridge's id whatever the request would carry.
    const int sent = http->ExecuteHttpRequestAsync(
        bridge, "GET", bridge->GetConfigUrl(), "",
        [self, index](const HttpRequestError& error, const support::IHttpResponse& response) {
            if (auto verification = self.lock()) {
                const bool verified = error.get_code() == HttpRequestError::SUCCESS;
                verification->Done(index, error, verified ? response.get_body() : std::string());
            }
        },
        false,
        [self, index](std::shared_ptr<HttpRequestInfo> request) {
            request->SetHandshakeAnsweredCallback([self, index] {
                if (auto verification = self.lock()) {
                    verification->Answered(index);
                }
            });
            request->SetSslVerificationEnabled(true);
            // The verifying request carries no credential; a bridge that stalls it costs the search
            // seconds.
            ContactBound::ApplyCheckBound(*request);
            // A bridge's configuration is small; the discovery probe keeps as little of it.
            request->SetMaxResponseSize(qirsdk::BridgeDiscoveryCheckIpTask::max_body_size);
        });
    if (sent == -1) {
        Done(index, HttpRequestError("the request could not be sent", HttpRequestError::CANCELED), "");
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    places[index].request = sent;
    if (over || !Waiting(places[index].check)) {
        // Reported, abandoned or cut while this request was being sent: it is not waited for.
        lock.unlock();
        http->CancelHttpRequest(sent);
    }
}

void BridgeSearchVerification::Answered(std::size_t index)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!over && places[index].check == Check::Running) {
        places[index].check = Check::Answering;
    }
}

void BridgeSearchVerification::Done(std::size_t index, const HttpRequestError& error, const std::string& body)
{
    const bool verified = error.get_code() == HttpRequestError::SUCCESS;
    std::vector<int> cut;
    std::vector<std::size_t> named;
    std::unique_lock<std::mutex> lock(mutex);
    if (over || !Waiting(places[index].check)) {
        return;
    }
    if (verified) {
        places[index].check = Check::Verified;
        places[index].reportedAddress = NamedAddress(body);
        named = Settle(index, cut);
    } else {
        LogLeftOut(*places[index].bridge, error);
        places[index].check = Check::Failed;
    }
    if (--running == 0) {
        Finish(lock, std::move(cut));
        return;
    }
    if (verified && !verifiedOne) {
        verifiedOne = true;
        StartGrace(std::nullopt);
    }
    for (const std::size_t place : named) {
        StartGrace(place);
    }
    CancelRequests(lock, cut);
    for (const std::size_t place : named) {
        Send(place);
    }
}

// A verified answer names the bridge's address. Verified there, the bridge's other candidates are
// not waited for; verified elsewhere, with no candidate at that address, the address is checked too,
// at the candidate's port and at the bridge's own (a relay may listen at a port of its own): the
// places added are returned.
std::vector<std::size_t> BridgeSearchVerification::Settle(std::size_t index, std::vector<int>& cut)
{
    const std::string address = places[index].reportedAddress;
    const Bridge& bridge = *places[index].bridge;
    if (address.empty()) {
        return {};
    }
    const std::string id = bridge.GetId();
    if (bridge.GetIpAddress() == address) {
        for (std::size_t other = 0; other < places.size(); ++other) {
            if (Waiting(places[other].check) && places[other].bridge->GetId() == id) {
                Cut(other, "the bridge answered at its own address " + address, cut);
            }
        }
        return {};
    }
    const bool checkedThere = std::any_of(places.begin(), places.end(), [&](const Place& place) {
        return place.bridge->GetId() == id && place.bridge->GetIpAddress() == address;
    });
    if (checkedThere) {
        return {};
    }
    support::log::Log::instance << support::log::Component::Network << support::log::Level::Info
                                << "BridgeSearcher: bridge " << id << " answered at " << AddressText(bridge)
                                << " and names its address " << address << ": checked there too" << support::log::endl;
    std::vector<std::size_t> added;
    const std::string port = bridge.GetSslPort();
    if (!port.empty() && port != BridgeHttpsPort) {
        added.push_back(AddNamedPlace(bridge, address + ":" + port));
    }
    added.push_back(AddNamedPlace(bridge, address));
    return added;
}

// A place of the bridge at `address`, checked because a verified answer named it; called with the
// lock held.
std::size_t BridgeSearchVerification::AddNamedPlace(const Bridge& bridge, const std::string& address)
{
    Place there(std::make_shared<Bridge>(bridge));
    there.bridge->SetCertificate("");
    there.bridge->SetAddress(address);
    there.named = true;
    places.push_back(std::move(there));
    ++running;
    return places.size() - 1;
}

// Called with the lock held.
void BridgeSearchVerification::Cut(std::size_t index, const std::string& why, std::vector<int>& cut)
{
    LogLeftOut(*places[index].bridge, why);
    places[index].check = Check::Failed;
    --running;
    if (places[index].request != -1) {
        cut.push_back(places[index].request);
    }
}

// The grace of the found candidates, or of one named address checked later; called with the lock held.
void BridgeSearchVerification::StartGrace(std::optional<std::size_t> named)
{
    std::weak_ptr<BridgeSearchVerification> self = weak_from_this();
    graces.push_back(std::make_unique<support::Timer>(VerifiedGraceMs, [self, named] {
        if (auto verification = self.lock()) {
            verification->GraceOver(named);
        }
    }));
    graces.back()->start();
}

// Cuts the candidates of the grace that have not answered the handshake; the report waits for the rest.
void BridgeSearchVerification::GraceOver(std::optional<std::size_t> named)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (over) {
        return;
    }
    const std::string why = "it had not answered " + std::to_string(VerifiedGraceMs / 1000) + " s after " +
                            (named ? "its check began" : "another bridge was verified");
    std::vector<int> cut;
    for (std::size_t index = 0; index < places.size(); ++index) {
        const bool inGrace = named ? index == *named : !places[index].named;
        if (inGrace && places[index].check == Check::Running) {
            Cut(index, why, cut);
        }
    }
    if (running == 0) {
        Finish(lock, std::move(cut));
    } else {
        CancelRequests(lock, cut);
    }
}

// Reports the verified bridges, after cancelling `cancelled` and the requests still waited for.
void BridgeSearchVerification::Finish(std::unique_lock<std::mutex>& lock, std::vector<int> cancelled)
{
    over = true;
    auto usable = Merged();
    const std::vector<int> waited = WaitedFor();
    cancelled.insert(cancelled.end(), waited.begin(), waited.end());
    CancelRequests(lock, cancelled);
    if (report) {
        report(usable);
    }
}

// Each verified bridge once, in found order; of two places of one bridge the one at the address its
// answers name stays, else the first. Called with the lock held.
std::shared_ptr<BridgeSearchVerification::BridgeList> BridgeSearchVerification::Merged() const
{
    auto namedAddress = [this](const std::string& id) {
        for (const auto& place : places) {
            if (place.check == Check::Verified && place.bridge->GetId() == id && !place.reportedAddress.empty()) {
                return place.reportedAddress;
            }
        }
        return std::string();
    };
    std::vector<std::size_t> kept;
    for (std::size_t index = 0; index < places.size(); ++index) {
        if (places[index].check != Check::Verified) {
            continue;
        }
        const std::string id = places[index].bridge->GetId();
        auto same = std::find_if(kept.begin(), kept.end(),
                                 [&](std::size_t other) { return places[other].bridge->GetId() == id; });
        if (same == kept.end()) {
            kept.push_back(index);
            continue;
        }
        const std::string address = namedAddress(id);
        std::size_t dropped = index;
        if (!address.empty() && places[index].bridge->GetIpAddress() == address &&
            places[*same].bridge->GetIpAddress() != address) {
            dropped = *same;
            *same = index;
        }
        const Bridge& stays = *places[*same].bridge;
        LogLeftOut(*places[dropped].bridge, stays.GetIpAddress() == address
                                                ? "the bridge answers at its own address " + address
                                                : "the bridge was found at " + AddressText(stays) + " too");
    }
    auto usable = std::make_shared<BridgeList>();
    for (const std::size_t index : kept) {
        usable->push_back(places[index].bridge);
    }
    return usable;
}

// The requests sent whose end is still waited for; called with the lock held.
std::vector<int> BridgeSearchVerification::WaitedFor() const
{
    std::vector<int> waited;
    for (const auto& place : places) {
        if (Waiting(place.check) && place.request != -1) {
            waited.push_back(place.request);
        }
    }
    return waited;
}

// Unlocks: a cancelled request may end at once, and its end takes the lock.
void BridgeSearchVerification::CancelRequests(std::unique_lock<std::mutex>& lock, const std::vector<int>& cancelled)
{
    lock.unlock();
    for (const int request : cancelled) {
        http->CancelHttpRequest(request);
    }
}

} // namespace qirstream
