#include "qirstream/bridge/ContactBound.h"

#include "qirstream/bridge/HttpRequestInfo.h"
#include "support/http/HttpRequestBase.h"
#include "support/http/HttpRequestError.h"

#include <algorithm>

namespace qirstream {

namespace {

// A time-out of 0 waits for ever.
int Bounded(int seconds, int bound)
{
    return seconds > 0 ? std::min(seconds, bound) : bound;
}

// The time without a byte a request of `seconds` (0: no limit) gets under a step of `idle` (0: none).
int BoundedIdle(int seconds, int idle)
{
    return idle > 0 ? Bounded(seconds, idle) : seconds;
}

void ApplyStep(HttpRequestInfo& request, int idle)
{
    request.SetConnectTimeout(Bounded(request.GetConnectTimeout(), ContactBound::ConnectTimeoutSeconds));
    request.SetIdleTimeout(BoundedIdle(request.GetIdleTimeout(), idle));
}

} // namespace

int ContactBound::IdleTimeoutSeconds() const
{
    const std::size_t step = Step.load();
    return step < IdleTimeoutSteps.size() ? IdleTimeoutSteps[step] : 0;
}

void ContactBound::Apply(HttpRequestInfo& request) const
{
    ApplyStep(request, IdleTimeoutSeconds());
}

void ContactBound::Apply(support::HttpRequestBase& request) const
{
    request.set_connect_timeout(Bounded(request.get_connect_timeout(), ConnectTimeoutSeconds));
    request.set_idle_timeout(BoundedIdle(request.get_idle_timeout(), IdleTimeoutSeconds()));
}

IBridgeHttpClient::PrepareCallback ContactBound::Preparation() const
{
    return [idle = IdleTimeoutSeconds()](std::shared_ptr<HttpRequestInfo> request) { ApplyStep(*request, idle); };
}

void ContactBound::TakeOutcome(const support::HttpRequestError& error)
{
    if (error.get_code() == support::HttpRequestError::SUCCESS) {
        TakeAnswer();
        return;
    }
    if (!error.is_idle_timeout() || !AnsweredSinceCut.exchange(false)) {
        return;
    }
    std::size_t step = Step.load();
    while (step < IdleTimeoutSteps.size() && !Step.compare_exchange_weak(step, step + 1)) {
    }
}

void ContactBound::TakeAnswer()
{
    AnsweredSinceCut.store(true);
}

void ContactBound::Reset()
{
    Step.store(0);
    AnsweredSinceCut.store(false);
}

void ContactBound::ApplyCheckBound(HttpRequestInfo& request)
{
    request.SetConnectTimeout(Bounded(request.GetConnectTimeout(), ConnectTimeoutSeconds));
    request.SetRequestTimeout(Bounded(request.GetRequestTimeout(), CheckTimeoutSeconds));
}

} // namespace qirstream
