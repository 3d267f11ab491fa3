#pragma once

#include "qirstream/transport/ClientWrapperBase.h"
#include "qirstream/transport/DTLSClient.h"
#include "qirstream/transport/EntropyProviderBase.h"
#include "qirstream/transport/IClientNotifier.h"
#include "qirstream/transport/IConnector.h"
#include "qirstream/transport/Logger.h"

#include <memory>
#include <string>
#include <vector>

namespace qirstream {

// Carries the stream messages over DTLS 1.2 with a pre-shared key. The identity is
// the bridge's AppId (Vorn v2) or User, the key its ClientKey decoded from hex;
// both are read from the bridge at every Connect and never stored or logged.
class DtlsConnector : public IConnector, public IClientNotifier {
public:
    static constexpr const char* HandshakeFailedText = "HANDSHAKE FAILED!";

    // Without a log function, the DTLS lines go to the SDK log.
    explicit DtlsConnector(std::shared_ptr<EntropyProviderBase> entropyProvider, LogFunction logFunction = nullptr);
    ~DtlsConnector() override;

    DtlsConnector(const DtlsConnector&) = delete;
    DtlsConnector& operator=(const DtlsConnector&) = delete;

    bool Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port) override;
    void Disconnect() override;
    // False when the connection is closed or the write failed (the peer's port refused an earlier
    // datagram, the network is down): the stream tells a lost bridge by it.
    bool Send(const std::uint8_t* data, std::uint32_t size) override;

    void OnHandshakeFailed() override;
    void OnConnectionLost() override;

    // Two characters at a time, each pair read as a base-16 number as strtol does.
    static std::vector<std::uint8_t> DecodeHexKey(const std::string& text);

private:
    std::shared_ptr<DTLSClient> client_;
    std::shared_ptr<ClientWrapperBase> wrapper_;
    std::shared_ptr<EntropyProviderBase> entropyProvider_;
};

} // namespace qirstream
