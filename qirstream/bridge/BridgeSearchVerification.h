#pragma once

#include "qirstream/bridge/IBridgeSearcher.h"
#include "support/http/HttpRequestError.h"
#include "support/threads/Timer.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qirstream {

class IBridgeHttpClient;

// The verification of one search's bridges: one request per bridge, all at once, each checked
// against the bridge roots with the bridge's id as the common name. It reports once, when every
// request has ended, each verified bridge once.
//
// Once one bridge is verified, a candidate that has not answered the TLS handshake at all gets a
// short grace and is then cut; one that has answered keeps its request's own time-outs: it may be
// the user's own bridge, only slower than another one.
//
// A verified bridge's answer names the bridge's own address. A device that forwards the connection
// to the bridge (a relay) passes verification too, so the results are merged by id and keep the
// place at that address: once the bridge is verified there, the other candidates with its id are
// not waited for, and when no candidate is at that address it is checked as well (at the
// candidate's port and at the bridge's own).
//
// It may outlive the searcher: an abort only abandons it (no report, its requests cancelled).
class BridgeSearchVerification : public std::enable_shared_from_this<BridgeSearchVerification> {
public:
    using BridgeList = IBridgeSearcher::BridgeList;

    BridgeSearchVerification(IBridgeSearcher::ResultCallback report, const BridgeList& found,
                             std::shared_ptr<IBridgeHttpClient> http);

    void Start();
    void Abandon();

private:
    // Answering: the candidate has answered the TLS handshake; its request has not ended.
    enum class Check { Running, Answering, Verified, Failed };

    struct Place {
        explicit Place(std::shared_ptr<Bridge> at)
            : bridge(std::move(at))
        {
        }

        std::shared_ptr<Bridge> bridge;
        Check check = Check::Running;
        int request = -1; // until sent
        // Checked because a verified answer named its address; it has a grace of its own.
        bool named = false;
        std::string reportedAddress; // what its verified answer names
    };

    static bool Waiting(Check check) { return check == Check::Running || check == Check::Answering; }

    void Send(std::size_t index);
    void Answered(std::size_t index);
    void Done(std::size_t index, const support::HttpRequestError& error, const std::string& body);
    std::vector<std::size_t> Settle(std::size_t index, std::vector<int>& cut);
    std::size_t AddNamedPlace(const Bridge& bridge, const std::string& address);
    void Cut(std::size_t index, const std::string& why, std::vector<int>& cut);
    void StartGrace(std::optional<std::size_t> named);
    void GraceOver(std::optional<std::size_t> named);
    void Finish(std::unique_lock<std::mutex>& lock, std::vector<int> cancelled = {});
    std::shared_ptr<BridgeList> Merged() const;
    std::vector<int> WaitedFor() const;
    void CancelRequests(std::unique_lock<std::mutex>& lock, const std::vector<int>& cancelled);

    const IBridgeSearcher::ResultCallback report;
    const std::shared_ptr<IBridgeHttpClient> http;
    const std::size_t found;
    mutable std::mutex mutex;
    std::vector<Place> places; // the found bridges in found order, then the named addresses
    std::size_t running;
    bool over = false; // reported or abandoned
    bool verifiedOne = false;
    std::vector<std::unique_ptr<support::Timer>> graces;
};

} // namespace qirstream
