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

bool ParseSeconds(const std::string& text, int& seconds)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    seconds = value;
    return true;
}

}  // namespace

BridgeToolOptions::BridgeToolOptions(int defaultTimeoutSeconds)
    : timeoutSeconds(defaultTimeoutSeconds)
    , values{{"--ip", &ip}, {"--data", &dataFolder}, {"--root", &rootFile}, {"--storage-key", &storageKey}}
{
}

void BridgeToolOptions::AddValue(const std::string& option, std::string& target)
{
    values[option] = &target;
}

void BridgeToolOptions::AddFlag(const std::string& option, bool& target)
{
    flags[option] = &target;
}

bool BridgeToolOptions::Parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (const auto flag = flags.find(option); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--timeout") {
            if (!ParseSeconds(value, timeoutSeconds)) {
                return false;
            }
        } else if (const auto target = values.find(option); target != values.end()) {
            *target->second = value;
        } else {
            return false;
        }
    }
    return qirstream::BridgeAddress::Split(ip).has_value() && !dataFolder.empty() && timeoutSeconds > 0;
}

bool BridgeToolOptions::TrustRootFile(const std::string& tool) const
{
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

std::string BridgeToolOptions::BridgeFilePath(const qirstream::AppSettings& settings) const
{
    return dataFolder + "/" + settings.GetBridgeFileName();
}

}  // namespace corvane::tools
