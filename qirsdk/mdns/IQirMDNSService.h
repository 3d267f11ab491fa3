#pragma once

#include <map>
#include <string>

namespace qirsdk {

// Browses the local link for bridges while it lives and collects the hosts it found.
class IQirMDNSService {
public:
    struct HostInfo {
        std::string ip;                    // dotted IPv4 text of the latest address answer
        double seconds_since_start = 0.0;  // time from the service's start to that answer (ms resolution)
    };

    IQirMDNSService() = default;
    IQirMDNSService(const IQirMDNSService&) = delete;
    IQirMDNSService& operator=(const IQirMDNSService&) = delete;
    virtual ~IQirMDNSService() = default;

    // A copy of every host found so far, by host name.
    virtual std::map<std::string, HostInfo> get_found_hosts() = 0;
};

}  // namespace qirsdk
