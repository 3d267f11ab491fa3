#include "qirstream/transport/ClientPlatformBase.h"

#include <utility>

namespace qirstream {

ClientPlatformBase::ClientPlatformBase(LogFunction logFunction, std::shared_ptr<EntropyProviderBase> entropyProvider,
                                       std::shared_ptr<TimerProvider> timer)
    : entropyProvider_(std::move(entropyProvider))
    , timer_(std::move(timer))
    , logFunction_(logFunction)
{
}

ClientPlatformBase::~ClientPlatformBase() = default;

} // namespace qirstream
