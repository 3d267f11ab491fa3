#include "support/http/TrustTable.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "support/http/CloudDomains.h"
#include "support/http/TrustedCertificateData.h"

namespace support {

namespace {

// A host pattern of the table: with an empty suffix every host, otherwise every host that ends
// in a dot followed by the suffix (sub-domains of any depth, not the bare domain). As with the
// regular expressions ".*" and ".*\\.<domain>", no host that holds a line break matches.
// Matched by a linear scan, not a regular expression: a backtracking engine overflows the
// stack on a long host.
struct HostPattern {
    std::string suffix;

    bool matches(const std::string& host) const {
        if (host.find_first_of("\r\n") != std::string::npos) {
            return false;
        }
        if (suffix.empty()) {
            return true;
        }
        const std::string dotted = "." + suffix;
        return host.size() >= dotted.size() && host.compare(host.size() - dotted.size(), dotted.size(), dotted) == 0;
    }
};

using TrustTableEntries = std::vector<std::pair<HostPattern, std::vector<std::string>>>;

const TrustTableEntries trust_table{
    {HostPattern{cloud_domain}, trust_data::cloud_certificates()},
    {HostPattern{api_gateway_domain}, trust_data::gateway_certificates()},
    {HostPattern{}, trust_data::default_certificates()},
};

// The host of an HTTPS URL: what follows the lower-case scheme up to the first "/" or ":" or
// the end, at least one character (as "^https://([^/:]+)" finds it).
bool url_host(const std::string& url, std::string& host) {
    static const std::string scheme = "https://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        return false;
    }
    const std::size_t end = std::min(url.find_first_of("/:", scheme.size()), url.size());
    host = url.substr(scheme.size(), end - scheme.size());
    return !host.empty();
}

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
    std::string host;
    if (!url_host(url, host)) {
        return {};
    }
    for (const auto& [pattern, certificates] : trust_table) {
        if (pattern.matches(host)) {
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
