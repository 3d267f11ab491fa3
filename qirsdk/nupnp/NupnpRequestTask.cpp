#include "qirsdk/nupnp/NupnpRequestTask.h"

namespace qirsdk {

NupnpRequestTask::NupnpRequestTask(const std::string& url, const support::HttpRequestTask::Options* options,
                                   const std::vector<std::string>& trusted_certificates)
    : request(std::make_unique<support::HttpRequestTask::HttpRequest>(
          url, options->connect_timeout, options->receive_timeout, options->request_timeout, true, 0)) {
    if (options->use_proxy) {
        request->set_proxy(options->proxy_address, options->proxy_port);
    }
    request->set_ssl_verification_enabled(options->ssl_verification_enabled);
    request->set_max_body_size(options->max_body_size);
    request->set_redirects_enabled(options->follow_redirects);
    if (!trusted_certificates.empty()) {
        request->set_trusted_certificates(trusted_certificates);
    }
}

void NupnpRequestTask::execute(std::function<void()> done) {
    request->do_get(
        [this, done = std::move(done)](const support::HttpRequestError& failure, const support::IHttpResponse& reply) {
            response = reply.clone();
            error = std::make_unique<support::HttpRequestError>(failure);
            done();
        });
}

void NupnpRequestTask::stop() {
    request->cancel();
}

}  // namespace qirsdk
