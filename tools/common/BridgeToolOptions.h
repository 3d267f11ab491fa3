#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qirstream {
class AppSettings;
}

namespace corvane::tools {

// The command line every bridge tool takes (--ip <addr[:port]>, --data <folder>, --root <pem file>,
// and unless the tool leaves them out --storage-key <text>, --timeout <seconds>) and the files it
// names; a tool adds its own options.
class BridgeToolOptions {
public:
    // Hands a reader the argument after the option's value, when an option takes more than one
    // (false when the command line ends).
    using NextArgument = std::function<bool(std::string& argument)>;
    // Reads an option's value; false, with the reason in `error`, refuses the command line.
    using OptionReader = std::function<bool(const std::string& value, const NextArgument& next, std::string& error)>;

    // The shared options alone: --ip, --data and --root.
    BridgeToolOptions();
    // The shared options with --storage-key and --timeout (which defaults to the given seconds).
    explicit BridgeToolOptions(int defaultTimeoutSeconds);
    BridgeToolOptions(const BridgeToolOptions&) = delete;
    BridgeToolOptions& operator=(const BridgeToolOptions&) = delete;

    // An option with a value, written to `target` (which keeps its value when the option is absent).
    void AddValue(const std::string& option, std::string& target);
    // An option without a value that sets `target`.
    void AddFlag(const std::string& option, bool& target);
    // An option whose value the tool reads and checks itself.
    void AddOption(const std::string& option, OptionReader reader);

    // False on an unknown option, an option without its value, a value its reader refuses, no --ip
    // or --data, an --ip that is not an IP address with an optional port, or a timeout that is not
    // a whole number of at least one second. Error() then says which.
    bool Parse(int argc, char** argv);
    const std::string& Error() const { return error; }

    // Trusts the certificates of the --root file (when one is given) as added bridge roots. False,
    // with a message that starts with `tool`, when the file holds none or cannot be read.
    bool TrustRootFile(const std::string& tool) const;

    // The bridge file in the --data folder.
    std::string BridgeFilePath(const qirstream::AppSettings& settings) const;

    const std::string& Ip() const { return ip; }
    const std::string& DataFolder() const { return dataFolder; }
    const std::string& RootFile() const { return rootFile; }
    const std::string& StorageKey() const { return storageKey; }
    int TimeoutSeconds() const { return timeoutSeconds; }

private:
    std::string ip;
    std::string dataFolder;
    std::string rootFile;
    std::string storageKey;
    int timeoutSeconds = 0;
    bool acceptsTimeout = false;
    std::string error;
    std::map<std::string, std::string*> values;
    std::map<std::string, bool*> flags;
    std::map<std::string, OptionReader> readers;
};

}  // namespace corvane::tools
