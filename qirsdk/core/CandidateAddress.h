#pragma once

#include <string>

namespace qirsdk {

// Whether a candidate's host text is a dotted-quad IPv4 literal, optionally followed by ":" and
// a decimal port from 1 to 65535. Discovery sources (SSDP replies, mDNS, the cloud service) are
// not trusted: anything else must never become the host of a request. The unspecified address
// 0.0.0.0, the broadcast address 255.255.255.255 and multicast group addresses (224.0.0.0/4) name
// no host and are refused too.
bool is_ipv4_candidate_address(const std::string& text);

}  // namespace qirsdk
