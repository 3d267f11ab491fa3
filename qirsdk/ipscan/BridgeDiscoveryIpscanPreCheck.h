#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// One TCP connection attempt of the reachability pre-check.
struct AsyncSocket {
    enum class State : std::int32_t { Connecting = 1, Connected = 2, Failed = 3, Error = 5 };

    int fd = -1;
    std::string ip;
    State state = State::Connecting;
    std::chrono::steady_clock::time_point deadline;
};

// Narrows a list of IPv4 addresses to those that accept a TCP connection on port 80: many
// non-blocking connects at once (at most 1024), watched in cycles of at most 100 ms, 2 seconds
// per attempt. Nothing is sent or read; every socket is closed as soon as it is judged.
//
// The call always ends: when every address is judged, when the stop flag is seen, or at the
// latest when the overall deadline (2 s after the last attempt could start, plus one cycle)
// has passed, also when sockets cannot be created or the wait keeps failing.
class BridgeDiscoveryIpscanPreCheck {
public:
    static constexpr unsigned port = 80;
    static constexpr std::size_t max_open_sockets = 1024;
    static constexpr std::chrono::seconds attempt_time{2};
    static constexpr std::chrono::milliseconds cycle_time{100};

    virtual ~BridgeDiscoveryIpscanPreCheck() = default;

    // The addresses (as given) whose connection completed; the list passed in is consumed.
    virtual std::vector<std::string> filter_reachable_ips(std::vector<std::string> ips,
                                                          const std::atomic<bool>& stop_requested);

    // The process-wide pre-check, made on first use; `set_instance` puts another in its place.
    static std::shared_ptr<BridgeDiscoveryIpscanPreCheck> instance();
    static void set_instance(const std::shared_ptr<BridgeDiscoveryIpscanPreCheck>& replacement);
};

}  // namespace qirsdk
