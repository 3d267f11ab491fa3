#pragma once

#include "qirstream/bridge/AreaClaim.h"
#include "qirstream/bridge/IStreamFactory.h"

namespace qirstream {

// The stream's default factory: every REST start or stop gets a new starter with an HTTP client
// stack of its own, released together with the starter. Its starters share one area claim.
class StreamFactory : public IStreamFactory {
public:
    StreamFactory();

    std::shared_ptr<IStreamStarter> CreateStreamStarter(std::shared_ptr<Bridge> bridge) override;
    std::shared_ptr<AreaClaim> GetAreaClaim() override { return claim; }

private:
    std::shared_ptr<AreaClaim> claim;
};

} // namespace qirstream
