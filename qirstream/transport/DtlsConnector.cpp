#include "qirstream/transport/DtlsConnector.h"

#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeAddress.h"
#include "qirstream/transport/DtlsTimerProvider.h"
#include "qirstream/transport/DtlsUdpClient.h"
#include "qirstream/transport/MbedtlsClientPlatform.h"
#include "qirstream/transport/MbedtlsClientWrapper.h"
#include "qirstream/transport/PSKInfo.h"

#include "support/log/Log.h"

#include <cstdlib>

namespace qirstream {

DtlsConnector::DtlsConnector(std::shared_ptr<EntropyProviderBase> entropyProvider, LogFunction logFunction)
    : entropyProvider_(std::move(entropyProvider))
{
    const LogFunction log = logFunction != nullptr ? logFunction : &Logger::WriteToSdkLog;
    auto timer = std::make_shared<DtlsTimerProvider>();
    auto udpClient = std::make_shared<DtlsUdpClient>();
    auto platform = std::make_shared<MbedtlsClientPlatform>(log, entropyProvider_, timer, udpClient);
    wrapper_ = std::make_shared<MbedtlsClientWrapper>(platform);
    client_ = std::make_shared<DTLSClient>(wrapper_, static_cast<IClientNotifier*>(this));
}

DtlsConnector::~DtlsConnector()
{
    client_->Close();
    entropyProvider_.reset();
    wrapper_.reset();
    client_.reset();
}

bool DtlsConnector::Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port)
{
    if (!bridge) {
        return false;
    }
    const std::string portText = std::to_string(port);
    const Bridge::Credentials pairing = bridge->GetCredentials();
    const std::string identity = bridge->IsVornV2() ? bridge->GetAppId() : pairing.user;
    const PSKInfo key(identity.c_str(), DecodeHexKey(pairing.clientKey));
    if (!key.IsValid()) {
        // The key is never truncated or padded; without 16 bytes there is no connection.
        client_->Close();
        return false;
    }
    return client_->Connect(BridgeAddress::HostOf(bridge->GetIpAddress()).c_str(), portText.c_str(), &key);
}

void DtlsConnector::Disconnect()
{
    client_->Close();
}

bool DtlsConnector::Send(const std::uint8_t* data, std::uint32_t size)
{
    return client_->Send(data, size) > 0;
}

void DtlsConnector::OnHandshakeFailed()
{
    using namespace support::log;
    Log::instance << Component::StreamDtls << Level::Error << HandshakeFailedText << endl;
}

void DtlsConnector::OnConnectionLost() {}

std::vector<std::uint8_t> DtlsConnector::DecodeHexKey(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        const long value = std::strtol(pair.c_str(), nullptr, 16);
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return bytes;
}

} // namespace qirstream
