#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace qirstream {

class AppSettings;
class Bridge;

// Push-link registration with a bridge, and the move of credentials to a newer bridge.
class IBridgeAuthenticator {
public:
    using BridgeList = std::vector<std::shared_ptr<Bridge>>;

    virtual ~IBridgeAuthenticator() = default;

    // Sends one registration request and writes the outcome into the bridge; calls the callback
    // with the bridge before it returns.
    virtual void Authenticate(std::shared_ptr<Bridge> bridge, std::shared_ptr<AppSettings> settings,
                              std::function<void(std::shared_ptr<Bridge>)> callback) = 0;
    // The first candidate that accepts the old bridge's application key, with the old
    // credentials copied in; null when none does.
    virtual std::shared_ptr<Bridge> MigrateBridge(std::shared_ptr<Bridge> oldBridge,
                                                  std::shared_ptr<BridgeList> candidates) = 0;
};

} // namespace qirstream
