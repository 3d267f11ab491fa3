#include "BridgeToolOptions.h"

#include "qirstream/model/AppSettings.h"
#include "qirstream/model/BridgeAddress.h"
#include "support/http/CertificateText.h"
#include "support/http/TrustTable.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

namespace corvane::tools {

namespace {

bool ParseSeconds(const std::string& text, int& seconds) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    seconds = value;
    return true;
}

}  // namespace

BridgeToolOptions::BridgeToolOptions() : values{{"--ip", &ip}, {"--data", &dataFolder}, {"--root", &rootFile}} {}

BridgeToolOptions::BridgeToolOptions(int defaultTimeoutSeconds) : BridgeToolOptions() {
    timeoutSeconds = defaultTimeoutSeconds;
    acceptsTimeout = true;
    values["--storage-key"] = &storageKey;
}

void BridgeToolOptions::AddValue(const std::string& option, std::string& target) {
    values[option] = &target;
}

void BridgeToolOptions::AddFlag(const std::string& option, bool& target) {
    flags[option] = &target;
}

void BridgeToolOptions::AddOption(const std::string& option, OptionReader reader) {
    readers[option] = std::move(reader);
}

bool BridgeToolOptions::Parse(int argc, char** argv) {
    error.clear();
    int i = 1;
    const NextArgument next = [&](std::string& argument) {
        if (i + 1 >= argc) {
            return false;
        }
        argument = argv[++i];
        return true;
    };
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (const auto flag = flags.find(option); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        const bool known =
            values.count(option) != 0 || readers.count(option) != 0 || (acceptsTimeout && option == "--timeout");
        if (!known) {
            error = "unknown option " + option;
            return false;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (const auto reader = readers.find(option); reader != readers.end()) {
            if (!reader->second(value, next, error)) {
                return false;
            }
        } else if (option == "--timeout") {
            if (!ParseSeconds(value, timeoutSeconds) || timeoutSeconds <= 0) {
                error = "--timeout expects a whole number of seconds of at least 1, got '" + value + "'";
                return false;
            }
        } else {
            *values.at(option) = value;
        }
    }
    if (ip.empty()) {
        error = "--ip is required";
    } else if (const auto address = qirstream::BridgeAddress::Split(ip); !address.has_value()) {
        error = "--ip expects an IP address with an optional port, got '" + ip + "'";
    } else if (address->host == "0.0.0.0" || address->host == "255.255.255.255") {
        error = "--ip expects the address of one host, got '" + ip + "'";
    } else if (dataFolder.empty()) {
        error = "--data is required";
    }
    return error.empty();
}

bool BridgeToolOptions::TrustRootFile(const std::string& tool) const {
    if (rootFile.empty()) {
        return true;
    }
    std::ifstream file(rootFile);
    std::stringstream content;
    content << file.rdbuf();
    const std::vector<std::string> roots = support::pem_certificate_blocks(content.str());
    if (roots.empty()) {
        std::cerr << tool << ": no certificate in " << rootFile << std::endl;
        return false;
    }
    support::set_additional_bridge_ca_certificates(roots);
    return true;
}

std::string BridgeToolOptions::BridgeFilePath(const qirstream::AppSettings& settings) const {
    return dataFolder + "/" + settings.GetBridgeFileName();
}

}  // namespace corvane::tools
