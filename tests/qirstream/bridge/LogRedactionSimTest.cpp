#include "BridgeSimSupport.h"
#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "support/http/LogRedaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qirstream {
namespace {

using corvane::test::SimBridge;

// The redaction that guards the HTTP debug lines, over what a bridge really answers: no
// application key or client key may survive it, whether it stands as a value, as a member name
// (the version 1 application list) or in the URL.
TEST(LogRedactionSimTest, NoKeySurvivesInRealBridgeAnswers) {
    SimBridge& sim = SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    sim.Reset();
    const support::JSONNode state = sim.State();
    ASSERT_GT(state.get("areas").size(), 0u);
    const std::string area = state.get("areas").at(0).get("id").as_string();
    // Streaming: the area's stream names its owner by key.
    ASSERT_EQ(sim.Control("POST", "/control/entertainment/" + area,
                          std::string(R"({"owner":")") + corvane::test::simUser + "\"}"),
              200);

    std::vector<std::string> secrets;
    const support::JSONNode streaming = sim.State();
    for (const auto& application : streaming.get("applications")) {
        secrets.push_back(application.get("username").as_string());
        ASSERT_FALSE(secrets.back().empty());
    }
    secrets.push_back(corvane::test::simClientKey);
    ASSERT_FALSE(secrets.empty());

    BridgeHttpClient client{std::make_shared<HttpClient>()};
    auto v1 = corvane::test::PairedBridge(sim, false);
    auto v2 = corvane::test::PairedBridge(sim, true);
    const std::string api = v1->GetApiUrl(false, false);
    const std::string v2Root = v2->GetApiUrl(true, false);
    const std::vector<std::pair<std::shared_ptr<Bridge>, std::string>> requests = {
        {v1, api},
        {v1, api + "/config"},
        {v1, api + "/groups"},
        {v1, api + "/groups/" + area},
        {v1, api + "/scenes"},
        {v2, v2Root},
        {v2, v2Root + "/entertainment_configuration"},
    };
    bool keySeenInAnAnswer = false;
    for (const auto& [bridge, url] : requests) {
        SCOPED_TRACE(support::redact_url(url));
        const auto answer = client.ExecuteHttpRequest(bridge, "GET", url, "", false, {});
        ASSERT_TRUE(answer && answer->GetSuccess());
        ASSERT_EQ(answer->GetStatusCode(), 200);
        const std::string body = answer->GetResponse();
        const std::string loggedUrl = support::redact_url(url);
        const std::string loggedBody = support::redact_body(body);
        for (const std::string& secret : secrets) {
            keySeenInAnAnswer = keySeenInAnAnswer || body.find(secret) != std::string::npos;
            EXPECT_EQ(loggedBody.find(secret), std::string::npos) << loggedBody;
            EXPECT_EQ(loggedUrl.find(secret), std::string::npos) << loggedUrl;
        }
    }
    // The answers did carry keys (as whitelist names and the stream owner).
    EXPECT_TRUE(keySeenInAnAnswer);
}

}  // namespace
}  // namespace qirstream
