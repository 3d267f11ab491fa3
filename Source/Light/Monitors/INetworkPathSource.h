#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Qir {

// Where the network monitor learns the state of the links. A source reports, on a thread of its
// own, whether the wired and the Wi-Fi path are satisfied: once when started and again whenever
// anything may have changed (repeats are fine).
class INetworkPathSource {
public:
    using Update = std::function<void(bool wiredSatisfied, bool wirelessSatisfied)>;

    virtual ~INetworkPathSource() = default;
    // Starts reporting; false when the source cannot watch (no update ever comes then).
    virtual bool Start(Update update) = 0;
    // Stops reporting and returns when no update runs any more.
    virtual void Stop() = 0;
    // The interfaces that satisfied the wired or the Wi-Fi path at the last report (for probes
    // bound to a link); empty when the source does not know them.
    virtual std::vector<std::string> SatisfiedInterfaces(bool /*wireless*/) const { return {}; }
};

}  // namespace Qir
