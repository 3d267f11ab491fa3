#pragma once

#include "qirstream/transport/PSKInfo.h"

#include <cstdint>

namespace qirstream {

// A datagram TLS client: one connection at a time, send-only after the handshake.
class IDtlsClient {
public:
    virtual ~IDtlsClient() = default;

    virtual bool Connect(const char* host, const char* port, const PSKInfo* key) = 0;
    virtual void Close() = 0;
    virtual int Send(const unsigned char* data, std::uint32_t length) = 0;
};

} // namespace qirstream
