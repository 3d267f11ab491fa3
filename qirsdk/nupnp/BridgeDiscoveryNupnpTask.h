#pragma once

#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/http/HttpRequestError.h"
#include "support/http/HttpRequestTask.h"
#include "support/http/IHttpResponse.h"
#include "support/jobs/JobTask.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// One cloud discovery: a GET of the request URL, whose JSON reply lists the addresses of the
// bridges the service knows ("internalipaddress" of each element), then every address verified
// as a bridge in a nested job.
class BridgeDiscoveryNupnpTask : public support::JobTask {
public:
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

    // Bodies longer than this are not parsed.
    static constexpr std::size_t max_body_size = 33554432;

    explicit BridgeDiscoveryNupnpTask(const std::string& url);

    void execute(std::function<void()> done) override;

    const Results& get_result() const { return results; }

    // The candidates a finished request yields; logs why there are none.
    static Results parse_nupnp_response(const support::HttpRequestError* error, const support::IHttpResponse* response);
    // The options of the service request (the proxy as the SDK has it now).
    static const support::HttpRequestTask::Options* get_nupnp_request_options();

    // The roots that the service's certificate must chain to; empty (the default) leaves the
    // choice to the trust table of the HTTP layer. A setting for test services and deployments.
    static void set_trusted_certificates(const std::vector<std::string>& certificates);
    static std::vector<std::string> get_trusted_certificates();

private:
    std::string url;
    Results results;
};

}  // namespace qirsdk
