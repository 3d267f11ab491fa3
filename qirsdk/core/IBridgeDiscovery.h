#pragma once

#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "qirsdk/core/BridgeDiscoveryReturnCode.h"
#include "qirsdk/core/EnumSet.h"

#include <functional>
#include <memory>
#include <vector>

namespace qirsdk {

// The entry of bridge discovery: one search at a time, every outcome delivered to the callback
// on the dispatcher thread, never inside the call.
class IBridgeDiscovery {
public:
    // One bit per discovery method.
    enum class Option : int {
        UPNP = 1,
        IPSCAN = 2,
        NUPNP = 4,
        MDNS = 8,
    };
    using Options = EnumSet<Option>;

    // The search's code is the one the discovery methods deliver: one enumeration under two names.
    using ReturnCode = BridgeDiscoveryReturnCode;

    using Callback = std::function<void(std::vector<std::shared_ptr<BridgeDiscoveryResult>>, ReturnCode)>;

    IBridgeDiscovery() = default;
    IBridgeDiscovery(const IBridgeDiscovery&) = delete;
    IBridgeDiscovery& operator=(const IBridgeDiscovery&) = delete;
    virtual ~IBridgeDiscovery() = default;

    // Searches with mDNS and N-UPnP.
    virtual void search(Callback callback) = 0;
    virtual void search(Options options, Callback callback) = 0;
    virtual bool is_searching() = 0;
    virtual void stop() = 0;
};

// A set holding both options.
constexpr IBridgeDiscovery::Options operator|(IBridgeDiscovery::Option first, IBridgeDiscovery::Option second) {
    return IBridgeDiscovery::Options(first) | second;
}

}  // namespace qirsdk
