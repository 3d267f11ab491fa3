#include "qirsdk/core/CandidateAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace qirsdk {

namespace {

bool is_port(const std::string& text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return false;
    }
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

}  // namespace

bool is_ipv4_candidate_address(const std::string& text) {
    const auto colon = text.find(':');
    const std::string host = text.substr(0, colon);
    in_addr address{};
    if (host.empty() || inet_pton(AF_INET, host.c_str(), &address) != 1 || address.s_addr == htonl(INADDR_ANY) ||
        address.s_addr == htonl(INADDR_BROADCAST) || IN_MULTICAST(ntohl(address.s_addr))) {
        return false;
    }
    return colon == std::string::npos || is_port(text.substr(colon + 1));
}

}  // namespace qirsdk
