#pragma once

#include "qirsdk/core/BridgeDiscoveryResult.h"
#include "qirsdk/multicast/DatagramSocket.h"
#include "support/execution/OperationalQueue.h"
#include "support/execution/QueueExecutor.h"
#include "support/jobs/JobTask.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qirsdk {

// One SSDP search: a socket bound to the chosen interface's address sends the search request to
// the SSDP group once, listens for the replies for the listening time (8 s), and the bridges the
// replies name are verified as a nested job.
//
// Replies are untrusted: each datagram is read up to 512 bytes and parsed on its own, and a
// candidate counts only when its LOCATION host is an IPv4 address equal to the datagram's
// sender. One candidate is kept per sender and at most `max_candidates` in all; listening lasts
// the whole window however many datagrams arrive.
class BridgeDiscoveryUpnpTask : public support::JobTask {
public:
    using Results = std::vector<std::shared_ptr<BridgeDiscoveryResult>>;

    struct ParsedResponses {
        Results results;
        std::string rest;
    };

    static constexpr std::size_t max_reply_size = 512;
    // More than a home network's devices, so that a few dozen that answer for themselves do not
    // crowd out the bridge; all of them are checked at once.
    static constexpr std::size_t max_candidates = 128;

    explicit BridgeDiscoveryUpnpTask(std::chrono::milliseconds listening_time = std::chrono::milliseconds(8000));
    ~BridgeDiscoveryUpnpTask() override;

    void execute(std::function<void()> done) override;
    void stop() override;

    const Results& get_result() const { return results; }

    // The bridges that the reply text names, in text order, and the text after the last match.
    static ParsedResponses parse_responses(std::string text);
    // The candidates of one reply that may be verified: those whose host is `sender`.
    static Results candidates_from_reply(const std::string& reply, const std::string& sender);

private:
    static std::unique_ptr<DatagramSocket> initialize_socket();
    void search_and_listen(std::function<void()> done);
    void handle_reply(const DatagramSocket::Datagram& reply);
    void verify(std::function<void()> done);

    std::chrono::milliseconds listening_time;
    std::unique_ptr<DatagramSocket> socket;
    Results candidates;
    Results results;
    std::atomic<bool> stopped{false};
    std::shared_ptr<support::OperationalQueue> own_queue;
    support::QueueExecutor own_executor;
};

}  // namespace qirsdk
