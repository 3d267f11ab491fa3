#pragma once

#include <cstdint>
#include <memory>

namespace qirstream {

class Bridge;

// The transport of the entertainment stream to a bridge's streaming endpoint.
class IConnector {
public:
    virtual ~IConnector() = default;

    // Opens the transport to the bridge's address and the port; closes what was open first.
    virtual bool Connect(std::shared_ptr<Bridge> bridge, std::uint16_t port) = 0;
    // Closes the transport; harmless when nothing is open.
    virtual void Disconnect() = 0;
    // Sends the bytes as one datagram.
    virtual bool Send(const std::uint8_t* data, std::uint32_t size) = 0;
};

} // namespace qirstream
