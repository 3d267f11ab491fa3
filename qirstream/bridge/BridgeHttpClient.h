#pragma once

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/bridge/IHttpClient.h"

namespace qirstream {

// Sends requests to a bridge with its application key and per-bridge certificate pinning.
//
// A bridge whose certificate is pinned is verified against the bridge roots plus that
// certificate, with its lower-case id as the common name. Before a certificate is pinned the
// request is still verified against the bridge roots (with the id as common name once it is
// known); only a GET that carries no application key may go unverified, and a certificate is
// pinned only from a verified connection.
class BridgeHttpClient : public IBridgeHttpClient {
public:
    explicit BridgeHttpClient(std::shared_ptr<IHttpClient> httpClient);
    ~BridgeHttpClient() override;

    std::shared_ptr<HttpRequestInfo> ExecuteHttpRequest(std::shared_ptr<Bridge> bridge, const std::string& method,
                                                        const std::string& url, const std::string& body,
                                                        bool eventStream, PrepareCallback prepare) override;
    int ExecuteHttpRequestAsync(std::shared_ptr<Bridge> bridge, const std::string& method, const std::string& url,
                                const std::string& body, ResponseCallback callback, bool eventStream,
                                PrepareCallback prepare) override;
    void CancelHttpRequest(int requestId) override;

    // Wraps the callback with the certificate step for the bridge; a certificate is learnt only
    // from a connection whose peer was verified.
    static ResponseCallback LinkHttpClientCallbackWithBridge(std::shared_ptr<Bridge> bridge, ResponseCallback callback,
                                                             bool peerVerified);

private:
    static std::shared_ptr<HttpRequestInfo> CreateHttpRequestInfo(const std::shared_ptr<Bridge>& bridge,
                                                                  const std::string& method, const std::string& url,
                                                                  const std::string& body, bool eventStream);
    int ExecuteWithPinning(const std::shared_ptr<Bridge>& bridge, const std::shared_ptr<HttpRequestInfo>& request,
                           ResponseCallback callback);

    std::shared_ptr<IHttpClient> httpClient;
};

} // namespace qirstream
