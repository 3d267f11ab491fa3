#pragma once

#include "support/http/HttpRequestError.h"
#include "support/http/HttpRequestTask.h"
#include "support/http/IHttpResponse.h"
#include "support/jobs/JobTask.h"

#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// One GET of the cloud discovery service as a nested task: the request task of the HTTP layer
// with, when given, the service's own trusted roots in place of those the trust table names for
// the URL's host.
class NupnpRequestTask : public support::JobTask {
public:
    NupnpRequestTask(const std::string& url, const support::HttpRequestTask::Options* options,
                     const std::vector<std::string>& trusted_certificates);

    void execute(std::function<void()> done) override;
    void stop() override;

    const support::HttpRequestError* get_error() const { return error.get(); }
    const support::IHttpResponse* get_response() const { return response.get(); }

private:
    std::unique_ptr<support::HttpRequestTask::HttpRequest> request;
    std::unique_ptr<support::HttpRequestError> error;
    std::unique_ptr<support::IHttpResponse> response;
};

}  // namespace qirsdk
