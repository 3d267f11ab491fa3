#pragma once

namespace qirstream {

// Told by the DTLS client about the outcome of its connections.
class IClientNotifier {
public:
    virtual ~IClientNotifier() = default;

    // Raised once for every Connect whose handshake fails.
    virtual void OnHandshakeFailed() = 0;
    // Reserved for a connection that ends by itself; nothing raises it today.
    virtual void OnConnectionLost() = 0;
};

} // namespace qirstream
