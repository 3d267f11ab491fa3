// A device that announces more than any bridge holds: the model keeps each resource type up to its
// bound and says what it left out, keeps what it reads of a resource and not a member of any size
// that it does not read, and a message of many light updates stays as cheap as what it changes.

#include "ResultWaiter.h"
#include "ScriptedBridgeHttpClient.h"
#include "common/wait/Eventually.h"

#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "qirstream/retrieval/ResourceLimits.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qirstream {
namespace {

using support::HttpRequestError;
using test::ResultWaiter;
using test::ScriptedBridgeHttpClient;

// The warnings the retriever writes while it lives.
class WarningLines {
public:
    WarningLines() {
        support::log::Log::instance.set_sink([this](const std::string& message, support::log::LogLevel level) {
            if (level == support::log::LogLevel::Warning) {
                std::lock_guard<std::mutex> lock(mutex);
                text += message + "\n";
            }
        });
    }
    ~WarningLines() { support::log::Log::instance.set_sink({}); }
    std::string Text() const {
        std::lock_guard<std::mutex> lock(mutex);
        return text;
    }

private:
    mutable std::mutex mutex;
    std::string text;
};

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

std::string LightText(int number, const std::string& extra = "") {
    return R"({"id":"l)" + std::to_string(number) + R"(","id_v1":"/lights/)" + std::to_string(number) +
           R"(","type":"light","metadata":{"name":"Lamp"},"on":{"on":true},"dimming":{"brightness":40})" + extra + "}";
}

std::string ZoneText(int number) {
    return R"({"id":"z)" + std::to_string(number) + R"(","id_v1":"/groups/)" + std::to_string(number) +
           R"(","type":"zone","metadata":{"name":"Zone"},"children":[{"rid":"l0","rtype":"light"}]})";
}

std::string AreaText(int number) {
    return R"({"id":"a)" + std::to_string(number) +
           R"(","type":"entertainment_configuration","metadata":{"name":"Area"},"status":"inactive"})";
}

std::string SceneText(int number) {
    return R"({"id":"s)" + std::to_string(number) + R"(","id_v1":"/scenes/)" + std::to_string(number) +
           R"(","type":"scene","metadata":{"name":"Scene"},"group":{"rid":"z0","rtype":"zone"},"actions":[]})";
}

// A bridge with one lamp and one zone, then an event stream whose first report carries `events`.
class ResourceBoundsTest : public ::testing::Test {
protected:
    // Returns the retriever's bridge once `applied` holds of it and of the log.
    std::shared_ptr<Bridge> RunWithEvents(const std::string& events,
                                          const std::function<bool(const Bridge&, const std::string&)>& applied) {
        client->answers["/api/k1/config"] = {HttpRequestError::SUCCESS, 200, R"({"whitelist": {}})"};
        client->answers["/auth/v1"] = {HttpRequestError::SUCCESS, 200, "", {{"Qir-Application-Id", "my-app"}}};
        client->answers["/vorn/v2/resource/light"] = {HttpRequestError::SUCCESS, 200,
                                                      R"({"data":[)" + LightText(0) + "]}"};
        client->answers["/vorn/v2/resource/zone"] = {HttpRequestError::SUCCESS, 200,
                                                     R"({"data":[)" + ZoneText(0) + "]}"};
        for (const char* type :
             {"device", "zigbee_connectivity", "entertainment", "bridge", "entertainment_configuration", "scene"}) {
            client->answers[std::string("/vorn/v2/resource/") + type] = {HttpRequestError::SUCCESS, 200,
                                                                         R"({"data":[]})"};
        }
        client->answers["/eventstream/vorn/v2"] = {HttpRequestError::SUCCESS, 200, "data: " + events + "\n\n"};
        EXPECT_TRUE(retriever->Execute(bridge, waiter.Callback(), [](const FeedbackMessage&) {}));
        EXPECT_TRUE(waiter.WaitFor(1));
        EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
        const std::shared_ptr<Bridge> live = waiter.ResultBridge();
        // The stream's first report opens the run's result before its message is applied.
        EXPECT_TRUE(live && corvane::test::Eventually([&] { return applied(*live, warnings.Text()); }));
        return live;
    }

    WarningLines warnings;
    std::shared_ptr<Bridge> bridge =
        std::make_shared<Bridge>("A1B2C3FFFE123456", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    std::shared_ptr<ScriptedBridgeHttpClient> client = std::make_shared<ScriptedBridgeHttpClient>();
    std::shared_ptr<BridgeConfigRetriever> retriever = std::make_shared<BridgeConfigRetriever>(client, false);
    ResultWaiter waiter;

    void SetUp() override {
        bridge->SetModelId("KWZ003");
        bridge->SetSwversion("1972004020");
        bridge->SetUser("k1");
        bridge->SetIsAuthorized(true);
        bridge->SetIsValidIp(true);
    }
};

struct BoundCase {
    const char* type;
    std::size_t limit;
    // Held before the message: the retrieval's zone.
    std::size_t before;
    std::string (*resource)(int);
    std::size_t (*held)(const Bridge&);
};

std::size_t ZonesHeld(const Bridge& bridge) {
    return bridge.GetZones()->size();
}

std::size_t AreasHeld(const Bridge& bridge) {
    return bridge.GetGroups()->size();
}

std::size_t ScenesHeld(const Bridge& bridge) {
    return bridge.FindZone("z0")->GetScenes()->size();
}

TEST_F(ResourceBoundsTest, EachTypeIsKeptUpToItsBoundAndWhatIsLeftOutIsLogged) {
    const BoundCase cases[] = {
        {"zone", ResourceLimits::MaxZones, 1, ZoneText, ZonesHeld},
        {"entertainment_configuration", ResourceLimits::MaxEntertainmentConfigurations, 0, AreaText, AreasHeld},
        {"scene", ResourceLimits::MaxScenes, 0, SceneText, ScenesHeld},
    };
    std::string events = "[";
    for (const BoundCase& bound : cases) {
        std::vector<std::string> adds;
        for (std::size_t number = 1; number <= bound.limit - bound.before + 10; ++number) {
            adds.push_back(bound.resource(static_cast<int>(number)));
        }
        events += std::string(events.size() > 1 ? "," : "") + R"({"type":"add","data":[)" + Joined(adds) + "]}";
    }
    std::vector<std::string> lights;
    // Beside the retrieval's lamp.
    for (std::size_t number = 1; number <= ResourceLimits::MaxLights - 1 + 10; ++number) {
        lights.push_back(LightText(static_cast<int>(number)));
    }
    events += R"(,{"type":"add","data":[)" + Joined(lights) + "]}]";
    const std::shared_ptr<Bridge> live = RunWithEvents(events, [](const Bridge&, const std::string& log) {
        return log.find("zone resources left out") != std::string::npos;
    });
    ASSERT_TRUE(live);
    for (const BoundCase& bound : cases) {
        EXPECT_EQ(bound.held(*live), bound.limit) << bound.type;
        EXPECT_NE(warnings.Text().find("10 " + std::string(bound.type) +
                                       " resources left out: the model keeps at most " + std::to_string(bound.limit)),
                  std::string::npos)
            << bound.type << ":\n"
            << warnings.Text();
    }
    // The zone held first (z0) is one of those kept; the last ones announced are not.
    EXPECT_TRUE(live->FindZone("z0"));
    EXPECT_FALSE(live->FindZone("z" + std::to_string(ResourceLimits::MaxZones + 9)));
    EXPECT_NE(warnings.Text().find("10 light resources left out"), std::string::npos) << warnings.Text();
}

TEST_F(ResourceBoundsTest, UnknownMembersAreKeptUpToTheirBoundAndAHugeResourceIsLeftOut) {
    const std::string small = R"(,"mode":"normal")";
    const std::string large = R"(,"extra":")" + std::string(ResourceLimits::MaxUnknownMemberBytes, 'x') + "\"";
    const std::string huge = R"(,"gradient":{"points":[)" +
                             Joined(std::vector<std::string>(ResourceLimits::MaxResourceBytes / 30,
                                                             R"({"color":{"xy":{"x":0.1,"y":0.2}}})")) +
                             "]}";
    // Zones list the lights as they stand in the store: what a zone's light shows is what was kept.
    const std::string events = R"([{"type":"add","data":[)" + LightText(1, small) + "," + LightText(2, large) + "," +
                               LightText(3, huge) + R"(]},{"type":"add","data":[{"id":"z9","id_v1":"/groups/9",)" +
                               R"("type":"zone","metadata":{"name":"Z"},"children":[{"rid":"l1","rtype":"light"},)" +
                               R"({"rid":"l2","rtype":"light"},{"rid":"l3","rtype":"light"}]}]}])";
    const std::shared_ptr<Bridge> live = RunWithEvents(
        events, [](const Bridge& record, const std::string&) { return record.FindZone("z9") != nullptr; });
    ASSERT_TRUE(live);
    const ZonePtr zone = live->FindZone("z9");
    ASSERT_TRUE(zone);
    std::vector<std::string> kept;
    for (const LightPtr& light : *zone->GetPhysicalLights()) {
        kept.push_back(light->GetId());
    }
    // The lamp with the large member is kept without it; the huge one is not kept at all.
    EXPECT_EQ(kept, (std::vector<std::string>{"l1", "l2"}));
    EXPECT_NE(warnings.Text().find("1 light members that are not read dropped: larger than 1024 bytes"),
              std::string::npos)
        << warnings.Text();
    EXPECT_NE(warnings.Text().find("1 light resources left out: larger than 65536 bytes"), std::string::npos)
        << warnings.Text();
}

}  // namespace
}  // namespace qirstream
