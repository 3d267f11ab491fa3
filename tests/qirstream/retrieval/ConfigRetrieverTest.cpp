#include "qirstream/retrieval/ConfigRetriever.h"

#include "ResultWaiter.h"
#include "ScriptedBridgeHttpClient.h"

#include <gtest/gtest.h>

using namespace qirstream;
using namespace qirstream::test;
using support::HttpRequestError;
using Answer = ScriptedBridgeHttpClient::Answer;

namespace {

const char* const DataStore = R"({"config": {"name": "B", "bridgeid": "021234FFFE000001"},
    "groups": {"1": {"type": "Entertainment", "stream": {"active": true, "owner": "k1"}}}, "lights": {}})";

class ConfigRetrieverTest : public ::testing::Test {
protected:
    ConfigRetrieverTest()
    {
        bridge->SetUser("k1");
        client->answers["/api/k1/"] = {HttpRequestError::SUCCESS, 200, DataStore};
        client->answers["/api/config/"] = {HttpRequestError::SUCCESS, 200, R"({"name": "Small", "swversion": "1"})"};
    }

    std::shared_ptr<Bridge> bridge = std::make_shared<Bridge>("", "127.0.0.1", false, std::make_shared<BridgeSettings>());
    std::shared_ptr<ScriptedBridgeHttpClient> client = std::make_shared<ScriptedBridgeHttpClient>();
    ResultWaiter waiter;
};

TEST_F(ConfigRetrieverTest, FullConfigurationFillsTheCallersBridge)
{
    auto retriever = std::make_shared<ConfigRetriever>(client, false);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_EQ(waiter.Calls(), 1);
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    EXPECT_EQ(waiter.ResultBridge(), bridge);
    EXPECT_EQ(bridge->GetName(), "B");
    EXPECT_TRUE(bridge->IsAuthorized());
    EXPECT_EQ(client->Requests(), std::vector<std::string>{"GET /api/k1/"});
    EXPECT_FALSE(retriever->SupportsEventing());
}

TEST_F(ConfigRetrieverTest, RequestedUrlFollowsTypeUserAndVersion)
{
    auto small = std::make_shared<ConfigRetriever>(client, false, 0);
    ASSERT_TRUE(small->Execute(bridge, waiter.Callback(), nullptr));

    bridge->SetUser("");
    client->answers["/api/"] = {HttpRequestError::SUCCESS, 200, DataStore};
    auto noUser = std::make_shared<ConfigRetriever>(client, false);
    ASSERT_TRUE(noUser->Execute(bridge, waiter.Callback(), nullptr));

    // A version 2 capable bridge turns the retriever to the small configuration for good.
    bridge->SetUser("k1");
    auto full = std::make_shared<ConfigRetriever>(client, false);
    bridge->SetModelId("KWZ002");
    bridge->SetSwversion("1962097030");
    ASSERT_TRUE(full->Execute(bridge, waiter.Callback(), nullptr));
    bridge->SetSwversion("");
    ASSERT_TRUE(full->Execute(bridge, waiter.Callback(), nullptr));
    EXPECT_EQ(client->Requests(),
        (std::vector<std::string>{"GET /api/config/", "GET /api/", "GET /api/config/", "GET /api/config/"}));
}

TEST_F(ConfigRetrieverTest, FailuresAndTheOwnClaimOnTheStream)
{
    struct Case {
        const char* name;
        Answer answer;
        bool validIp;
    } cases[] = {
        {"transport error", {HttpRequestError::TIMEOUT, 0, ""}, false},
        {"not JSON", {HttpRequestError::SUCCESS, 200, "<html/>"}, false},
        // The status is not looked at: the body decides.
        {"error status with data", {HttpRequestError::SUCCESS, 500, DataStore}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto own = std::make_shared<Bridge>("", "127.0.0.1", true, std::make_shared<BridgeSettings>());
        own->SetUser("k1");
        auto group = std::make_shared<Group>();
        group->SetId("1");
        group->SetActive(true);
        group->SetOwner("k1");
        own->GetGroups()->push_back(group);
        own->SetSelectedGroup("1");
        client->answers["/api/k1/"] = c.answer;
        auto retriever = std::make_shared<ConfigRetriever>(client, false);
        ResultWaiter result;
        ASSERT_TRUE(retriever->Execute(own, result.Callback(), nullptr));
        ASSERT_EQ(result.Calls(), 1);
        EXPECT_EQ(own->IsValidIp(), c.validIp);
        if (result.Result() == OPERATION_FAILED) {
            // A copy of the area takes its place in the record.
            const GroupPtr released = own->FindGroup("1");
            ASSERT_TRUE(released);
            EXPECT_FALSE(released->IsActive());
            EXPECT_EQ(released->GetOwner(), "");
        }
        EXPECT_EQ(result.Result() == OPERATION_SUCCESS, c.validIp);
    }
}

TEST_F(ConfigRetrieverTest, RefusedRequestFailsAndFreesTheRetriever)
{
    client->answers["/api/k1/"].refuse = true;
    auto retriever = std::make_shared<ConfigRetriever>(client, false);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ASSERT_EQ(waiter.Calls(), 1);
    EXPECT_EQ(waiter.Result(), OPERATION_FAILED);
    client->answers["/api/k1/"].refuse = false;
    EXPECT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
}

TEST_F(ConfigRetrieverTest, CancelledRequestReportsNothingAndFreesTheRetriever)
{
    client->answers["/api/k1/"] = {HttpRequestError::CANCELED, 0, ""};
    auto retriever = std::make_shared<ConfigRetriever>(client, false);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    EXPECT_EQ(waiter.Calls(), 0);
    EXPECT_EQ(bridge->GetLastHttpErrorCode(), HttpRequestError::CANCELED);
    client->answers["/api/k1/"] = {HttpRequestError::SUCCESS, 200, DataStore};
    EXPECT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    EXPECT_EQ(waiter.Calls(), 1);
}

TEST_F(ConfigRetrieverTest, BusyRetrieverRefusesAndReleasedOneNeverCallsBack)
{
    auto late = std::make_shared<LateAnsweringClient>();
    auto retriever = std::make_shared<ConfigRetriever>(late, false);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), nullptr));
    ResultWaiter second;
    EXPECT_FALSE(retriever->Execute(bridge, second.Callback(), nullptr));
    retriever.reset();
    support::HttpResponse response(200, DataStore);
    late->kept(HttpRequestError(), response);
    EXPECT_EQ(waiter.Calls(), 0);
    EXPECT_EQ(second.Calls(), 0);
}

TEST_F(ConfigRetrieverTest, ResultCallbackMayStartTheNextRetrieval)
{
    auto retriever = std::make_shared<ConfigRetriever>(client, false);
    bool nested = true;
    ASSERT_TRUE(retriever->Execute(bridge, [&](OperationResult, std::shared_ptr<Bridge> result) {
        nested = retriever->Execute(result, nullptr, nullptr);
    }, nullptr));
    EXPECT_FALSE(nested);
}

} // namespace
