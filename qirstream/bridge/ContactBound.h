#pragma once

#include "qirstream/bridge/IBridgeHttpClient.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace support {
class HttpRequestBase;
class HttpRequestError;
}

namespace qirstream {

class HttpRequestInfo;

// The bound of the requests of a contact with a bridge that no contact has reached since the load or
// the last loss (a first connect, a connect after a load, a reconnection, a connection check): 10 s
// to connect and a limited time without a byte. An answer whose bytes keep coming is never cut (a big
// household behind a weak link); the request's own whole time-out stays the outer bound. A bridge
// that holds requests (booting, a half-open connection after a hand-over) costs seconds, so the next
// contact sees it soon after it answers again.
//
// The time without a byte grows with every contact the bound cuts: 15 s, then 45 s, then none (the
// request's own time-outs), so that an honest bridge that answers a list 17 s or 40 s late gets in at
// the second contact. Once a contact reaches the bridge the owner resets it to 15 s. Requests made
// while connected are not bounded. Shared between the owner and the retrievers of its contacts.
class ContactBound {
public:
    static constexpr int ConnectTimeoutSeconds = 10;
    static constexpr std::array<int, 2> IdleTimeoutSteps{15, 45};
    // A search's check of an address: its answer is small, so it is bounded as a whole.
    static constexpr int CheckTimeoutSeconds = 15;

    // Seconds without a byte the next contact gets; 0 once grown past the steps.
    int IdleTimeoutSeconds() const;
    void Apply(HttpRequestInfo& request) const;
    void Apply(support::HttpRequestBase& request) const;
    // What prepares the requests of one contact: the bound as it is now.
    IBridgeHttpClient::PrepareCallback Preparation() const;
    // The outcome of a request this bound prepared: one it cut (no byte for its time) gives the next
    // contact a longer bound.
    void TakeOutcome(const support::HttpRequestError& error);
    // A contact reached the bridge: the next one starts again from the first step.
    void Reset();

    static void ApplyCheckBound(HttpRequestInfo& request);

private:
    std::atomic<std::size_t> Step{0};
};

} // namespace qirstream
