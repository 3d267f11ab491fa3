#pragma once

#include <map>
#include <string>
#include <vector>

namespace qirstream {
class AppSettings;
}

namespace corvane::tools {

// The command line every bridge tool takes (--ip <addr[:port]>, --data <folder>, --root <pem file>,
// --storage-key <text>, --timeout <seconds>) and the files it names; a tool adds its own options.
class BridgeToolOptions {
public:
    explicit BridgeToolOptions(int defaultTimeoutSeconds);
    BridgeToolOptions(const BridgeToolOptions&) = delete;
    BridgeToolOptions& operator=(const BridgeToolOptions&) = delete;

    // An option with a value, written to `target` (which keeps its value when the option is absent).
    void AddValue(const std::string& option, std::string& target);
    // An option without a value that sets `target`.
    void AddFlag(const std::string& option, bool& target);

    // False on an unknown option, an option without its value, no --ip or --data, an --ip that is
    // not an IP address with an optional port, or a timeout that is not a whole number of at
    // least one second.
    bool Parse(int argc, char** argv);

    // Trusts the certificates of the --root file (when one is given) as added bridge roots. False,
    // with a message that starts with `tool`, when the file holds none or cannot be read.
    bool TrustRootFile(const std::string& tool) const;

    // The bridge file in the --data folder.
    std::string BridgeFilePath(const qirstream::AppSettings& settings) const;

    const std::string& Ip() const { return ip; }
    const std::string& DataFolder() const { return dataFolder; }
    const std::string& StorageKey() const { return storageKey; }
    int TimeoutSeconds() const { return timeoutSeconds; }

    // Every certificate block of a PEM text, each ending in a line feed.
    static std::vector<std::string> CertificateBlocks(const std::string& text);

private:
    std::string ip;
    std::string dataFolder;
    std::string rootFile;
    std::string storageKey;
    int timeoutSeconds;
    std::map<std::string, std::string*> values;
    std::map<std::string, bool*> flags;
};

}  // namespace corvane::tools
