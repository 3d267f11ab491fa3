#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qirstream {

class Bridge;
class HttpRequestInfo;
class IBridgeHttpClient;

// What one stream knows of its entertainment areas' claims at the bridge beyond the bridge record,
// shared by the stream and every starter it makes:
// - the areas that the latest full read of the bridge found claimed for this application while no
//   session of this process streamed to them, whose stop has not gone through, and the areas whose
//   session's own stop did not go through: each connection check that the bridge answers, and the
//   quit, send it once more. Only a read says which areas are left claimed (see
//   Stream::ReleaseAreasLeftClaimed); once the bridge is found lost what the read said is old, and
//   the next read says it anew;
// - how long the area's start and stop may take. While nothing waits for them they keep the HTTP
//   client's own time-outs. Once a quit or an abort waits (`Bound`), the area's requests end within
//   `BoundSeconds` of it: a start is given up at once, in flight or not yet sent (the quit or abort
//   ends the session anyway), a stop at that deadline. The next start asked for lifts the bound;
// - a start given up at the bound: the bridge may still carry it out within the bound, so the quit
//   sends the area's stop again when the bound ends.
// Always owned by a std::shared_ptr: a request's completion holds it.
class AreaClaim : public std::enable_shared_from_this<AreaClaim> {
public:
    static constexpr int BoundSeconds = 4;
    // How long the stop sent again when the bound ends may take.
    static constexpr int LastStopSeconds = 2;

    // Sends the start or stop body to the URL and waits until it has finished or was given up;
    // null when it was not sent (the bound's deadline has passed, or a start while bounded). A
    // `timeoutSeconds` above 0 bounds the request further.
    std::shared_ptr<HttpRequestInfo> Send(IBridgeHttpClient& client, const std::shared_ptr<Bridge>& bridge,
                                          const std::string& url, const std::string& body, bool start,
                                          int timeoutSeconds = 0);

    // Bounds a request to `seconds` in all (its connect too), unless it is bounded closer already.
    static void Limit(HttpRequestInfo& request, int seconds);

    // Bounds the area's requests from now on (a deadline set before is kept); true when this call
    // set the deadline.
    bool Bound();
    void Lift();
    bool IsBounded() const;

    // The areas a full read found left claimed whose stop did not go through (replacing those of
    // the read before); forgotten when the bridge is found lost.
    void SetLeftClaimed(std::vector<std::string> groupIds);
    void ForgetLeftClaimed();
    bool HasLeftClaimed() const;
    std::vector<std::string> LeftClaimed() const;
    // The stop of this area did not go through (refused, or unanswered) while the bridge may still
    // stream it for this application: kept with the areas left claimed, for the connection checks,
    // the next contact and the quit, until a stop goes through, the area is no longer this
    // application's or the bridge is found lost.
    void KeepLeftClaimed(const std::string& groupId);
    // A stop of this area went through, a session of this process claimed it anew, or the bridge
    // no longer has it claimed for this application.
    void NoteReleased(const std::string& groupId);
    // The bridge answered the area's stop with a refusal. While bounded no starter sends that stop
    // again: the roads of one quit would each meet the same refusal at once. Forgotten when the
    // bound is lifted.
    void NoteStopRefused(const std::string& groupId);
    bool IsStopRefused(const std::string& groupId) const;

    // A start of the selected area of this copy of the bridge record was given up at the bound.
    void NoteStartGivenUp(const Bridge& bridge);
    // When a start was given up at the bound: waits until the bound's deadline, then gives the stops
    // sent from now on `LastStopSeconds` more, and hands out that start's record once. Null (at
    // once) otherwise.
    std::shared_ptr<Bridge> AwaitBoundEndAfterGivenUpStart();
    // A start of this area given up while no quit bounded it: the bridge may still carry it out,
    // and its stop is then sent again. Kept until the next start asked for (`Lift`).
    void NoteStartGivenUpUnbounded(const std::string& groupId);
    std::vector<std::string> StartsGivenUpUnbounded() const;

private:
    using Clock = std::chrono::steady_clock;

    // Under the mutex: when a start or a stop is given up; none while unbounded.
    std::optional<Clock::time_point> GiveUpTime(bool start) const;
    void Wake();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<Clock::time_point> deadline;
    std::vector<std::string> leftClaimed;
    std::shared_ptr<Bridge> givenUpStart;
    std::vector<std::string> givenUpUnbounded;
    // Under the bound only.
    std::optional<std::string> refusedStop;
};

} // namespace qirstream
