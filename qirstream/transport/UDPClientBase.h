#pragma once

#include "qirstream/transport/UDPBase.h"

namespace qirstream {

// A datagram transport with one fixed peer.
class UDPClientBase : public UDPBase {
public:
    // 0 on success, or the engine's bind-failed / connect-failed code.
    virtual int Connect(const char* host, int port) = 0;
};

} // namespace qirstream
