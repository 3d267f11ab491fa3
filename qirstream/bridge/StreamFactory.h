#pragma once

#include "qirstream/bridge/IStreamFactory.h"

namespace qirstream {

// The stream's default factory: every REST start or stop gets a new starter with an HTTP client
// stack of its own, released together with the starter.
class StreamFactory : public IStreamFactory {
public:
    std::shared_ptr<IStreamStarter> CreateStreamStarter(std::shared_ptr<Bridge> bridge) override;
};

} // namespace qirstream
