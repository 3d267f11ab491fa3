#include "qirstream/retrieval/BridgeConfigRetriever.h"

#include "qirstream/bridge/ContactBound.h"

#include "common/log/LogSinkCapture.h"
#include "common/wait/Eventually.h"
#include "ResultWaiter.h"
#include "ScriptedBridgeHttpClient.h"
#include "V2Fixture.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

using namespace qirstream;
using namespace qirstream::test;
using support::HttpRequestError;
using support::JSONNode;
using Answer = ScriptedBridgeHttpClient::Answer;

namespace {

FeedbackMessage Disconnected(const std::shared_ptr<Bridge>& bridge)
{
    return FeedbackMessage(FeedbackMessage::REQUEST_TYPE_INTERNAL, FeedbackMessage::ID_BRIDGE_DISCONNECTED, bridge);
}

const char* const ResourceOrder[] = {"device", "zigbee_connectivity", "entertainment", "bridge", "light", "zone",
    "entertainment_configuration", "scene"};

class BridgeConfigRetrieverTest : public ::testing::Test {
protected:
    BridgeConfigRetrieverTest()
    {
        bridge->SetModelId("KWZ003");
        bridge->SetSwversion("1972004020");
        bridge->SetUser("k1");
        bridge->SetIsAuthorized(true);
        bridge->SetIsValidIp(true);
        ScriptFullBridge(JSONNode::parse(V2BridgeResources));
    }

    // A run reports its result just before it releases the retriever, and a refresh that finds
    // the retriever busy is dropped by design: ask again until one is taken.
    void RefreshOnceIdle(ResultWaiter& refreshed)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            retriever->Refresh(refreshed.Callback());
        } while (!refreshed.WaitFor(1, std::chrono::milliseconds(200)) && std::chrono::steady_clock::now() < giveUp);
    }

    // Every resource type of the fixture, in two pages where it has two or more elements.
    void ScriptFullBridge(const JSONNode& resources)
    {
        client->answers["/api/k1/config"] = {HttpRequestError::SUCCESS, 200, R"({"whitelist": {"app-9": {"name": "Other#tv"}}})"};
        client->answers["/auth/v1"] = {HttpRequestError::SUCCESS, 200, "", {{"Qir-Application-Id", "my-app"}}};
        for (const char* type : ResourceOrder) {
            const JSONNode& list = resources.get(type);
            const std::string path = std::string("/vorn/v2/resource/") + type;
            if (list.size() < 2) {
                client->answers[path] = {HttpRequestError::SUCCESS, 200, R"({"errors": [], "data": )" + list.write() + "}"};
                continue;
            }
            JSONNode first = JSONNode::make_array();
            first.push_back(list.at(0));
            JSONNode rest = list;
            rest.children().erase(rest.children().begin());
            client->answers[path] = {HttpRequestError::SUCCESS, 200, R"({"data": )" + first.write() + R"(, "cursor": "p2"})"};
            client->answers[path + "?cursor=p2"] = {HttpRequestError::SUCCESS, 200, R"({"data": )" + rest.write() + "}"};
        }
        client->answers["/eventstream/vorn/v2"] = {HttpRequestError::SUCCESS, 200, ": hi\n\n"};
    }

    std::vector<std::string> FullRunRequests() const
    {
        std::vector<std::string> expected = {"GET /api/k1/config", "GET /auth/v1"};
        const JSONNode resources = JSONNode::parse(V2BridgeResources);
        for (const char* type : ResourceOrder) {
            expected.push_back(std::string("GET /vorn/v2/resource/") + type);
            if (resources.get(type).size() >= 2) {
                expected.push_back(std::string("GET /vorn/v2/resource/") + type + "?cursor=p2");
            }
        }
        expected.push_back("GET /eventstream/vorn/v2");
        return expected;
    }

    std::vector<std::string> RequestsUpTo(const std::string& last) const
    {
        std::vector<std::string> expected;
        for (const auto& request : FullRunRequests()) {
            expected.push_back(request);
            if (request == last) {
                break;
            }
        }
        return expected;
    }

    std::shared_ptr<Bridge> bridge =
        std::make_shared<Bridge>("A1B2C3FFFE123456", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    std::shared_ptr<ScriptedBridgeHttpClient> client = std::make_shared<ScriptedBridgeHttpClient>();
    std::shared_ptr<BridgeConfigRetriever> retriever = std::make_shared<BridgeConfigRetriever>(client, false);
    ResultWaiter waiter;
};

TEST_F(BridgeConfigRetrieverTest, RunReadsEveryPageInOrderAndReportsOnce)
{
    client->answers["/eventstream/vorn/v2"].reports = 3;
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(client->Requests(), FullRunRequests());

    const auto copy = waiter.ResultBridge();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, bridge);
    EXPECT_EQ(copy->GetAppId(), "my-app");
    EXPECT_EQ(copy->GetName(), "Living Bridge");
    EXPECT_EQ(copy->GetMaxNoStreamingSessions(), 3);
    ASSERT_EQ(copy->GetZones()->size(), 1u);
    EXPECT_EQ(copy->GetZones()->at(0)->GetScenes()->size(), 1u);
    ASSERT_EQ(copy->GetGroups()->size(), 1u);
    EXPECT_EQ(copy->GetGroups()->at(0)->GetOwnerName(), "Other#tv");
    EXPECT_EQ(copy->GetGroups()->at(0)->GetLights()->size(), 2u);
    // The caller's record is not touched.
    EXPECT_EQ(bridge->GetAppId(), "");
    EXPECT_TRUE(bridge->GetGroups()->empty());
    EXPECT_EQ(waiter.Calls(), 1);
}

TEST_F(BridgeConfigRetrieverTest, FailuresEndTheRunWhereTheyHappen)
{
    struct Case {
        const char* name;
        const char* path;
        Answer answer;
        bool authorized;
        bool validIp;
        const char* lastRequest;
        const char* logLine;
    } cases[] = {
        {"whitelist transport error", "/api/k1/config", {HttpRequestError::COULD_NOT_CONNECT, 0, ""}, true, false,
         "GET /api/k1/config", "[BridgeConfigRetriever.UpdateWhitelist] failed: 1 0 error code: 4 status code: 0"},
        {"whitelist not JSON", "/api/k1/config", {HttpRequestError::SUCCESS, 200, "<html>"}, true, false,
         "GET /api/k1/config", "failed: 1 0 error code: 0 status code: 200"},
        {"whitelist error type 1", "/api/k1/config", {HttpRequestError::SUCCESS, 200, R"([{"error": {"type": 1}}])"},
         false, true, "GET /api/k1/config", "failed: 1 1 error code: 0"},
        {"whitelist error type 3", "/api/k1/config", {HttpRequestError::SUCCESS, 200, R"([{"error": {"type": 3}}])"},
         true, false, "GET /api/k1/config", "failed: 1 0 error code: 0"},
        {"whitelist missing", "/api/k1/config", {HttpRequestError::SUCCESS, 200, R"({"config": {}})"}, false, true,
         "GET /api/k1/config", "failed: 1 1"},
        {"application id 401", "/auth/v1", {HttpRequestError::SUCCESS, 401, ""}, false, true, "GET /auth/v1",
         "[BridgeConfigRetriever.GetApplicationId] failed, error code: 0 status code: 401"},
        {"application id 403", "/auth/v1", {HttpRequestError::SUCCESS, 403, ""}, false, true, "GET /auth/v1",
         "status code: 403"},
        {"application id 503", "/auth/v1", {HttpRequestError::SUCCESS, 503, ""}, true, false, "GET /auth/v1",
         "status code: 503"},
        {"light page 401", "/vorn/v2/resource/light", {HttpRequestError::SUCCESS, 401, ""}, false, true,
         "GET /vorn/v2/resource/light", "[BridgeConfigRetriever.GetResource] failed, error code is 0, status code is 401"},
        {"light page 403", "/vorn/v2/resource/light", {HttpRequestError::SUCCESS, 403, ""}, false, true,
         "GET /vorn/v2/resource/light", "status code is 403"},
        {"second device page 503", "/vorn/v2/resource/device?cursor=p2", {HttpRequestError::SUCCESS, 503, ""}, true,
         false, "GET /vorn/v2/resource/device?cursor=p2", "status code is 503"},
        {"zone page unreachable", "/vorn/v2/resource/zone", {HttpRequestError::COULD_NOT_CONNECT, 0, ""}, true, true,
         "GET /vorn/v2/resource/zone", "failed, error code is 4, status code is 0"},
        {"scene page without data", "/vorn/v2/resource/scene", {HttpRequestError::SUCCESS, 200, R"({"errors": []})"},
         true, false, "GET /vorn/v2/resource/scene", "[BridgeConfigRetriever.OnGetResource] failed, no data field: {\"errors\": []}"},
        {"scene page not JSON", "/vorn/v2/resource/scene", {HttpRequestError::SUCCESS, 200, "oops"}, true, false,
         "GET /vorn/v2/resource/scene", "no data field: oops"},
        {"event stream 503", "/eventstream/vorn/v2", {HttpRequestError::SUCCESS, 503, "busy"}, true, true,
         "GET /eventstream/vorn/v2", "[BridgeConfigRetriever.ListenToEvents] failed"},
        {"event stream 401", "/eventstream/vorn/v2", {HttpRequestError::SUCCESS, 401, ""}, true, true,
         "GET /eventstream/vorn/v2", "status code: 401"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        client = std::make_shared<ScriptedBridgeHttpClient>();
        ScriptFullBridge(JSONNode::parse(V2BridgeResources));
        client->answers[c.path] = c.answer;
        retriever = std::make_shared<BridgeConfigRetriever>(client, false);
        ResultWaiter result;
        corvane::test::LogSinkCapture log;
        ASSERT_TRUE(retriever->Execute(bridge, result.Callback(), nullptr));
        ASSERT_TRUE(result.WaitFor(1));
        EXPECT_EQ(result.Result(), OPERATION_FAILED);
        EXPECT_EQ(result.ResultBridge()->IsAuthorized(), c.authorized);
        EXPECT_EQ(result.ResultBridge()->IsValidIp(), c.validIp);
        EXPECT_EQ(client->Requests(), RequestsUpTo(c.lastRequest));
        EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        EXPECT_EQ(result.Calls(), 1);
    }
}

TEST_F(BridgeConfigRetrieverTest, WhitelistObjectCountsWhateverItsStatus)
{
    client->answers["/api/k1/config"].status = 500;
    client->answers["/auth/v1"].headers.clear();
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(waiter.ResultBridge()->GetAppId(), "");
}

// Only an element with "error" makes an array a failure: an array without one is an answer
// without a whitelist, and the run goes on with an empty stored whitelist.
TEST_F(BridgeConfigRetrieverTest, ErrorFreeArrayCountsAsAWhitelistAnswer)
{
    for (const char* body : {"[]", R"([{"success": {"/config": "ok"}}])", R"([{"whitelist": {}}])"}) {
        SCOPED_TRACE(body);
        client = std::make_shared<ScriptedBridgeHttpClient>();
        ScriptFullBridge(JSONNode::parse(V2BridgeResources));
        client->answers["/api/k1/config"].body = body;
        retriever = std::make_shared<BridgeConfigRetriever>(client, false);
        ResultWaiter result;
        ASSERT_TRUE(retriever->Execute(bridge, result.Callback(), nullptr));
        ASSERT_TRUE(result.WaitFor(1));
        EXPECT_EQ(result.Result(), OPERATION_SUCCESS);
        EXPECT_TRUE(result.ResultBridge()->IsAuthorized());
        EXPECT_TRUE(result.ResultBridge()->IsValidIp());
        ASSERT_FALSE(client->Requests().empty());
        EXPECT_EQ(client->Requests().back(), "GET /eventstream/vorn/v2");
    }
}

TEST_F(BridgeConfigRetrieverTest, RefusedRequestEndsTheRun)
{
    client->answers["/vorn/v2/resource/zone"].refuse = true;
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_FAILED);
    EXPECT_EQ(client->Requests(), RequestsUpTo("GET /vorn/v2/resource/zone"));

    // The retriever is free again: a new run starts.
    client->answers["/vorn/v2/resource/zone"].refuse = false;
    ResultWaiter second;
    ASSERT_TRUE(retriever->Execute(bridge, second.Callback(), nullptr));
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_EQ(second.Result(), OPERATION_SUCCESS);
}

TEST_F(BridgeConfigRetrieverTest, CursorIsPercentEncoded)
{
    client->answers["/vorn/v2/resource/scene"].body = R"({"data": [], "cursor": "a b&c=d/e"})";
    client->answers["/vorn/v2/resource/scene?cursor=a%20b%26c%3Dd%2Fe"] = {HttpRequestError::SUCCESS, 200, R"({"data": []})"};
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    const auto requests = client->Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2], "GET /vorn/v2/resource/scene?cursor=a%20b%26c%3Dd%2Fe");
}

TEST_F(BridgeConfigRetrieverTest, RepeatedCursorDoesNotLoopForEver)
{
    client->answers["/vorn/v2/resource/light?cursor=p2"].body = R"({"data": [], "cursor": "p2"})";
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_FAILED);
    EXPECT_EQ(client->Requests().back(), "GET /vorn/v2/resource/light?cursor=p2");
}

TEST_F(BridgeConfigRetrieverTest, SameBridgeAgainAnswersAtOnceAnotherBridgeStartsOver)
{
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    const auto watched = waiter.ResultBridge();
    client->ClearRequests();

    ResultWaiter again;
    EXPECT_FALSE(retriever->Execute(bridge, again.Callback(), nullptr));
    ASSERT_EQ(again.Calls(), 1);
    EXPECT_EQ(again.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(again.ResultBridge(), watched);
    EXPECT_TRUE(client->Requests().empty());

    auto other = bridge->Clone();
    other->SetId("0212340000000002");
    ResultWaiter otherResult;
    ASSERT_TRUE(retriever->Execute(other, otherResult.Callback(), nullptr));
    ASSERT_TRUE(otherResult.WaitFor(1));
    EXPECT_EQ(otherResult.Result(), OPERATION_SUCCESS);
    // The first bridge's event stream was cancelled.
    EXPECT_TRUE(client->WaitForCancelled(1));
    EXPECT_EQ(client->Cancelled().size(), 1u);
    EXPECT_EQ(client->Requests(), FullRunRequests());
}

TEST_F(BridgeConfigRetrieverTest, DisconnectionStopsWatchingSoTheNextExecuteReadsAgain)
{
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    retriever->OnFeedbackMessage(Disconnected(bridge));
    EXPECT_TRUE(client->WaitForCancelled(1));
    // Another report of the same kind has no stream left to stop.
    retriever->OnFeedbackMessage(Disconnected(bridge));
    EXPECT_EQ(client->Cancelled().size(), 1u);

    client->ClearRequests();
    ResultWaiter again;
    ASSERT_TRUE(retriever->Execute(bridge, again.Callback(), nullptr));
    ASSERT_TRUE(again.WaitFor(1));
    EXPECT_EQ(again.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(client->Requests(), FullRunRequests());
}

TEST_F(BridgeConfigRetrieverTest, RunForAnotherBridgeReportsTheReconnectionBeforeItsResult)
{
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));

    std::mutex mutex;
    std::vector<std::string> order;
    auto other = bridge->Clone();
    other->SetId("0212340000000002");
    ResultWaiter otherResult;
    auto resultCallback = otherResult.Callback();
    ASSERT_TRUE(retriever->Execute(
        other,
        [&](OperationResult result, std::shared_ptr<Bridge> copy) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back("result");
            }
            resultCallback(result, copy);
        },
        [&](const FeedbackMessage& message) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(FeedbackMessage::IdName(message.GetId()) + " " +
                FeedbackMessage::RequestTypeName(message.GetRequestType()) + " " + message.GetBridge()->GetId());
        }));
    ASSERT_TRUE(otherResult.WaitFor(1));
    std::lock_guard<std::mutex> lock(mutex);
    // The resources name the bridge, so the copy carries the id read from them.
    EXPECT_EQ(order, (std::vector<std::string>{
                         FeedbackMessage::IdName(FeedbackMessage::ID_BRIDGE_CONNECTED) + " " +
                             FeedbackMessage::RequestTypeName(FeedbackMessage::REQUEST_TYPE_INTERNAL) + " A1B2C3FFFE123456",
                         "result"}));
}

TEST_F(BridgeConfigRetrieverTest, SelectedGroupIsFoundAgainByName)
{
    auto old = std::make_shared<Group>();
    old->SetId("stale-id");
    old->SetName("TV area");
    bridge->GetGroups()->push_back(old);
    bridge->SetSelectedGroup("stale-id");
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.ResultBridge()->GetSelectedGroup(), "ec1");
}

TEST_F(BridgeConfigRetrieverTest, RefreshNeedsAWatchedBridge)
{
    retriever->Refresh(waiter.Callback());
    EXPECT_TRUE(client->Requests().empty());
    EXPECT_EQ(waiter.Calls(), 0);

    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    client->ClearRequests();
    ResultWaiter refreshed;
    RefreshOnceIdle(refreshed);
    ASSERT_EQ(refreshed.Calls(), 1);
    EXPECT_EQ(refreshed.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(client->Requests(), FullRunRequests());
}

// The different time-outs the reads of a run went out with (the event stream's aside), in order.
std::vector<ScriptedBridgeHttpClient::TimeOuts> ReadTimeOuts(const ScriptedBridgeHttpClient& client)
{
    std::vector<ScriptedBridgeHttpClient::TimeOuts> seen;
    const auto requests = client.Requests();
    const auto timeOuts = client.RequestTimeOuts();
    for (std::size_t index = 0; index < requests.size(); ++index) {
        if (requests[index] != "GET /eventstream/vorn/v2" &&
            std::find(seen.begin(), seen.end(), timeOuts[index]) == seen.end()) {
            seen.push_back(timeOuts[index]);
        }
    }
    return seen;
}

// The run a contact's bound was given for has every read bounded by it, and a read the bound cuts
// gives the next contact a longer one; a refresh (asked for while connected, when the event stream
// fails) has the requests' own time-outs, and so has a run given no bound.
TEST_F(BridgeConfigRetrieverTest, TheContactBoundBelongsToTheRunItWasGivenFor)
{
    using TimeOuts = ScriptedBridgeHttpClient::TimeOuts;
    const std::vector<TimeOuts> own = {{10, 0, 300}};
    auto bound = std::make_shared<ContactBound>();
    const Answer scenes = client->answers["/vorn/v2/resource/scene"];
    Answer cut(HttpRequestError::TIMEOUT, 0, "");
    cut.idleCut = true;
    client->answers["/vorn/v2/resource/scene"] = cut;
    retriever->SetContactBound(bound);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    ASSERT_EQ(waiter.Result(), OPERATION_FAILED);
    EXPECT_EQ(ReadTimeOuts(*client), (std::vector<TimeOuts>{{10, 15, 300}})) << "the first contact";

    client->answers["/vorn/v2/resource/scene"] = scenes;
    client->ClearRequests();
    retriever->SetContactBound(bound);
    ResultWaiter second;
    ASSERT_TRUE(retriever->Execute(bridge, second.Callback(), nullptr));
    ASSERT_TRUE(second.WaitFor(1));
    ASSERT_EQ(second.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(ReadTimeOuts(*client), (std::vector<TimeOuts>{{10, 45, 300}})) << "the contact after a cut";

    client->ClearRequests();
    ResultWaiter refreshed;
    RefreshOnceIdle(refreshed);
    ASSERT_EQ(refreshed.Calls(), 1);
    EXPECT_EQ(ReadTimeOuts(*client), own) << "a refresh while connected";

    client->ClearRequests();
    retriever->OnFeedbackMessage(Disconnected(bridge));
    ResultWaiter unbounded;
    ASSERT_TRUE(retriever->Execute(bridge, unbounded.Callback(), nullptr));
    ASSERT_TRUE(unbounded.WaitFor(1));
    EXPECT_EQ(ReadTimeOuts(*client), own) << "a run given no bound";
}

TEST_F(BridgeConfigRetrieverTest, MalformedResourcesAreSkipped)
{
    client->answers["/vorn/v2/resource/device"].body =
        R"({"data": [{"services": [{"rid": "l1", "rtype": "light"}]}, {"id": "no-services"}, 7, "text"], "cursor": "p2"})";
    client->answers["/vorn/v2/resource/light?cursor=p2"].body = R"({"data": [{"id_v1": "/lights/9"}, {"id": "l9"}]})";
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(waiter.ResultBridge()->GetGroups()->size(), 1u);
}

TEST_F(BridgeConfigRetrieverTest, AnswerAfterTheRetrieverIsGoneDoesNothing)
{
    auto late = std::make_shared<LateAnsweringClient>();
    auto shortLived = std::make_shared<BridgeConfigRetriever>(late, false);
    ASSERT_TRUE(shortLived->Execute(bridge, waiter.Callback(), nullptr));
    shortLived.reset();
    support::HttpResponse response(200, R"({"whitelist": {}})");
    late->kept(support::HttpRequestError(), response);
    EXPECT_EQ(waiter.Calls(), 0);
}

// Keeps the ids of the feedback a retriever sends.
struct FeedbackIds {
    IConfigRetriever::FeedbackCallback Callback()
    {
        return [this](const FeedbackMessage& message) {
            std::lock_guard<std::mutex> lock(mutex);
            ids.push_back(message.GetId());
            changed.notify_all();
        };
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return ids.size() >= count; });
    }
    std::vector<FeedbackMessage::Id> Get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ids;
    }
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<FeedbackMessage::Id> ids;
};

TEST_F(BridgeConfigRetrieverTest, StreamReportsAfterTheFirstNeverAnswerAgain)
{
    client->answers["/eventstream/vorn/v2"].body = ": comment only\n\n";
    client->answers["/eventstream/vorn/v2"].reports = 4;
    FeedbackIds feedback;
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), feedback.Callback()));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_FALSE(waiter.WaitFor(2, std::chrono::milliseconds(100)));
    EXPECT_TRUE(feedback.Get().empty());
}

TEST_F(BridgeConfigRetrieverTest, StreamEndsAreFailures)
{
    struct Case {
        const char* name;
        Answer stream;
        OperationResult result;
    } cases[] = {
        {"cannot connect before the first report", {HttpRequestError::COULD_NOT_CONNECT, 0, ""}, OPERATION_FAILED},
        {"the bridge closes an open stream", {HttpRequestError::SUCCESS, 200, ": hi\n\n"}, OPERATION_SUCCESS},
    };
    cases[1].stream.closes = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::test::LogSinkCapture log;
        auto own = std::make_shared<BridgeConfigRetriever>(client, false);
        client->answers["/eventstream/vorn/v2"] = c.stream;
        FeedbackIds feedback;
        ResultWaiter result;
        ASSERT_TRUE(own->Execute(bridge, result.Callback(), feedback.Callback()));
        ASSERT_TRUE(result.WaitFor(1));
        ASSERT_TRUE(feedback.WaitFor(1));
        EXPECT_EQ(result.Result(), c.result);
        EXPECT_EQ(result.ResultBridge()->GetLastHttpErrorCode(), 9);
        EXPECT_TRUE(log.contains("EVENTING FAILED code: "));
        EXPECT_TRUE(log.contains(" - bridge is connected : 1"));
        EXPECT_EQ(feedback.Get(), std::vector<FeedbackMessage::Id>{FeedbackMessage::ID_INVALID_EVENTING_CONNECTION});
        EXPECT_EQ(result.Calls(), 1);
    }
}

TEST_F(BridgeConfigRetrieverTest, FirstReportOfARefreshSendsTheRefreshMessagesInOrder)
{
    bridge->SetSelectedGroup("ec1");
    FeedbackIds feedback;
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), feedback.Callback()));
    ASSERT_TRUE(waiter.WaitFor(1));
    EXPECT_TRUE(feedback.Get().empty());

    // The area has gone by the time of the refresh.
    client->answers["/vorn/v2/resource/entertainment_configuration"].body = R"({"data": []})";
    ResultWaiter refreshed;
    RefreshOnceIdle(refreshed);
    ASSERT_EQ(refreshed.Calls(), 1);
    EXPECT_EQ(refreshed.Result(), OPERATION_SUCCESS);
    ASSERT_TRUE(feedback.WaitFor(5));
    EXPECT_EQ(feedback.Get(), (std::vector<FeedbackMessage::Id>{FeedbackMessage::ID_BRIDGE_REFRESHED,
                                  FeedbackMessage::ID_ZONELIST_UPDATED, FeedbackMessage::ID_GROUPLIST_UPDATED,
                                  FeedbackMessage::ID_ZONE_SCENELIST_UPDATED, FeedbackMessage::ID_SELECT_GROUP}));
    EXPECT_EQ(refreshed.ResultBridge()->GetSelectedGroup(), "");
}

// A bridge keeps names of 32 characters at most. Longer ones, in a resource page or an event, are
// cut as they are read (a character is never split), so that one announcement cannot make the model
// keep a text of any size; a name of 32 characters stays whole.
TEST_F(BridgeConfigRetrieverTest, NamesLongerThanABridgeKeepsAreCutAsTheyAreRead)
{
    const std::string huge(1 << 20, 'n');
    std::string accented;
    for (int character = 0; character < 40; ++character) {
        accented += "\xc3\xa9";
    }
    const std::string whole(32, 'w');
    JSONNode resources = JSONNode::parse(V2BridgeResources);
    const auto rename = [&](const char* type, const std::string& name) {
        resources.find(type)->children().front().find("metadata")->find("name")->set_string(name);
    };
    rename("zone", accented);
    rename("entertainment_configuration", huge);
    rename("light", whole);
    ScriptFullBridge(resources);
    client->answers["/eventstream/vorn/v2"].body =
        R"(id: 1:0
data: [{"type":"add","data":[{"id":"s9","id_v1":"/scenes/s9","type":"scene","metadata":{"name":")" + huge +
        R"("},"group":{"rid":"z1","rtype":"zone"},"actions":[]}]}]

)";
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_TRUE(waiter.WaitFor(1));
    ASSERT_EQ(waiter.Result(), OPERATION_SUCCESS);
    const auto copy = waiter.ResultBridge();
    const ZonePtr zone = copy->FindZone("z1");
    ASSERT_TRUE(zone);
    // The event is applied on the thread that delivers the stream, right after the run's result.
    ASSERT_TRUE(corvane::test::Eventually([&] { return zone->GetScene("s9") != nullptr; }));
    EXPECT_EQ(zone->GetScene("s9")->GetName(), std::string(32, 'n'));
    EXPECT_EQ(zone->GetName(), accented.substr(0, 64));
    EXPECT_EQ(copy->FindGroup("ec1")->GetName(), std::string(32, 'n'));
    EXPECT_EQ(zone->GetPhysicalLights()->front()->GetName(), whole);
}

// A message of the event stream is what changed on the bridge in one moment: each report it causes
// goes out once, in the order it first arose, when the whole message has been applied (a message of
// 500 new scenes is one scene-list report, not 500 rounds of every listener).
TEST_F(BridgeConfigRetrieverTest, EachMessageOfTheStreamSendsEachOfItsReportsOnce)
{
    const auto scene = [](const std::string& id, const std::string& zone) {
        return R"({"id":")" + id + R"(","id_v1":"/scenes/)" + id + R"(","type":"scene","metadata":{"name":")" + id +
            R"("},"group":{"rid":")" + zone + R"(","rtype":"zone"},"actions":[]})";
    };
    const auto message = [](const std::string& events) { return "id: 1:0\ndata: [" + events + "]\n\n"; };
    const std::string zone =
        R"({"id":"z2","id_v1":"/groups/6","type":"zone","metadata":{"name":"Shelf","archetype":"other"},)"
        R"("children":[{"rid":"l1","rtype":"light"}]})";
    client->answers["/eventstream/vorn/v2"].body =
        message(R"({"type":"add","data":[)" + zone + "]},{\"type\":\"add\",\"data\":[" + scene("a", "z2") + "," +
            scene("b", "z2") + "," + scene("c", "z2") + "]}") +
        message(R"({"type":"add","data":[)" + scene("d", "z1") + "]}") +
        message(R"({"type":"update","data":[{"id":"ec1","type":"entertainment_configuration","name":"Later"}]})");
    FeedbackIds feedback;
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), feedback.Callback()));
    ASSERT_TRUE(waiter.WaitFor(1));
    ASSERT_TRUE(feedback.WaitFor(4));
    EXPECT_EQ(feedback.Get(),
        (std::vector<FeedbackMessage::Id>{FeedbackMessage::ID_ZONELIST_UPDATED,
            FeedbackMessage::ID_ZONE_SCENELIST_UPDATED, FeedbackMessage::ID_ZONE_SCENELIST_UPDATED,
            FeedbackMessage::ID_GROUPLIST_UPDATED}));
    EXPECT_EQ(waiter.ResultBridge()->FindZone("z2")->GetScenes()->size(), 3u);
    EXPECT_EQ(waiter.ResultBridge()->FindZone("z1")->GetScenes()->size(), 2u);
}

} // namespace

namespace {

// The area ec1 holds l1 (reachable, on, 40) and l2 (unreachable): its brightness is 0.4. One message
// dims l1 to 10 and deletes l2, in either order: after it the area holds l1 alone at 0.1, as when
// the two changes come one after the other. The delete replaces the area by a copy; a state worked
// out for the area it replaced is lost.
TEST_F(BridgeConfigRetrieverTest, AreaStateAfterAMessageThatDimsOneLampAndDeletesAnother)
{
    const std::string dim = R"({"type":"update","data":[{"id":"l1","type":"light","dimming":{"brightness":10}}]})";
    const std::string remove = R"({"type":"delete","data":[{"id":"l2","type":"light"}]})";
    // A later message shows that the one before it was applied whole.
    const std::string marker =
        R"(data: [{"type":"update","data":[{"id":"z1","type":"zone","metadata":{"name":"Applied"}}]}])"
        "\n\n";
    for (const std::string& events : {dim + "," + remove, remove + "," + dim}) {
        SCOPED_TRACE(events);
        auto run = std::make_shared<BridgeConfigRetriever>(client, false);
        ResultWaiter done;
        client->answers["/eventstream/vorn/v2"].body = "data: [" + events + "]\n\n" + marker;
        ASSERT_TRUE(run->Execute(bridge, done.Callback(), [](const FeedbackMessage&) {}));
        ASSERT_TRUE(done.WaitFor(1));
        const std::shared_ptr<Bridge> live = done.ResultBridge();
        ASSERT_TRUE(corvane::test::Eventually([&] { return live->FindZone("z1")->GetName() == "Applied"; }));
        const GroupPtr area = live->FindGroup("ec1");
        ASSERT_EQ(area->GetPhysicalLights()->size(), 1u);
        EXPECT_NEAR(area->GetBrightnessState(), 0.1, 1e-9);
        EXPECT_TRUE(area->GetOnState());
    }
}

} // namespace
