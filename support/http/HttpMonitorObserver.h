#pragma once

#include "support/http/HttpRequestError.h"
#include "support/http/IHttpRequest.h"
#include "support/http/IHttpResponse.h"

namespace support {

// Watches the HTTP traffic of the library; registered with HttpMonitor.
class HttpMonitorObserver {
public:
    virtual void request_performed(const IHttpRequest& request, int result) = 0;
    virtual void response_received(const IHttpResponse& response, const HttpRequestError& error) = 0;

protected:
    virtual ~HttpMonitorObserver() = default;
};

}  // namespace support
