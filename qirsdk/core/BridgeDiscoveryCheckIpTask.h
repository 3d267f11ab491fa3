#pragma once

#include "qirsdk/core/BridgeDiscoveryIpCheckResult.h"
#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "support/http/HttpRequestError.h"
#include "support/http/IHttpResponse.h"
#include "support/jobs/JobTask.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace qirsdk {

// Verifies one candidate: reads its public configuration (HTTPS GET of the config path, no
// credentials) through a nested request and parses the reply. A host text that is not an IPv4
// literal with an optional port is refused without a request.
class BridgeDiscoveryCheckIpTask : public support::JobTask {
public:
    // The most bytes a probe reply may have; a longer one makes the candidate unreachable.
    static constexpr std::size_t max_body_size = 64 * 1024;

    explicit BridgeDiscoveryCheckIpTask(const std::shared_ptr<BridgeDiscoveryResult>& candidate);

    void execute(std::function<void()> done) override;

    const BridgeDiscoveryIpCheckResult& get_result() const { return result; }

    // The host the request goes to: the ip text cut after its second colon-separated piece.
    static std::string host_text(const std::string& ip);

private:
    void handle_response(const support::HttpRequestError* error, const support::IHttpResponse* response);
    void mark_unreachable();

    std::shared_ptr<BridgeDiscoveryResult> candidate;
    BridgeDiscoveryIpCheckResult result;
};

}  // namespace qirsdk
