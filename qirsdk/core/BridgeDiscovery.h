#pragma once

#include "qirsdk/core/BridgeDiscoveryTask.h"
#include "qirsdk/core/IBridgeDiscovery.h"
#include "qirsdk/core/IBridgeDiscoveryCallback.h"
#include "support/execution/QueueDispatcher.h"
#include "support/jobs/Job.h"

#include <memory>
#include <mutex>
#include <vector>

namespace qirsdk {

// Runs one search at a time over the method objects that the method factory makes for the chosen
// options (order: mDNS, IP scan, UPnP, N-UPnP) and delivers exactly one outcome per request:
// SUCCESS with the merged results, STOPPED with what was merged before a stop, BUSY while a
// search runs, NO_DISCOVERY_METHODS when no method was made. A callback may search or stop again.
class BridgeDiscovery : public IBridgeDiscovery {
public:
    BridgeDiscovery();
    // Stops a running search; its STOPPED delivery has run when the destructor returns.
    ~BridgeDiscovery() override;

    void search(Callback callback) override;
    void search(Options options, Callback callback) override;
    bool is_searching() override;
    void stop() override;

    // The callback object must outlive every delivery addressed to it.
    void search(IBridgeDiscoveryCallback* callback);
    void search(Options options, IBridgeDiscoveryCallback* callback);

    static constexpr Options default_options() { return Option::MDNS | Option::NUPNP; }

private:
    std::vector<std::unique_ptr<IBridgeDiscoveryMethod>> create_search_methods(Options options);
    void post(const Callback& callback, std::vector<std::shared_ptr<BridgeDiscoveryResult>> results, ReturnCode code);

    std::recursive_mutex _mutex;
    std::shared_ptr<support::Job<BridgeDiscoveryTask>> _job;
    Callback _callback;
    support::QueueDispatcher _dispatcher;
};

}  // namespace qirsdk
