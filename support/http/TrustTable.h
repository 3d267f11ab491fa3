#pragma once

#include <string>
#include <vector>

namespace support {

// The trusted root certificates (PEM texts) of an HTTPS request that brings none of its own,
// chosen by the host of its URL; empty for a URL that does not start with "https://".
std::vector<std::string> get_trusted_certificates_for_url(const std::string& url);

// The bridge root certificates: the built-in roots followed by the roots added through
// `set_additional_bridge_ca_certificates`. Callers copy the list before they append to it.
const std::vector<std::string>& get_bridge_ca_certificates();

// Setting through which tests and the bridge simulator add their own bridge root; replaces
// the roots added before. The built-in roots always stay. A reference returned earlier by
// `get_bridge_ca_certificates` remains valid.
void set_additional_bridge_ca_certificates(const std::vector<std::string>& certificates);

}  // namespace support
