#pragma once

#include <string>

namespace qirsdk {

// Process-wide settings of the discovery SDK: the cloud discovery URL and the HTTP proxy of its
// own requests. Setters answer -101 for a null argument and 0 otherwise.
class Sdk {
public:
    Sdk() = delete;

    // Not guarded: set it only while no discovery runs. The pointer stays valid until the next set.
    static const char* get_bridge_discovery_url();
    static int set_bridge_discovery_url(const char* url);

    static int set_proxy(const char* address, int port);
    static void clear_proxy();
    static std::string get_proxy_address();
    static int get_proxy_port();
    static bool is_proxy_set();
};

}  // namespace qirsdk
