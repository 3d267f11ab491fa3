#pragma once

#include "qirstream/bridge/IStreamStarter.h"

#include <chrono>
#include <memory>
#include <string>

namespace qirstream {

class AreaClaim;
class Bridge;
class IBridgeHttpClient;
class HttpRequestInfo;

// Starts and stops the bridge's streaming session of the selected entertainment area over REST,
// and writes every outcome back into the bridge record. With an area claim its requests go through
// the claim (bounded at a quit or an abort), which learns of every area released or claimed anew and
// of a start given up at the bound.
class StreamStarter : public IStreamStarter {
public:
    // A start that the bridge has not carried out this long after it was first sent is given up
    // as a refused one is. Within that time a start request the bridge holds unanswered for
    // `StartAttemptSeconds` is sent once more: a bridge that holds requests (booting, a half-open
    // connection) may answer a new one at once, and an honest slow one answers within the first.
    static constexpr int StartBoundSeconds = 30;
    static constexpr int StartAttemptSeconds = 20;
    // The stop that follows a given-up start: the start's caller waits for it.
    static constexpr int GivenUpStopSeconds = 5;

    StreamStarter(std::shared_ptr<Bridge> bridge, std::shared_ptr<IBridgeHttpClient> httpClient,
                  std::shared_ptr<AreaClaim> claim = nullptr);

    bool Start(std::int32_t activationOverride) override;
    bool Start(bool force) override;
    void Stop() override;
    bool StopGroup(const std::string& groupId) override;

private:
    // Frees a session on a Vorn v2 bridge when the override allows it; false when the start
    // must not take place.
    bool PrepareVornV2Start(std::int32_t activationOverride);
    bool FreeSessions() const;
    bool IsSelectedGroupActive() const;
    bool StopFirstGroupStreamedByOthers(bool clearOnSuccess);
    bool SetStreamingState(bool start);
    bool RequestStart(std::chrono::steady_clock::time_point giveUp);
    // The start's request got no answer (not one cut by a quit): the stop follows, and the claim
    // learns of it.
    void GiveUpStart();
    void StopSelected(int timeoutSeconds);
    // Sends the start or stop body and waits for the bridge's answer (at most `timeoutSeconds`
    // when above 0).
    std::shared_ptr<HttpRequestInfo> SendRequest(const std::string& url, bool start, int timeoutSeconds = 0);
    bool HandleResponse(const HttpRequestInfo* request);
    // Logs why the stop of the selected area failed, after waiting so long: the bridge may still
    // stream it.
    void ReportNotReleased(const HttpRequestInfo* request, std::chrono::steady_clock::duration waited) const;
    // The bridge refused this area's stop during the quit or abort under way: it is not sent again.
    bool StopRefusedAlready(const std::string& groupId) const;
    // Called with a stop that failed: one that the bridge answered was refused.
    void NoteIfRefused(const HttpRequestInfo* request, const std::string& groupId, bool sentAtTheQuit) const;
    bool IsQuitting() const;
    std::string GroupUrl(const std::string& groupId) const;

    std::shared_ptr<Bridge> bridge;
    std::shared_ptr<IBridgeHttpClient> httpClient;
    std::shared_ptr<AreaClaim> claim;
};

} // namespace qirstream
