#pragma once

namespace qirsdk {

// The code that comes with every delivery of a discovery method or of a whole search
// (also named IBridgeDiscovery::ReturnCode).
enum class BridgeDiscoveryReturnCode : int {
    SUCCESS = 0,
    BUSY = -5,
    STOPPED = -303,
    NO_DISCOVERY_METHODS = -401,
};

}  // namespace qirsdk
