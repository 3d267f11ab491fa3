#pragma once

#include "support/http/HttpRequestDelegateProvider.h"

namespace support {

// The provider installed from start-up: makes plain requests.
class HttpRequestDelegateProviderImpl : public HttpRequestDelegateProvider {
public:
    std::shared_ptr<HttpRequest> create(const std::string& url, int connect_timeout, int receive_timeout,
                                        int request_timeout, bool logging_enabled, int security_level) override;
};

}  // namespace support
