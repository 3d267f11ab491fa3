#include "qirstream/bridge/Authenticator.h"

#include "qirstream/model/AppSettings.h"
#include "qirstream/model/Bridge.h"
#include "support/helpers/StringHelpers.h"
#include "support/http/TrustTable.h"
#include "support/json/JSONNode.h"
#include "support/json/JSONWriter.h"
#include "support/log/Log.h"

namespace qirstream {

namespace {

using support::JSONNode;
using support::log::Component;
using support::log::Level;

constexpr std::size_t appNameBytes = 20;
constexpr std::size_t deviceNameBytes = 19;

std::string WithoutHashes(const std::string& text)
{
    return support::replace_all(text, "#", "");
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

const JSONNode* FirstElementWith(const JSONNode& root, const char* member)
{
    for (const JSONNode& element : root) {
        if (element.is_object() && element.contains(member)) {
            return &element;
        }
    }
    return nullptr;
}

} // namespace

Authenticator::Authenticator(std::shared_ptr<IBridgeHttpClient> client)
    : httpClient(std::move(client))
{
}

Authenticator::~Authenticator() = default;

std::string Authenticator::GetDeviceType(const std::string& appName, const std::string& deviceName)
{
    return CutAtCharacter(WithoutHashes(appName), appNameBytes) + "#" +
           CutAtCharacter(WithoutHashes(deviceName), deviceNameBytes);
}

std::string Authenticator::GetRegistrationBody(const std::string& deviceType, bool generateClientKey)
{
    std::string body = "{\"devicetype\": \"";
    support::JSONWriter::append_escaped(body, deviceType);
    body += "\"";
    if (generateClientKey) {
        body += ", \"generateclientkey\": true\n";
    }
    body += "}";
    return body;
}

void Authenticator::Authenticate(std::shared_ptr<Bridge> bridge, std::shared_ptr<AppSettings> settings,
                                 std::function<void(std::shared_ptr<Bridge>)> callback)
{
    const bool askClientKey = bridge->GetApiversion().empty() || bridge->IsValidApiVersion();
    const std::string appName = settings ? settings->GetAppName() : std::string();
    const std::string deviceName = settings ? settings->GetDeviceName() : std::string();
    const std::string body = GetRegistrationBody(GetDeviceType(appName, deviceName), askClientKey);
    auto request = httpClient->ExecuteHttpRequest(bridge, "POST", bridge->GetUrl(false, false), body, false,
                                                  [](std::shared_ptr<HttpRequestInfo> info) {
                                                      info->SetConnectTimeout(3);
                                                      info->SetRequestTimeout(5);
                                                  });
    const JSONNode root =
        (request && request->GetSuccess()) ? JSONNode::parse(request->GetResponse()) : JSONNode::make_null();
    if (root.is_container()) {
        bridge->SetIsAuthorized(false);
        ParseSuccessResponse(root, *bridge);
        if (askClientKey) {
            ParseErrorResponse(root, *bridge);
        }
    } else {
        bridge->SetIsValidIp(false);
    }
    callback(bridge);
}

void Authenticator::ParseSuccessResponse(const JSONNode& root, Bridge& bridge)
{
    const JSONNode* element = FirstElementWith(root, "success");
    if (element == nullptr) {
        return;
    }
    const JSONNode& success = element->get("success");
    // A grant without a user name is no grant.
    if (!success.contains("username")) {
        return;
    }
    const std::string user = success.get("username").as_string();
    // The user and the key of this grant at once: whoever connects meanwhile uses one pairing.
    if (success.contains("clientkey")) {
        bridge.SetCredentials({user, success.get("clientkey").as_string()});
    } else {
        bridge.SetUser(user);
    }
    bridge.SetIsAuthorized(true);
}

void Authenticator::ParseErrorResponse(const JSONNode& root, Bridge& bridge)
{
    const JSONNode* element = FirstElementWith(root, "error");
    if (element == nullptr) {
        return;
    }
    const JSONNode& error = element->get("error");
    if (error.contains("type") && error.get("type").as_int() == 6) {
        bridge.SetApiversion("0.0.0");
    }
}

bool Authenticator::ProbeCandidate(const std::shared_ptr<Bridge>& candidate)
{
    // The old key goes only to a candidate that proves to be the bridge it claims to be.
    const std::string commonName = support::to_lower(candidate->GetId());
    auto request = httpClient->ExecuteHttpRequest(
        candidate, "GET", candidate->GetAuthUrl(), "", false, [commonName](std::shared_ptr<HttpRequestInfo> info) {
            info->SetSslVerificationEnabled(true);
            info->SetTrustedCertificates(support::get_bridge_ca_certificates());
            info->SetExpectedCommonName(commonName);
        });
    const bool success = request && request->GetSuccess();
    const int status = request ? request->GetStatusCode() : 0;
    auto& log = support::log::Log::instance;
    if (success && status == 200) {
        log << Component::Network << Level::Warning << "Success migrating bridge v2 to v3 with ip "
            << candidate->GetIpAddress() << support::log::endl;
        return true;
    }
    log << Component::Network << Level::Warning << "Failed to migrate bridge v2 to v3 with ip "
        << candidate->GetIpAddress() << ", Error: " << status << " " << (success ? "1" : "0") << support::log::endl;
    return false;
}

std::shared_ptr<Bridge> Authenticator::MigrateBridge(std::shared_ptr<Bridge> oldBridge,
                                                     std::shared_ptr<BridgeList> candidates)
{
    if (!oldBridge || !candidates || candidates->empty()) {
        return nullptr;
    }
    for (const auto& candidate : *candidates) {
        if (!candidate || candidate->GetId().empty()) {
            continue;
        }
        const Bridge::Credentials kept = candidate->GetCredentials();
        const Bridge::Credentials pairing = oldBridge->GetCredentials();
        candidate->SetUser(pairing.user);
        if (ProbeCandidate(candidate)) {
            candidate->SetCredentials(pairing);
            candidate->SetIsAuthorized(true);
            candidate->SetIsValidIp(true);
            candidate->SetSelectedGroup(oldBridge->GetSelectedGroup());
            return candidate;
        }
        candidate->SetCredentials(kept);
    }
    return nullptr;
}

} // namespace qirstream
