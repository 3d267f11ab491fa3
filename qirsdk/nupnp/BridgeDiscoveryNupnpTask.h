#pragma once

#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/http/HttpRequestError.h"
#include "support/http/HttpRequestTask.h"
#include "support/http/IHttpResponse.h"
#include "support/jobs/JobTask.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qirsdk {

// One cloud discovery: a GET of the request URL, whose JSON reply lists the addresses of the
// bridges the service knows ("internalipaddress" of each element), then every address verified
// as a bridge in a nested job.
class BridgeDiscoveryNupnpTask : public support::JobTask {
public:
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

    // The reply of the service is small: a longer one ends the transfer as failed.
    static constexpr std::size_t max_body_size = 4 * 1024 * 1024;
    // Distinct addresses taken from one reply; the entries after them are not looked at.
    static constexpr std::size_t max_candidates = 32;

    explicit BridgeDiscoveryNupnpTask(const std::string& url);

    void execute(std::function<void()> done) override;

    const Results& get_result() const { return results; }

    // The candidates a finished request yields; logs why there are none.
    static Results parse_nupnp_response(const support::HttpRequestError* error, const support::IHttpResponse* response);
    // The distinct IPv4 addresses ("internalipaddress" of each element) of a reply, in reply
    // order and at most `max_candidates`; nothing when the reply is not JSON.
    static std::optional<std::vector<std::string>> candidate_addresses(std::string_view body);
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
