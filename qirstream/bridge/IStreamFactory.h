#pragma once

#include "qirstream/bridge/IStreamStarter.h"

#include <memory>

namespace qirstream {

class AreaClaim;
class Bridge;

// Makes a fresh stream starter for every REST start or stop of a stream.
class IStreamFactory {
public:
    virtual ~IStreamFactory() = default;

    virtual std::shared_ptr<IStreamStarter> CreateStreamStarter(std::shared_ptr<Bridge> bridge) = 0;
    // The claim that the starters of this factory share; none for starters that keep no claim.
    virtual std::shared_ptr<AreaClaim> GetAreaClaim() { return nullptr; }
};

} // namespace qirstream
