#pragma once

#include <openssl/ssl.h>

namespace bridgesim {

// Low-level ways to end an HTTPS connection that the HTTP library still owns: the library closes
// the descriptor itself afterwards, so none of these closes it.
class SocketActions {
public:
    // Sends close_notify and a FIN: the client sees the connection end without a reply.
    static void closeQuietly(const SSL* ssl);
    // Aborts the connection with a TCP reset.
    static void reset(const SSL* ssl);
    // True when the peer has closed its side or the connection failed.
    static bool peerGone(const SSL* ssl);
};

}  // namespace bridgesim
