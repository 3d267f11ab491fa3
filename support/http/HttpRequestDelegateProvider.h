#pragma once

#include <memory>
#include <string>

namespace support {

class HttpRequest;

// Makes the requests that carry out the transfers of request delegators.
class HttpRequestDelegateProvider {
public:
    virtual std::shared_ptr<HttpRequest> create(const std::string& url, int connect_timeout, int receive_timeout,
                                                int request_timeout, bool logging_enabled, int security_level) = 0;
    virtual ~HttpRequestDelegateProvider() = default;
};

// Installs the provider used by delegators constructed afterwards and returns the one it
// replaces. An empty provider is refused: the installed one stays and an empty pointer is returned.
std::shared_ptr<HttpRequestDelegateProvider> set_http_request_delegate_provider(
    std::shared_ptr<HttpRequestDelegateProvider> provider);
std::shared_ptr<HttpRequestDelegateProvider> get_http_request_delegate_provider();

}  // namespace support
