// The SSDP reply parser over any collected text: it finds exactly what the two reply patterns
// find (the patterns themselves serve as the reference where their backtracking stays shallow),
// and on any text it returns a rest that is the tail of its input.
#include "qirsdk/core/BridgeDiscoveryConstants.h"
#include "qirsdk/core/BridgeDiscoveryMethodUtil.h"
#include "qirsdk/upnp/BridgeDiscoveryUpnpTask.h"
#include "support/helpers/StringHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Found = std::vector<std::tuple<std::string, std::string, std::string>>;  // id, ip, api version

// The patterns' recursion grows with the line length, so the reference runs on short texts only.
constexpr std::size_t reference_limit = 2048;

// A result keeps its texts as C strings: they end at the first NUL.
std::string as_kept(const std::string& text) {
    return text.c_str();
}

Found reference_parse(std::string text, std::string& rest) {
    Found found;
    std::smatch match;
    while (std::regex_search(text, match, qirsdk::UPNP_RESPONSE_REGEX)) {
        found.emplace_back(as_kept(match[5].matched
                                       ? support::to_upper(match[5].str())
                                       : qirsdk::BridgeDiscoveryMethodUtil::bridge_id_from_mac(match[3].str())),
                           as_kept(match[1].str()), as_kept(match[2].str()));
        text = match.suffix().str();
    }
    while (std::regex_search(text, match, qirsdk::UPNP_RESPONSE_BRIDGEID_REGEX)) {
        found.emplace_back(as_kept(match[3].str()), as_kept(match[1].str()), as_kept(match[2].str()));
        text = match.suffix().str();
    }
    rest = text;
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = qirsdk::BridgeDiscoveryUpnpTask::parse_responses(text);
    if (parsed.rest.size() > text.size() || text.compare(text.size() - parsed.rest.size(), std::string::npos,
                                                         parsed.rest) != 0) {
        std::abort();
    }
    if (size > reference_limit) {
        return 0;
    }
    std::string expected_rest;
    const Found expected = reference_parse(text, expected_rest);
    Found found;
    for (const auto& result : parsed.results) {
        found.emplace_back(result->get_unique_id(), result->get_ip(), result->get_api_version());
    }
    if (found != expected || parsed.rest != expected_rest) {
        std::abort();
    }
    return 0;
}
