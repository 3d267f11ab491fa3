// A device that announces more than any bridge holds: the model keeps each resource type up to its
// bound and says what it left out (once a minute, however often), keeps what it reads of a resource
// and not a member of any size that it does not read, and every type filled to its bound costs
// the process little, however the resources are written.

#include "ResultWaiter.h"
#include "ScriptedBridgeHttpClient.h"
#include "common/events/BoundsFillMessages.h"
#include "common/wait/Eventually.h"

#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "qirstream/retrieval/ResourceLimits.h"
#include "qirstream/retrieval/ResourceShape.h"
#include "qirstream/retrieval/ResourceTextLimit.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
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

// A scripted bridge whose event stream, when `next` is set, sends the messages `next` makes, one
// report each, until it makes an empty one: a fill of hundreds of megabytes is never held whole.
class GeneratedStreamClient : public ScriptedBridgeHttpClient {
public:
    int ExecuteHttpRequestAsync(std::shared_ptr<Bridge> bridge, const std::string& method, const std::string& url,
                                const std::string& body, ResponseCallback callback, bool eventStream,
                                PrepareCallback prepare) override {
        if (!eventStream || !next) {
            return ScriptedBridgeHttpClient::ExecuteHttpRequestAsync(bridge, method, url, body, std::move(callback),
                                                                     eventStream, std::move(prepare));
        }
        const HttpRequestError chunk("request on going stream", HttpRequestError::SUCCESS);
        for (std::string message = next(); !message.empty(); message = next()) {
            support::HttpResponse response;
            response.set_status_code(200);
            response.set_body(std::move(message));
            callback(chunk, response);
        }
        return 1;
    }

    // Set before the run starts.
    std::function<std::string()> next;
};

// A bridge with one lamp and one zone, then an event stream whose first report carries `events`
// (or, with RunWithStream, the whole text of `stream`).
class ResourceBoundsTest : public ::testing::Test {
protected:
    using Applied = std::function<bool(const Bridge&, const std::string&)>;

    // Returns the retriever's bridge once `applied` holds of it and of the log.
    std::shared_ptr<Bridge> RunWithEvents(const std::string& events, const Applied& applied) {
        return RunWithStream("data: " + events + "\n\n", applied);
    }

    std::shared_ptr<Bridge> RunWithStream(const std::string& stream, const Applied& applied) {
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
        client->answers["/eventstream/vorn/v2"] = {HttpRequestError::SUCCESS, 200, stream};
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
    std::shared_ptr<GeneratedStreamClient> client = std::make_shared<GeneratedStreamClient>();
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

TEST_F(ResourceBoundsTest, AFloodOfMessagesOverTheBoundsIsLoggedOncePerType) {
    std::vector<std::string> scenes;
    for (std::size_t number = 1; number <= ResourceLimits::MaxScenes + 10; ++number) {
        scenes.push_back(SceneText(static_cast<int>(number)));
    }
    std::string stream = R"(data: [{"type":"add","data":[)" + Joined(scenes) + "]}]\n\n";
    // 99 more messages, each with 10 scenes and 10 lamps over the bounds.
    for (int message = 1; message < 100; ++message) {
        std::vector<std::string> resources;
        for (int number = 0; number < 10; ++number) {
            resources.push_back(SceneText(100000 + message * 10 + number));
            resources.push_back(LightText(100000 + message * 10 + number));
        }
        if (message == 1) {
            for (std::size_t number = 1; number < ResourceLimits::MaxLights; ++number) {
                resources.push_back(LightText(static_cast<int>(number)));
            }
        }
        stream += R"(data: [{"type":"add","data":[)" + Joined(resources) + "]}]\n\n";
    }
    stream += R"(data: [{"type":"add","data":[)" + ZoneText(9999) + "]}]\n\n";
    const std::shared_ptr<Bridge> live = RunWithStream(
        stream, [](const Bridge& record, const std::string&) { return record.FindZone("z9999") != nullptr; });
    ASSERT_TRUE(live);
    EXPECT_EQ(ScenesHeld(*live), ResourceLimits::MaxScenes);
    const std::string log = warnings.Text();
    const auto lines = [&log](const std::string& text) {
        std::size_t count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(lines("scene resources left out"), 1u) << log;
    EXPECT_EQ(lines("10 scene resources left out: the model keeps at most 2048"), 1u) << log;
    EXPECT_EQ(lines("light resources left out"), 1u) << log;
}

TEST_F(ResourceBoundsTest, AChannelNamesNoLampThatTheBoundLeftOut) {
    const std::size_t leftOut = ResourceLimits::MaxLights + 3;
    std::vector<std::string> lights;
    for (std::size_t number = 1; number <= ResourceLimits::MaxLights + 5; ++number) {
        lights.push_back(LightText(static_cast<int>(number)));
    }
    const auto device = [](std::size_t light) {
        const std::string n = std::to_string(light);
        return R"({"id":"d)" + n + R"(","type":"device","services":[{"rid":"l)" + n + R"(","rtype":"light"},)" +
               R"({"rid":"e)" + n + R"(","rtype":"entertainment"}]})";
    };
    const auto member = [](std::size_t light) { return R"({"service":{"rid":"e)" + std::to_string(light) + R"("}})"; };
    const std::string channel = R"({"channel_id":%,"position":{"x":0,"y":0,"z":0},"members":[%]})";
    const auto channelOf = [&channel](int id, const std::string& members) {
        std::string text = channel;
        text.replace(text.find('%'), 1, std::to_string(id));
        return text.replace(text.find('%'), 1, members);
    };
    const std::string area =
        R"({"id":"a1","type":"entertainment_configuration","metadata":{"name":"Area"},"status":"inactive",)"
        R"("locations":{"service_locations":[{"service":{"rid":"e5"}},{"service":{"rid":"e)" +
        std::to_string(leftOut) + R"("}}]},"channels":[)" + channelOf(0, member(5)) + "," +
        channelOf(1, member(leftOut)) + "," + channelOf(2, member(leftOut) + "," + member(5)) + "]}";
    const std::string events = R"([{"type":"add","data":[)" + device(5) + "," + device(leftOut) +
                               R"(]},{"type":"add","data":[)" + Joined(lights) + R"(]},{"type":"add","data":[)" +
                               area + "]}]";
    const std::shared_ptr<Bridge> live =
        RunWithEvents(events, [](const Bridge& record, const std::string&) { return record.FindGroup("a1") != nullptr; });
    ASSERT_TRUE(live);
    const GroupPtr group = live->FindGroup("a1");
    ASSERT_EQ(group->GetPhysicalLights()->size(), 1u);
    EXPECT_EQ(group->GetPhysicalLights()->front()->GetId(), "l5");
    EXPECT_EQ(*group->GetChannelToPhysicalLightsMap(),
              (ChannelToPhysicalLightsMap{{"0", {"l5"}}, {"1", {}}, {"2", {"l5"}}}));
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
    // The lines are written once the whole message is applied, after the zone has come.
    const std::shared_ptr<Bridge> live = RunWithEvents(events, [](const Bridge& record, const std::string& log) {
        return record.FindZone("z9") != nullptr && log.find("members that are not read dropped") != std::string::npos &&
               log.find("resources left out: larger than") != std::string::npos;
    });
    ASSERT_TRUE(live);
    const ZonePtr zone = live->FindZone("z9");
    ASSERT_TRUE(zone);
    std::vector<std::string> kept;
    const LightListPtr lights = zone->GetPhysicalLights();
    for (const LightPtr& light : *lights) {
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

// The process's resident memory once the allocator has handed back the pages it holds free.
long long ResidentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct FillCase {
    const char* name;
    corvane::test::BoundsFillMessages::Filler filler;
    // The lamps each zone, area (its locations and its channels) and scene keeps.
    std::size_t zoneLamps;
    std::size_t areaLamps;
    std::size_t sceneLamps;
    // The scenes kept within the lamps the scenes keep together.
    std::size_t scenes;
    // The line of the bound that leaves the other scenes out, if any.
    const char* sceneLine;
    // Every holder names lamp 1, whose device's model id is longer than any text the model keeps.
    bool oneLongLamp = false;
};

void PrintTo(const FillCase& fillCase, std::ostream* out) {
    *out << fillCase.name;
}

class ResourceBoundsFillTest : public ResourceBoundsTest, public ::testing::WithParamInterface<FillCase> {};

// Every resource names lamps, as a hostile bridge's would, and every device lists services to the
// bound, its lamp's last: each lookup of a lamp's device is made against the whole fill. Its lists
// hold what the model keeps of them.
TEST_P(ResourceBoundsFillTest, EveryTypeFilledToItsBoundCostsLittleMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory and quarantine grow with every allocation";
#endif
    const FillCase& fillCase = GetParam();
    // Beside the retrieval's lamp l0 and zone z0, whose are the scenes.
    const std::size_t lamps = ResourceLimits::MaxLights - 1;
    corvane::test::BoundsFillMessages fill({ResourceLimits::MaxDevices, ResourceLimits::MaxZigbeeConnectivities,
                                            ResourceLimits::MaxEntertainments, lamps, ResourceLimits::MaxZones - 1,
                                            ResourceLimits::MaxEntertainmentConfigurations, ResourceLimits::MaxScenes},
                                           {ResourceShape::MaxServices, ResourceShape::MaxGradientPoints,
                                            ResourceShape::MaxZoneLamps, ResourceShape::MaxListEntries,
                                            ResourceShape::MaxAreaEntries, ResourceShape::MaxListEntries},
                                           "z0", ResourceLimits::MaxResourceBytes - 512, fillCase.filler);
    std::atomic<long long> before{0};
    std::atomic<long long> after{0};
    std::atomic<bool> sent{false};
    const auto start = std::chrono::steady_clock::now();
    client->next = [&]() {
        if (before == 0) {
            before = ResidentBytes();
        }
        const std::string message = fill.Next();
        if (message.empty()) {
            after = ResidentBytes();
            sent = true;
            return message;
        }
        return "data: " + message + "\n\n";
    };
    const std::shared_ptr<Bridge> live = RunWithStream("", [](const Bridge&, const std::string&) { return true; });
    ASSERT_TRUE(live);
    // Some 400 MB of events, taken in in about 12 s on an idle machine.
    ASSERT_TRUE(corvane::test::Eventually([&] { return sent.load(); }, std::chrono::seconds(100)));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long grown = after - before;
    std::cout << "[ memory   ] " << grown / (1024 * 1024) << " MB more after the fill, applied in " << seconds << " s"
              << std::endl;
    EXPECT_LT(grown, 200LL * 1024 * 1024) << before / (1024 * 1024) << " MB before the fill, "
                                          << after / (1024 * 1024) << " MB after";
    // The fill took effect: every type is held to its bound, the lamps and their links with it,
    // in the last of each type as in the first.
    EXPECT_EQ(live->GetZones()->size(), ResourceLimits::MaxZones);
    EXPECT_EQ(live->GetGroups()->size(), ResourceLimits::MaxEntertainmentConfigurations);
    EXPECT_EQ(ScenesHeld(*live), fillCase.scenes);
    if (fillCase.sceneLine) {
        EXPECT_NE(warnings.Text().find(fillCase.sceneLine), std::string::npos) << warnings.Text();
    }
    const auto lampOf = [&](std::size_t n) {
        return "l" + std::to_string(fillCase.oneLongLamp ? 1 : (n - 1) % lamps + 1);
    };
    const auto cut = [](const std::string& text) {
        return text + std::string(ResourceTextLimit::MaxTextCharacters - text.size(), 'x');
    };
    const std::string model = fillCase.oneLongLamp ? cut("CVLB03") : "CVLB03";
    const std::string archetype = fillCase.oneLongLamp ? cut("classic_bulb") : "";
    for (const std::size_t n : {std::size_t{1}, ResourceLimits::MaxZones - 1}) {
        const LightListPtr zoneLights = live->FindZone("z" + std::to_string(n))->GetPhysicalLights();
        ASSERT_EQ(zoneLights->size(), fillCase.zoneLamps) << "z" << n;
        EXPECT_EQ(zoneLights->front()->GetId(), lampOf(n));
        EXPECT_TRUE(zoneLights->front()->IsReachable());
        EXPECT_EQ(zoneLights->front()->GetModel(), model);
        EXPECT_EQ(zoneLights->front()->GetArchetype(), archetype);
    }
    for (const std::size_t n : {std::size_t{1}, ResourceLimits::MaxEntertainmentConfigurations}) {
        const GroupPtr area = live->FindGroup("a" + std::to_string(n));
        const std::string lamp = lampOf(n);
        ASSERT_EQ(area->GetPhysicalLights()->size(), fillCase.areaLamps) << "a" << n;
        EXPECT_EQ(area->GetPhysicalLights()->front()->GetId(), lamp);
        EXPECT_EQ(area->GetChannelToPhysicalLightsMap()->size(), fillCase.areaLamps);
        EXPECT_EQ(area->GetChannelToPhysicalLightsMap()->at("0").front(), lamp);
    }
    for (const std::size_t n : {std::size_t{1}, fillCase.scenes}) {
        if (fillCase.scenes == 0) {
            break;
        }
        const ScenePtr scene = live->FindZone("z0")->GetScene("s" + std::to_string(n));
        ASSERT_TRUE(scene) << "s" << n;
        ASSERT_EQ(scene->GetLights()->size(), fillCase.sceneLamps) << "s" << n;
        EXPECT_EQ(scene->GetLights()->front()->GetId(), lampOf(n));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fillers, ResourceBoundsFillTest,
    ::testing::Values(
        FillCase{"TinyNestedMembers", corvane::test::BoundsFillMessages::Filler::TinyMembers, 1, 1, 1,
                 ResourceLimits::MaxScenes, nullptr},
        FillCase{"ReadLists", corvane::test::BoundsFillMessages::Filler::ReadLists, ResourceShape::MaxZoneLamps,
                 ResourceShape::MaxAreaEntries, ResourceShape::MaxListEntries,
                 ResourceLimits::MaxSceneLamps / ResourceShape::MaxListEntries,
                 "scene resources left out: together they keep at most 32768 lamps"},
        // The scenes name themselves and their image by ids longer than any bridge's: none is kept.
        FillCase{"LongTexts", corvane::test::BoundsFillMessages::Filler::LongTexts, ResourceShape::MaxZoneLamps,
                 ResourceShape::MaxAreaEntries, 0, 0, "scene resources left out: an id is longer than 64 bytes",
                 true}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirstream
