#include "support/http/HttpRequestDelegateProviderImpl.h"

#include "support/http/HttpRequest.h"

namespace support {

std::shared_ptr<HttpRequest> HttpRequestDelegateProviderImpl::create(const std::string& url, int connect_timeout,
                                                                     int receive_timeout, int request_timeout,
                                                                     bool logging_enabled, int security_level) {
    return std::make_shared<HttpRequest>(url, connect_timeout, receive_timeout, request_timeout, logging_enabled,
                                         security_level);
}

}  // namespace support
