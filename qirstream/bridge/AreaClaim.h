#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qirstream {

class Bridge;
class HttpRequestInfo;
class IBridgeHttpClient;

// What one stream knows of its entertainment area's claim at the bridge beyond the bridge record,
// shared by the stream and every starter it makes:
// - the area whose session ended without a stop that reached the bridge: the bridge may still have
//   it claimed for this application, so it is released once the bridge answers again, or at a quit;
// - how long the area's start and stop may take. While nothing waits for them they keep the HTTP
//   client's own time-outs. Once a quit or an abort waits (`Bound`), the area's requests end within
//   `BoundSeconds` of it: a start is given up at once, in flight or not yet sent (the quit or abort
//   ends the session anyway), a stop at that deadline. The next start asked for lifts the bound.
// Always owned by a std::shared_ptr: a request's completion holds it.
class AreaClaim : public std::enable_shared_from_this<AreaClaim> {
public:
    static constexpr int BoundSeconds = 4;

    // Sends the start or stop body to the URL and waits until it has finished or was given up;
    // null when it was not sent (the bound's deadline has passed, or a start while bounded).
    std::shared_ptr<HttpRequestInfo> Send(IBridgeHttpClient& client, const std::shared_ptr<Bridge>& bridge,
                                          const std::string& url, const std::string& body, bool start);

    // Bounds the area's requests from now on (a deadline set before is kept); true when this call
    // set the deadline.
    bool Bound();
    void Lift();
    bool IsBounded() const;

    // The selected area of this copy of the bridge record may still be claimed at the bridge.
    void NoteUnreleased(const Bridge& bridge);
    // The area is released (or claimed anew by a session that will release it).
    void NoteReleased(const std::string& groupId);
    // The record copy of the area noted as unreleased; null when there is none.
    std::shared_ptr<Bridge> Unreleased() const;
    // The bridge answered the area's stop with a refusal. While bounded no starter sends that stop
    // again: the roads of one quit would each meet the same refusal at once. Forgotten when the
    // bound is lifted.
    void NoteStopRefused(const std::string& groupId);
    bool IsStopRefused(const std::string& groupId) const;

private:
    using Clock = std::chrono::steady_clock;

    // Under the mutex: when a start or a stop is given up; none while unbounded.
    std::optional<Clock::time_point> GiveUpTime(bool start) const;
    void Wake();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<Clock::time_point> deadline;
    std::shared_ptr<Bridge> unreleased;
    // Under the bound only.
    std::optional<std::string> refusedStop;
};

} // namespace qirstream
