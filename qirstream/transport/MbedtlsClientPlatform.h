#pragma once

#include "qirstream/transport/ClientPlatformBase.h"
#include "qirstream/transport/UDPClientBase.h"

#include <memory>

namespace qirstream {

// The platform holder of the Mbed TLS client wrapper: adds the datagram transport.
class MbedtlsClientPlatform : public ClientPlatformBase {
public:
    MbedtlsClientPlatform(LogFunction logFunction, std::shared_ptr<EntropyProviderBase> entropyProvider,
                          std::shared_ptr<TimerProvider> timer, std::shared_ptr<UDPClientBase> udpClient);
    ~MbedtlsClientPlatform() override;

    const std::shared_ptr<UDPClientBase>& GetUdpClient() const { return udpClient_; }

private:
    std::shared_ptr<UDPClientBase> udpClient_;
};

} // namespace qirstream
