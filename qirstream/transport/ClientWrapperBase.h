#pragma once

#include "qirstream/transport/Logger.h"
#include "qirstream/transport/PSKInfo.h"

#include <cstdint>

namespace qirstream {

// The TLS engine behind the DTLS client: Init, Connect, Handshake, Send..., Close, Deinit.
class ClientWrapperBase {
public:
    explicit ClientWrapperBase(const Logger& logger);

    virtual bool Seed() = 0;
    virtual bool SetPSK(const PSKInfo* key) = 0;
    virtual ~ClientWrapperBase();
    virtual bool Init(int maximumTimeoutMs, int minimumTimeoutMs) = 0;
    virtual void Deinit() = 0;
    virtual void Close() = 0;
    virtual bool Connect(const char* host, const char* port, const PSKInfo* key) = 0;
    virtual bool Handshake() = 0;
    // Bytes written, or 0 on failure.
    virtual int Send(const unsigned char* data, std::uint32_t length) = 0;

protected:
    Logger logger_;
};

} // namespace qirstream
