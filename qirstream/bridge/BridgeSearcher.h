#pragma once

#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/IBridgeDiscoveryCallback.h"
#include "qirstream/bridge/IBridgeSearcher.h"

#include <mutex>

namespace qirstream {

class BridgeSearchVerification;
class BridgeSettings;
class IBridgeHttpClient;

// One search through the discovery SDK; each verified result becomes a bridge record. Any code
// but success gives an empty list. A searcher serves one search: a second start is ignored, and
// a result that arrives after `Abort` is dropped.
//
// Discovery asks a candidate for its public configuration without checking its certificate. A
// bridge is reported only once a request to it has verified its certificate against the bridge
// roots with its own id as the common name (that certificate is then pinned on the record): one
// that cannot be verified could never be paired with, so the search leaves it out and logs why.
// BridgeSearchVerification checks the found bridges, all at once, and merges them by id.
class BridgeSearcher : public IBridgeSearcher, public qirsdk::IBridgeDiscoveryCallback {
public:
    BridgeSearcher(std::shared_ptr<BridgeSettings> bridgeSettings, std::shared_ptr<IBridgeHttpClient> httpClient);
    ~BridgeSearcher() override;

    void SearchNew(ResultCallback callback) override;
    void SearchNew(bool useIpScan, ResultCallback callback) override;
    void Abort() override;

    void on_search_result(const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& results,
                          qirsdk::BridgeDiscoveryReturnCode code) override;

private:
    std::shared_ptr<qirsdk::BridgeDiscovery> TakeDiscovery();
    void AbandonVerification();

    // Guards the members below: `Abort` runs on the flow's thread while results arrive on the
    // discovery's callback queue and verifications end on the HTTP client's thread. Never held
    // while the discovery is stopped or released, since that may deliver a result.
    std::mutex mutex;
    ResultCallback resultCallback;
    std::shared_ptr<qirsdk::BridgeDiscovery> discovery;
    // The verification of the found bridges, while it runs.
    std::shared_ptr<BridgeSearchVerification> verifying;
    std::shared_ptr<BridgeSettings> settings;
    std::shared_ptr<IBridgeHttpClient> http;
};

} // namespace qirstream
