#pragma once

#include "qirstream/transport/EntropyProviderBase.h"
#include "qirstream/transport/Logger.h"
#include "qirstream/transport/TimerProvider.h"

#include <memory>

namespace qirstream {

// Everything the TLS engine takes from outside: entropy, the retransmission timer, logging.
class ClientPlatformBase {
public:
    ClientPlatformBase(LogFunction logFunction, std::shared_ptr<EntropyProviderBase> entropyProvider,
                       std::shared_ptr<TimerProvider> timer);
    virtual ~ClientPlatformBase();

    const std::shared_ptr<EntropyProviderBase>& GetEntropyProvider() const { return entropyProvider_; }
    // May be empty; the wrapper's Connect then fails.
    const std::shared_ptr<TimerProvider>& GetTimer() const { return timer_; }
    LogFunction GetLogFunction() const { return logFunction_; }

private:
    std::shared_ptr<EntropyProviderBase> entropyProvider_;
    std::shared_ptr<TimerProvider> timer_;
    LogFunction logFunction_;
};

} // namespace qirstream
