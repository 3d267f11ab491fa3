#include "qirstream/bridge/BridgeHttpClient.h"

#include "qirstream/model/Bridge.h"
#include "support/helpers/StringHelpers.h"
#include "support/http/TrustTable.h"
#include "support/log/Log.h"

#include <unordered_map>

namespace qirstream {

namespace {

using support::log::Component;
using support::log::Level;

// A GET that carries no application key may go to a bridge whose certificate cannot be
// checked yet; everything else (keys in the path or header, pairing) must be verified.
bool CarriesNoCredentials(const Bridge& bridge, const std::string& method, const std::string& url)
{
    if (method != "GET") {
        return false;
    }
    const std::string& user = bridge.GetUser();
    return user.empty() || (!bridge.IsVornV2() && url.find(user) == std::string::npos);
}

void SetUpTrust(const Bridge& bridge, const std::string& method, const std::string& url, HttpRequestInfo& request)
{
    const std::string certificate = bridge.GetCertificate();
    std::vector<std::string> trusted = support::get_bridge_ca_certificates();
    if (!certificate.empty()) {
        trusted.push_back(certificate);
    } else if (bridge.GetId().empty() && CarriesNoCredentials(bridge, method, url)) {
        request.SetSslVerificationEnabled(false);
        return;
    }
    request.SetTrustedCertificates(trusted);
    if (!bridge.GetId().empty()) {
        request.SetExpectedCommonName(support::to_lower(bridge.GetId()));
    }
    request.SetSslVerificationEnabled(true);
}

} // namespace

BridgeHttpClient::BridgeHttpClient(std::shared_ptr<IHttpClient> client)
    : httpClient(std::move(client))
{
}

BridgeHttpClient::~BridgeHttpClient() = default;

std::shared_ptr<HttpRequestInfo> BridgeHttpClient::CreateHttpRequestInfo(const std::shared_ptr<Bridge>& bridge,
                                                                         const std::string& method,
                                                                         const std::string& url,
                                                                         const std::string& body, bool eventStream)
{
    auto request = std::make_shared<HttpRequestInfo>(method, url, body);
    SetUpTrust(*bridge, method, url, *request);
    std::unordered_map<std::string, std::string> headers;
    headers["Content-Type"] = "application/json";
    if (bridge->IsVornV2()) {
        headers["qir-application-key"] = bridge->GetUser();
        if (eventStream) {
            headers["Accept"] = "text/event-stream";
            request->SetRequestTimeout(0);
        }
    }
    request->SetHeader(headers);
    return request;
}

int BridgeHttpClient::ExecuteWithPinning(const std::shared_ptr<Bridge>& bridge,
                                         const std::shared_ptr<HttpRequestInfo>& request, ResponseCallback callback)
{
    auto& log = support::log::Log::instance;
    if (request->GetSslVerificationEnabled()) {
        log << Component::Wrapper << Level::Debug
            << "BridgeHttpClient: Pinning: Using common name for pinning: " << request->GetExpectedCommonName()
            << support::log::endl;
        const std::string certificate = bridge->GetCertificate();
        if (certificate.empty()) {
            log << Component::Wrapper << Level::Debug
                << "BridgeHttpClient: Pinning: No persisted certificate for bridge " << bridge->GetId()
                << ", verifying against the bridge root certificates" << support::log::endl;
        } else {
            log << Component::Wrapper << Level::Debug
                << "BridgeHttpClient: Pinning: Using persisted certificate for bridge " << bridge->GetId()
                << ", certificate: " << certificate << support::log::endl;
        }
    } else {
        log << Component::Wrapper << Level::Debug
            << "BridgeHttpClient: Pinning: Connecting to a bridge without a pinned certificate: SSL verification is "
               "disabled."
            << support::log::endl;
    }
    auto linked = LinkHttpClientCallbackWithBridge(bridge, std::move(callback), request->GetSslVerificationEnabled());
    return httpClient->ExecuteAsync(request, std::move(linked));
}

IBridgeHttpClient::ResponseCallback BridgeHttpClient::LinkHttpClientCallbackWithBridge(std::shared_ptr<Bridge> bridge,
                                                                                       ResponseCallback callback,
                                                                                       bool peerVerified)
{
    return [bridge = std::move(bridge), callback = std::move(callback), peerVerified](
               const support::HttpRequestError& error, const support::IHttpResponse& response) {
        // Only a certificate that passed verification is pinned: a chain presented in a handshake
        // that failed must not become trusted for the next request.
        const bool handshakeVerified = peerVerified && error.get_code() == support::HttpRequestError::SUCCESS;
        if (handshakeVerified && bridge->GetCertificate().empty()) {
            const auto certificates = response.get_certificates();
            if (!certificates.empty()) {
                bridge->SetCertificate(certificates.back());
            }
        }
        if (callback) {
            callback(error, response);
        }
    };
}

std::shared_ptr<HttpRequestInfo> BridgeHttpClient::ExecuteHttpRequest(std::shared_ptr<Bridge> bridge,
                                                                      const std::string& method, const std::string& url,
                                                                      const std::string& body, bool eventStream,
                                                                      PrepareCallback prepare)
{
    if (!bridge) {
        return nullptr;
    }
    auto request = CreateHttpRequestInfo(bridge, method, url, body, eventStream);
    if (prepare) {
        prepare(request);
    }
    if (ExecuteWithPinning(bridge, request, {}) == -1) {
        // Never started (the HTTP client is closing): return the unfinished record at once.
        return request;
    }
    request->WaitUntilFinished();
    return request;
}

int BridgeHttpClient::ExecuteHttpRequestAsync(std::shared_ptr<Bridge> bridge, const std::string& method,
                                              const std::string& url, const std::string& body,
                                              ResponseCallback callback, bool eventStream, PrepareCallback prepare)
{
    if (!bridge) {
        return -1;
    }
    auto request = CreateHttpRequestInfo(bridge, method, url, body, eventStream);
    if (prepare) {
        prepare(request);
    }
    return ExecuteWithPinning(bridge, request, std::move(callback));
}

void BridgeHttpClient::CancelHttpRequest(int requestId)
{
    httpClient->CancelRequest(requestId);
}

} // namespace qirstream
