#include "qirstream/bridge/ContactBound.h"
#include "qirstream/bridge/HttpRequestInfo.h"
#include "support/http/HttpRequestError.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qirstream {
namespace {

using support::HttpRequestError;

struct Limits {
    int connect;
    int idle;
    int whole;
    bool operator==(const Limits&) const = default;
};

void PrintTo(const Limits& limits, std::ostream* out)
{
    *out << "connect " << limits.connect << " s, idle " << limits.idle << " s, whole " << limits.whole << " s";
}

// The time-outs a request made with the streaming SDK's defaults (10, 300 s, no idle limit) gets.
Limits Prepared(const ContactBound& bound)
{
    auto request = std::make_shared<HttpRequestInfo>("GET", "https://192.168.1.2/api/config/", "");
    bound.Preparation()(request);
    return {request->GetConnectTimeout(), request->GetIdleTimeout(), request->GetRequestTimeout()};
}

HttpRequestError IdleCut()
{
    HttpRequestError error("request finished with curl code 28 (Timeout was reached)", HttpRequestError::TIMEOUT);
    error.set_curl_code(28);
    error.set_idle_timeout(true);
    return error;
}

HttpRequestError Answer()
{
    return HttpRequestError("request finished with curl code 0 (No error)", HttpRequestError::SUCCESS);
}

// Each contact the bound cuts after the bridge answered gives the next one more time without a byte,
// up to the requests' own time-outs; the whole time-out and the time to connect stay those of the
// request throughout.
TEST(ContactBoundTest, GrowsWithEachCutOfABridgeThatAnsweredUpToTheRequestsOwnTimeOuts)
{
    ContactBound bound;
    std::vector<Limits> steps;
    for (int contact = 0; contact < 4; ++contact) {
        steps.push_back(Prepared(bound));
        bound.TakeOutcome(Answer());
        bound.TakeOutcome(IdleCut());
    }
    EXPECT_EQ(steps, (std::vector<Limits>{{10, 15, 300}, {10, 45, 300}, {10, 0, 300}, {10, 0, 300}}));
}

// A bridge that answers nothing (it holds every request) keeps the first step, and so does one that is
// away (no connection within the time to connect, refused); an answer from a check the bound did not
// prepare counts; a contact that reached the bridge starts the bound again.
TEST(ContactBoundTest, OnlyACutAfterAnAnswerGrowsItAndAReachedBridgeStartsItAgain)
{
    HttpRequestError connectTimeOut("request finished with curl code 28 (Timeout was reached)",
                                    HttpRequestError::TIMEOUT);
    connectTimeOut.set_curl_code(28);
    ContactBound bound;
    for (const HttpRequestError& outcome :
         {IdleCut(), IdleCut(), connectTimeOut,
          HttpRequestError("request finished with curl code 7", HttpRequestError::COULD_NOT_CONNECT), IdleCut()}) {
        bound.TakeOutcome(outcome);
        EXPECT_EQ(Prepared(bound).idle, 15) << outcome.get_message();
    }
    bound.TakeAnswer();
    bound.TakeOutcome(IdleCut());
    EXPECT_EQ(Prepared(bound).idle, 45) << "a cut after a check's answer";
    bound.TakeOutcome(IdleCut());
    EXPECT_EQ(Prepared(bound).idle, 45) << "a cut without an answer since the last";
    bound.TakeOutcome(Answer());
    bound.Reset();
    bound.TakeOutcome(IdleCut());
    EXPECT_EQ(Prepared(bound), (Limits{10, 15, 300})) << "after a reached bridge";
}

// A preparation keeps the bound of the contact it was made for, also once the bound has grown.
TEST(ContactBoundTest, APreparationKeepsTheStepItWasMadeAt)
{
    ContactBound bound;
    const IBridgeHttpClient::PrepareCallback first = bound.Preparation();
    bound.TakeOutcome(IdleCut());
    auto request = std::make_shared<HttpRequestInfo>("GET", "https://192.168.1.2/api/config/", "");
    first(request);
    EXPECT_EQ(request->GetIdleTimeout(), 15);
}

} // namespace
} // namespace qirstream
