#include "qirstream/transport/MbedtlsClientPlatform.h"

#include <utility>

namespace qirstream {

MbedtlsClientPlatform::MbedtlsClientPlatform(LogFunction logFunction,
                                             std::shared_ptr<EntropyProviderBase> entropyProvider,
                                             std::shared_ptr<TimerProvider> timer,
                                             std::shared_ptr<UDPClientBase> udpClient)
    : ClientPlatformBase(logFunction, std::move(entropyProvider), std::move(timer))
    , udpClient_(std::move(udpClient))
{
}

MbedtlsClientPlatform::~MbedtlsClientPlatform() = default;

} // namespace qirstream
