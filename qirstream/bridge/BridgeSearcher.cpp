#include "qirstream/bridge/BridgeSearcher.h"

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"
#include "support/log/Log.h"

#include <atomic>

namespace qirstream {

namespace {

using Option = qirsdk::IBridgeDiscovery::Option;
using support::HttpRequestError;

// The verifying request carries no credential; a bridge that stalls it costs the search at most this.
constexpr int VerifyConnectTimeoutSeconds = 10;
constexpr int VerifyRequestTimeoutSeconds = 15;

void LogLeftOut(const Bridge& bridge, const HttpRequestError& error)
{
    const bool certificate = error.get_code() == HttpRequestError::SSL_ERROR;
    support::log::Log::instance << support::log::Component::Network << support::log::Level::Warning
                                << "BridgeSearcher: bridge " << bridge.GetId() << " at " << bridge.GetIpAddress()
                                << " left out of the search: "
                                << (certificate ? "its certificate could not be verified"
                                                : "it did not answer a verified request")
                                << " (" << error.get_message() << ")" << support::log::endl;
}

std::shared_ptr<Bridge> MakeBridge(const qirsdk::BridgeDiscoveryResult& result,
                                   const std::shared_ptr<BridgeSettings>& settings)
{
    auto bridge = std::make_shared<Bridge>(settings);
    bridge->SetId(std::string(result.get_unique_id()));
    bridge->SetAddress(std::string(result.get_ip()));
    bridge->SetIsValidIp(true);
    bridge->SetApiversion(std::string(result.get_api_version()));
    bridge->SetModelId(std::string(result.get_model_id()));
    bridge->SetName(std::string(result.get_name()));
    bridge->SetSwversion(std::string(result.get_sw_version()));
    bridge->SetIsFactoryNew(result.is_factory_new());
    return bridge;
}

} // namespace

// The verification of one search's bridges. It may outlive the searcher: an abort only marks it
// abandoned, and the requests still running end without a report.
struct BridgeSearcher::Verification {
    Verification(ResultCallback callback, std::shared_ptr<BridgeList> found)
        : report(std::move(callback))
        , bridges(std::move(found))
        , verified(bridges->size(), false)
        , pending(bridges->size())
    {
    }

    // One bridge's request has ended; the last one reports the verified bridges in found order.
    void Done(std::size_t index, const HttpRequestError& error)
    {
        if (error.get_code() != HttpRequestError::SUCCESS) {
            LogLeftOut(*(*bridges)[index], error);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            verified[index] = error.get_code() == HttpRequestError::SUCCESS;
            if (--pending != 0) {
                return;
            }
        }
        if (abandoned) {
            return;
        }
        auto usable = std::make_shared<BridgeList>();
        for (std::size_t at = 0; at < bridges->size(); ++at) {
            if (verified[at]) {
                usable->push_back((*bridges)[at]);
            }
        }
        if (report) {
            report(usable);
        }
    }

    const ResultCallback report;
    const std::shared_ptr<BridgeList> bridges;
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    std::vector<bool> verified;
    std::size_t pending;
};

BridgeSearcher::BridgeSearcher(std::shared_ptr<BridgeSettings> bridgeSettings,
                               std::shared_ptr<IBridgeHttpClient> httpClient)
    : settings(std::move(bridgeSettings))
    , http(std::move(httpClient))
{
}

BridgeSearcher::~BridgeSearcher()
{
    // Released while this object still exists: the discovery reports a running search before
    // its destructor returns, and that report must find a live searcher.
    AbandonVerification();
    TakeDiscovery().reset();
}

void BridgeSearcher::SearchNew(ResultCallback callback)
{
    SearchNew(false, std::move(callback));
}

void BridgeSearcher::SearchNew(bool useIpScan, ResultCallback callback)
{
    std::shared_ptr<qirsdk::BridgeDiscovery> started;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (discovery) {
            return;
        }
        resultCallback = std::move(callback);
        discovery = std::make_shared<qirsdk::BridgeDiscovery>();
        started = discovery;
    }
    if (useIpScan) {
        started->search(Option::MDNS | Option::NUPNP | Option::IPSCAN, this);
    } else {
        started->search(this);
    }
}

std::shared_ptr<qirsdk::BridgeDiscovery> BridgeSearcher::TakeDiscovery()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(discovery);
}

void BridgeSearcher::AbandonVerification()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (verifying) {
        verifying->abandoned = true;
        verifying.reset();
    }
}

void BridgeSearcher::Abort()
{
    AbandonVerification();
    auto running = TakeDiscovery();
    if (running) {
        running->stop();
    }
}

void BridgeSearcher::on_search_result(const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& results,
                                      qirsdk::BridgeDiscoveryReturnCode code)
{
    ResultCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!discovery) {
            return;
        }
        callback = resultCallback;
    }
    auto bridges = std::make_shared<BridgeList>();
    if (code == qirsdk::BridgeDiscoveryReturnCode::SUCCESS) {
        for (const auto& result : results) {
            if (result) {
                bridges->push_back(MakeBridge(*result, settings));
            }
        }
    }
    if (bridges->empty()) {
        if (callback) {
            callback(bridges);
        }
        return;
    }
    auto verification = std::make_shared<Verification>(std::move(callback), bridges);
    {
        std::lock_guard<std::mutex> lock(mutex);
        verifying = verification;
    }
    Verify(bridges, verification);
}

void BridgeSearcher::Verify(const std::shared_ptr<BridgeList>& found, const std::shared_ptr<Verification>& verification)
{
    for (std::size_t index = 0; index < found->size(); ++index) {
        const auto& bridge = (*found)[index];
        // Checked against the bridge roots and the bridge's id whatever the request would carry.
        const int sent = http->ExecuteHttpRequestAsync(
            bridge, "GET", bridge->GetConfigUrl(), "",
            [verification, index](const HttpRequestError& error, const support::IHttpResponse&) {
                verification->Done(index, error);
            },
            false,
            [](std::shared_ptr<HttpRequestInfo> request) {
                request->SetSslVerificationEnabled(true);
                request->SetConnectTimeout(VerifyConnectTimeoutSeconds);
                request->SetRequestTimeout(VerifyRequestTimeoutSeconds);
            });
        if (sent == -1) {
            verification->Done(index, HttpRequestError("the request could not be sent", HttpRequestError::CANCELED));
        }
    }
}

} // namespace qirstream
