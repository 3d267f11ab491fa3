#pragma once

#include "support/http/HttpMonitorObserver.h"

namespace support {

// Process-wide hook that tells registered observers about every request and response.
// Observers are held by plain pointer and must be removed before they are destroyed.
class HttpMonitor {
public:
    HttpMonitor() = delete;

    static void add_observer(HttpMonitorObserver* observer);
    static void remove_observer(HttpMonitorObserver* observer);
    static void notify_request_performed(const IHttpRequest& request, int result);
    static void notify_response_received(const HttpRequestError& error, const IHttpResponse& response);
};

}  // namespace support
