#pragma once

#include "qirstream/bridge/IBridgeHttpClient.h"

namespace support {
class HttpRequestBase;
}

namespace qirstream {

class HttpRequestInfo;

// The bound of a request that makes contact with a bridge the program counts itself disconnected
// from (a first connect, a reconnection, a connection check), the same as a search's check: a bridge
// that holds requests (booting, a half-open connection after a hand-over) costs seconds, so the next
// contact sees it as soon as it answers again. Requests made while connected keep their time-outs.
class ContactBound {
public:
    static constexpr int ConnectTimeoutSeconds = 10;
    static constexpr int RequestTimeoutSeconds = 15;

    static void Apply(HttpRequestInfo& request);
    static void Apply(support::HttpRequestBase& request);
    // What prepares a request of `IBridgeHttpClient`: the bound when `bounded`, else nothing.
    static IBridgeHttpClient::PrepareCallback Preparation(bool bounded);
};

} // namespace qirstream
