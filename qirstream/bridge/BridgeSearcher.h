#pragma once

#include "qirsdk/core/BridgeDiscovery.h"
#include "qirsdk/core/IBridgeDiscoveryCallback.h"
#include "qirstream/bridge/IBridgeSearcher.h"

#include <mutex>

namespace qirstream {

class BridgeSettings;

// One search through the discovery SDK; each verified result becomes a bridge record. Any code
// but success gives an empty list. A searcher serves one search: a second start is ignored, and
// a result that arrives after `Abort` is dropped.
class BridgeSearcher : public IBridgeSearcher, public qirsdk::IBridgeDiscoveryCallback {
public:
    explicit BridgeSearcher(std::shared_ptr<BridgeSettings> bridgeSettings);
    ~BridgeSearcher() override;

    void SearchNew(ResultCallback callback) override;
    void SearchNew(bool useIpScan, ResultCallback callback) override;
    void Abort() override;

    void on_search_result(const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& results,
                          qirsdk::BridgeDiscoveryReturnCode code) override;

private:
    std::shared_ptr<qirsdk::BridgeDiscovery> TakeDiscovery();

    // Guards the two members below: `Abort` runs on the flow's thread while results arrive on
    // the discovery's callback queue. Never held while the discovery is stopped or released,
    // since that may deliver a result.
    std::mutex mutex;
    ResultCallback resultCallback;
    std::shared_ptr<qirsdk::BridgeDiscovery> discovery;
    std::shared_ptr<BridgeSettings> settings;
};

} // namespace qirstream
