#include "support/http/TrustTable.h"

#include <atomic>
#include <list>
#include <mutex>
#include <regex>
#include <utility>

#include "support/http/CloudDomains.h"
#include "support/http/TrustedCertificateData.h"

namespace support {

namespace {

using TrustTableEntries = std::vector<std::pair<std::regex, std::vector<std::string>>>;

std::string escape_dots(const std::string& domain) {
    std::string escaped;
    for (char c : domain) {
        if (c == '.') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// Every sub-domain of the domain, of any depth; not the bare domain.
std::regex subdomain_pattern(const char* domain) {
    return std::regex(".*\\." + escape_dots(domain));
}

const TrustTableEntries trust_table{
    {subdomain_pattern(cloud_domain), trust_data::cloud_certificates()},
    {subdomain_pattern(api_gateway_domain), trust_data::gateway_certificates()},
    {std::regex(".*"), trust_data::default_certificates()},
};

// Bridge root lists are never freed before exit, so that references handed out stay valid
// when the added roots change.
struct BridgeRootLists {
    std::mutex mutex;
    std::list<std::vector<std::string>> lists{trust_data::bridge_root_certificates()};
    std::atomic<const std::vector<std::string>*> current{&lists.front()};
};

BridgeRootLists bridge_roots;

}  // namespace

std::vector<std::string> get_trusted_certificates_for_url(const std::string& url) {
    static const std::regex scheme_pattern("^https://([^/:]+)");
    std::smatch match;
    if (!std::regex_search(url, match, scheme_pattern)) {
        return {};
    }
    const std::string host = match[1].str();
    for (const auto& [pattern, certificates] : trust_table) {
        if (std::regex_match(host, pattern)) {
            return certificates;
        }
    }
    return {};
}

const std::vector<std::string>& get_bridge_ca_certificates() {
    return *bridge_roots.current.load();
}

void set_additional_bridge_ca_certificates(const std::vector<std::string>& certificates) {
    std::lock_guard<std::mutex> lock(bridge_roots.mutex);
    std::vector<std::string> combined = bridge_roots.lists.front();
    combined.insert(combined.end(), certificates.begin(), certificates.end());
    bridge_roots.lists.push_back(std::move(combined));
    bridge_roots.current = &bridge_roots.lists.back();
}

}  // namespace support
