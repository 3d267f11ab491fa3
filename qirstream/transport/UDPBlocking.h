#pragma once

#include <cstddef>
#include <cstdint>

namespace qirstream {

// Adds a blocking receive with a time-out to a datagram transport and installs
// it as the engine's receive-with-time-out callback.
template <typename Base>
class UDPBlocking : public Base {
public:
    UDPBlocking()
    {
        this->receiveWithTimeoutCallback_ =
            static_cast<typename Base::ReceiveWithTimeoutFunction>(&UDPBlocking::ReceiveWithTimeout);
    }

    // The count received, or one of the engine's codes (time-out, want-read, failure).
    virtual int ReceiveWithTimeout(unsigned char* buffer, std::size_t length, std::uint32_t timeoutMs) = 0;

    static int ReceiveWithTimeout(void* context, unsigned char* buffer, std::size_t length, std::uint32_t timeoutMs)
    {
        return static_cast<UDPBlocking*>(context)->ReceiveWithTimeout(buffer, length, timeoutMs);
    }
};

} // namespace qirstream
