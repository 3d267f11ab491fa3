#pragma once

#include <string>

namespace qirstream_demo {

// The command line of qirstream-demo.
struct DemoOptions {
    enum class EffectKind { AreaSweep, Explosion, Script };

    std::string address;     // --ip addr[:port]
    std::string dataFolder;  // --data
    EffectKind effect = EffectKind::AreaSweep;
    std::string scriptFile;  // --effect script <file>
    std::string area;        // --area: entertainment area by name; empty: the first one
    int seconds = 10;
    std::string rootFile;   // --root: PEM file with extra bridge roots to trust
    int streamPort = 2100;  // --stream-port: the bridge's entertainment stream port
    int linkTimeoutSeconds = 60;

    static std::string Usage();
    // False, with the reason in `error`, when the arguments are not a valid command line.
    static bool Parse(int argc, char** argv, DemoOptions& options, std::string& error);
};

}  // namespace qirstream_demo
