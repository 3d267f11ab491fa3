#pragma once

namespace qirsdk {

// Which discovery method an object is; written to the log as its decimal number.
enum class BridgeDiscoveryClassType : int {
    UPNP = 1,
    NUPNP = 2,
    IPSCAN = 3,
    MDNS = 4,
};

}  // namespace qirsdk
