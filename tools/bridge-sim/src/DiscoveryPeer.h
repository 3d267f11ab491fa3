#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BridgeModel.h"

namespace bridgesim {

// How the bridge makes itself findable on its network, on one IPv4 address of an interface:
//  - multicast DNS (224.0.0.251:5353): announces "_qir._tcp" (PTR, SRV, TXT, A) at start,
//    answers questions for them, and says goodbye (TTL 0) at stop;
//  - SSDP (239.255.255.250:1900): answers an M-SEARCH with one reply naming the bridge;
//  - TCP port 80: accepts connections and stays silent, as the reachability pre-check expects.
class DiscoveryPeer {
public:
    DiscoveryPeer(std::string host, const BridgeIdentity& identity);
    ~DiscoveryPeer();

    // Binds every socket; false with an error text.
    bool open(std::string& error);
    void start();
    void stop();

private:
    void mdnsLoop();
    void ssdpLoop();
    void port80Loop();
    struct Records;
    Records records() const;
    void announce(bool goodbye);
    std::string mdnsAnswer(const std::string& query, bool& unicast) const;
    std::string ssdpReply() const;

    std::string host_;
    BridgeIdentity identity_;
    std::string instance_;
    std::string hostName_;
    int mdns_ = -1;
    int ssdp_ = -1;
    int port80_ = -1;
    int mWake[2] = {-1, -1};
    std::vector<std::thread> mThreads;
};

}  // namespace bridgesim
