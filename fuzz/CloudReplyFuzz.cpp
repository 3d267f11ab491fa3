// The cloud discovery reply over any body: what it yields is bounded, free of repeats and made
// only of host addresses that the body names as "internalipaddress", in the body's order; it
// yields nothing exactly when the body is not JSON.
#include "qirsdk/core/CandidateAddress.h"
#include "qirsdk/nupnp/BridgeDiscoveryNupnpTask.h"
#include "support/json/JSONReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto addresses = qirsdk::BridgeDiscoveryNupnpTask::candidate_addresses(body);
    const auto parsed = support::JSONReader::parse(body);
    if (addresses.has_value() != parsed.ok) {
        std::abort();
    }
    if (!addresses) {
        return 0;
    }
    if (addresses->size() > qirsdk::BridgeDiscoveryNupnpTask::max_candidates) {
        std::abort();
    }
    // The named addresses in body order, each once: the result must be a prefix of them.
    std::vector<std::string> named;
    for (const auto& child : parsed.node) {
        const auto* address = child.is_object() ? child.find("internalipaddress") : nullptr;
        if (address == nullptr) {
            continue;
        }
        const std::string ip = address->as_string();
        if (std::find(named.begin(), named.end(), ip) == named.end()) {
            named.push_back(ip);
        }
    }
    std::erase_if(named, [](const std::string& ip) {
        return ip.find(':') != std::string::npos || !qirsdk::is_ipv4_candidate_address(ip);
    });
    const std::size_t expected = std::min(named.size(), qirsdk::BridgeDiscoveryNupnpTask::max_candidates);
    if (*addresses != std::vector<std::string>(named.begin(), named.begin() + static_cast<long>(expected))) {
        std::abort();
    }
    return 0;
}
