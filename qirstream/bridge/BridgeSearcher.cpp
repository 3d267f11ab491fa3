#include "qirstream/bridge/BridgeSearcher.h"

#include "qirstream/bridge/BridgeSearchVerification.h"
#include "qirstream/model/Bridge.h"

#include <string>

namespace qirstream {

namespace {

using Option = qirsdk::IBridgeDiscovery::Option;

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
    std::shared_ptr<BridgeSearchVerification> abandoned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandoned = std::move(verifying);
    }
    if (abandoned) {
        abandoned->Abandon();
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
    auto verification = std::make_shared<BridgeSearchVerification>(std::move(callback), *bridges, http);
    {
        std::lock_guard<std::mutex> lock(mutex);
        verifying = verification;
    }
    verification->Start();
}

} // namespace qirstream
