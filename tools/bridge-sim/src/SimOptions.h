#pragma once

#include <optional>
#include <string>

namespace bridgesim {

// Command line of qir-bridge-sim.
class SimOptions {
public:
    struct Listener {
        bool enabled = false;
        std::string host = "127.0.0.1";
        int port = 0;
    };

    std::string fixture;
    std::string discoveryHost;  // empty: the bridge is not findable by discovery
    Listener https{true};
    Listener control{true};
    Listener dtls{true};
    Listener udp;
    std::string pkiDir;
    std::string certFile;
    std::string keyFile;
    bool linkPressed = false;
    int linkWindowSeconds = 30;
    std::optional<int> pageSize;
    int eventMomentMs = 250;  // what the bridge announces within this long leaves in one message
    std::string frameTrace;   // empty: no trace file
    bool help = false;

    // False with an error text for bad arguments.
    bool parse(int argc, char** argv, std::string& error);
    static std::string usage();
};

}  // namespace bridgesim
