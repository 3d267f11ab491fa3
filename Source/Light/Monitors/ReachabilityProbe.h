#pragma once

#include <chrono>
#include <string>

namespace Qir {

// Whether a TLS connection to a well-known public web server can be opened over one network
// interface: the handshake is all it asks of the server (no request is sent).
class ReachabilityProbe {
public:
    struct Target {
        std::string host = "www.wikipedia.org";
        int port = 443;
        // Tests: the address the host name stands for, and the roots to trust instead of the
        // system's.
        std::string resolveTo;
        std::string caFile;
    };
    enum class Result { Reached, Failed, TimedOut };

    ReachabilityProbe() = default;
    explicit ReachabilityProbe(Target target);

    // Over `interfaceName` (empty: whichever the routing table picks), within `limit`.
    Result Check(const std::string& interfaceName, std::chrono::milliseconds limit) const;

private:
    Target mTarget;
};

}  // namespace Qir
