#include "qirstream/bridge/ContactBound.h"

#include "qirstream/bridge/HttpRequestInfo.h"
#include "support/http/HttpRequestBase.h"

#include <algorithm>

namespace qirstream {

namespace {

// A time-out of 0 waits for ever.
int Bounded(int seconds, int bound)
{
    return seconds > 0 ? std::min(seconds, bound) : bound;
}

} // namespace

void ContactBound::Apply(HttpRequestInfo& request)
{
    request.SetConnectTimeout(Bounded(request.GetConnectTimeout(), ConnectTimeoutSeconds));
    request.SetRequestTimeout(Bounded(request.GetRequestTimeout(), RequestTimeoutSeconds));
}

void ContactBound::Apply(support::HttpRequestBase& request)
{
    request.set_connect_timeout(Bounded(request.get_connect_timeout(), ConnectTimeoutSeconds));
    request.set_request_timeout(Bounded(request.get_request_timeout(), RequestTimeoutSeconds));
}

IBridgeHttpClient::PrepareCallback ContactBound::Preparation(bool bounded)
{
    if (!bounded) {
        return nullptr;
    }
    return [](std::shared_ptr<HttpRequestInfo> request) { Apply(*request); };
}

} // namespace qirstream
