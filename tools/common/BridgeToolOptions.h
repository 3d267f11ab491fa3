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

    // False on an unknown option, an option without its value, no --ip or --data, or a timeout
    // below one second.
    bool Parse(int argc, char** argv);

    // Trusts the certificates of the --root file (when one is given) as added bridge roots. False,
    // with a message that starts with `tool`, when the file holds none or cannot be read.
    bool TrustRootFile(const std::string& tool) const;

    // The bridge file in the --data folder.
    std::string BridgeFilePath(const qirstream::AppSettings& settings) const;

    const std::string& Ip() const { return ip; }
    // The address part of --ip and its port ("" when none is given; an IPv6 address has none).
    std::string Address() const;
    std::string Port() const;
    const std::string& DataFolder() const { return dataFolder; }
    const std::string& StorageKey() const { return storageKey; }
    int TimeoutSeconds() const { return timeoutSeconds; }

    // Every certificate block of a PEM text, each ending in a line feed.
    static std::vector<std::string> CertificateBlocks(const std::string& text);

private:
    // The position of the colon before the port, or npos.
    std::size_t PortColon() const;

    std::string ip;
    std::string dataFolder;
    std::string rootFile;
    std::string storageKey;
    int timeoutSeconds;
    std::map<std::string, std::string*> values;
    std::map<std::string, bool*> flags;
};

}  // namespace corvane::tools
