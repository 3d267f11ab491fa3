#pragma once

#include <cstddef>
#include <cstdint>

namespace qirstream {

// A datagram transport for the TLS engine, which calls it through plain function
// pointers with the transport object as context.
class UDPBase {
public:
    using SendFunction = int (*)(void* context, const unsigned char* data, std::size_t length);
    using ReceiveFunction = int (*)(void* context, unsigned char* buffer, std::size_t length);
    using ReceiveWithTimeoutFunction = int (*)(void* context, unsigned char* buffer, std::size_t length,
                                               std::uint32_t timeoutMs);

    UDPBase();
    virtual ~UDPBase();

    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual int Send(const unsigned char* data, std::size_t length) = 0;

    // The engine's send callback: forwards to the virtual Send of the context.
    static int Send(void* context, const unsigned char* data, std::size_t length);

    SendFunction GetSendCallback() const { return sendCallback_; }
    ReceiveFunction GetReceiveCallback() const { return receiveCallback_; }
    ReceiveWithTimeoutFunction GetReceiveWithTimeoutCallback() const { return receiveWithTimeoutCallback_; }

protected:
    ReceiveWithTimeoutFunction receiveWithTimeoutCallback_ = nullptr;
    ReceiveFunction receiveCallback_ = nullptr;
    SendFunction sendCallback_;
};

} // namespace qirstream
