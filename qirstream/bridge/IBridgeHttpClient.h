#pragma once

#include "qirstream/bridge/HttpRequestInfo.h"
#include "support/http/HttpRequestError.h"
#include "support/http/IHttpResponse.h"

#include <functional>
#include <memory>
#include <string>

namespace qirstream {

class Bridge;

// The one way the bridge services send a request to a bridge: the bridge's credentials and
// certificate pinning are filled in here; callers build the URL.
class IBridgeHttpClient {
public:
    using ResponseCallback = std::function<void(const support::HttpRequestError&, const support::IHttpResponse&)>;
    using PrepareCallback = std::function<void(std::shared_ptr<HttpRequestInfo>)>;

    virtual ~IBridgeHttpClient() = default;

    // Blocks until the request has finished; null for a null bridge.
    virtual std::shared_ptr<HttpRequestInfo> ExecuteHttpRequest(std::shared_ptr<Bridge> bridge,
                                                                const std::string& method, const std::string& url,
                                                                const std::string& body, bool eventStream,
                                                                PrepareCallback prepare) = 0;
    // Returns the request id at once, or -1 when nothing was sent.
    virtual int ExecuteHttpRequestAsync(std::shared_ptr<Bridge> bridge, const std::string& method,
                                        const std::string& url, const std::string& body, ResponseCallback callback,
                                        bool eventStream, PrepareCallback prepare) = 0;
    virtual void CancelHttpRequest(int requestId) = 0;
};

} // namespace qirstream
