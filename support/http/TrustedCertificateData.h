#pragma once

#include <string>
#include <vector>

// Built-in certificate texts of the trust table and of the bridge root list, in list order.
namespace support::trust_data {

std::vector<std::string> cloud_certificates();
std::vector<std::string> gateway_certificates();
std::vector<std::string> default_certificates();
std::vector<std::string> bridge_root_certificates();
// GTS Root R1 and R4, the roots of the maker's test services.
std::vector<std::string> google_trust_services_roots();

}  // namespace support::trust_data
