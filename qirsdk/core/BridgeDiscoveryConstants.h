#pragma once

#include <regex>
#include <string>

namespace qirsdk {

inline const std::string UPNP_MULTICAST_ADDRESS = "239.255.255.250";
inline constexpr unsigned UPNP_PORT = 1900;
// The one SSDP search datagram (90 bytes).
inline const std::string UPNP_SEARCH_MESSAGE = "M-SEARCH * HTTP/1.1\r\nHOST:" + UPNP_MULTICAST_ADDRESS + ":" +
                                               std::to_string(UPNP_PORT) +
                                               "\r\nST:ssdp:all\r\nMan:\"ssdp:discover\"\r\nMX:3\r\n\r\n";
// Groups: 1 host of LOCATION, 2 text after "Vantrel/", 3 the 12 characters ending the uuid,
// 4 the optional bridge-id line, 5 its value.
inline const std::regex UPNP_RESPONSE_REGEX(
    "LOCATION: http://(.+):.+\\r\\nSERVER:.+Vantrel/(.+)\\r\\nST:.+\\r\\nUSN: "
    "uuid:.+-([0-9a-zA-Z]{12})::upnp:rootdevice(\\r\\nqir-bridgeid:\\s*([0-9a-zA-Z]*))?");
// Groups: 1 host of LOCATION, 2 text after "Vantrel/", 3 the bridge id.
inline const std::regex UPNP_RESPONSE_BRIDGEID_REGEX(
    "LOCATION: http://(.+):.+\\r\\nSERVER:.+Vantrel/(.+)\\r\\nqir-bridgeid:\\s*([0-9a-zA-Z].+)\\r\\n");
inline const std::string NUPNP_API_PATH = "/api/nupnp";
inline const std::string BRIDGE_CONFIG_PATH = "/api/nouser/config";

}  // namespace qirsdk
