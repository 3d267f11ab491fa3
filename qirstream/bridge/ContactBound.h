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
// The time without a byte grows with every cut of a bridge that answered since the last cut: 15 s,
// then 45 s, then none (the request's own time-outs), so that an honest bridge that answers a list
// 17 s or 40 s late gets in at the second contact. A bridge that answers nothing at all keeps the
// first step: it holds every request, and a longer bound would only hold the contact after it comes
// back. Once a contact reaches the bridge the owner resets it. Requests made while connected are not
// bounded. Shared between the owner and the retrievers of its contacts.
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
    // The outcome of a request this bound prepared: an answer, or a cut (no byte for its time) that
    // gives the next contact a longer bound when the bridge answered since the last cut.
    void TakeOutcome(const support::HttpRequestError& error);
    // The bridge answered a request of the contact that this bound did not prepare (a connection check).
    void TakeAnswer();
    // A contact reached the bridge: the next one starts again from the first step.
    void Reset();

    static void ApplyCheckBound(HttpRequestInfo& request);

private:
    std::atomic<std::size_t> Step{0};
    std::atomic<bool> AnsweredSinceCut{false};
};

} // namespace qirstream
