#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace qirstream {

class Bridge;

// Runs one bridge search and reports the bridges found.
class IBridgeSearcher {
public:
    using BridgeList = std::vector<std::shared_ptr<Bridge>>;
    using ResultCallback = std::function<void(std::shared_ptr<BridgeList>)>;

    virtual ~IBridgeSearcher() = default;

    virtual void SearchNew(ResultCallback callback) = 0;
    virtual void SearchNew(bool useIpScan, ResultCallback callback) = 0;
    virtual void Abort() = 0;
};

} // namespace qirstream
