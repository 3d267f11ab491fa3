// Every writer of a bridge record that other threads read, run while other threads copy the record
// and walk it as the program does (URLs, areas, channels, zones, scenes): each copy is whole and
// consistent, and the record ends as the writer left it. One row per writer: a search that moves
// the bridge, the version 1 activation error that drops the area, the owner lookup, an "add" of an
// id the record holds, and an area update.

#include "../bridge/BridgeSimSupport.h"
#include "ResultWaiter.h"
#include "ScriptedBridgeHttpClient.h"
#include "common/wait/Eventually.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/bridge/HttpRequestInfo.h"
#include "qirstream/bridge/StreamStarter.h"
#include "qirstream/model/QirStreamData.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qirstream {
namespace {

using corvane::test::SimBridge;
using qirstream::test::ResultWaiter;
using namespace std::chrono_literals;

constexpr int kReaders = 4;

// One writer of a row: the record, what changes it, what a whole copy shows, and how it ends.
struct WriterCase {
    std::shared_ptr<Bridge> live;
    std::function<void()> write;
    // Empty for a whole copy, else what is wrong with it.
    std::function<std::string(const Bridge&)> fault;
    std::function<void(const Bridge&)> finally;
    // What the writer needs alive while it runs (a retriever and its client).
    std::shared_ptr<void> keep;
};

// Reads everything the program reads of a record. Each list is held while it is walked.
void Walk(const Bridge& bridge) {
    std::size_t seen = bridge.GetBaseUrl().size() + bridge.GetApiUrl(false, false).size();
    seen += static_cast<std::size_t>(bridge.GetStatus()) + bridge.GetUser().size() + bridge.GetClientKey().size();
    const GroupListPtr groups = bridge.GetGroups();
    for (const GroupPtr& group : *groups) {
        seen += group->GetName().size() + group->GetOwner().size() + group->GetOwnerName().size();
        const LightListPtr channels = group->GetLights();
        for (const LightPtr& channel : *channels) {
            seen += group->GetPhysicalLightsForChannel(channel).size();
        }
    }
    const ZoneListPtr zones = bridge.GetZones();
    for (const ZonePtr& zone : *zones) {
        const SceneListPtr scenes = zone->GetScenes();
        for (const ScenePtr& scene : *scenes) {
            seen += scene->GetName().size() + scene->GetLights()->size();
        }
    }
    EXPECT_GT(seen, 0u);
}

struct RaceOutcome {
    int copies = 0;
    int broken = 0;
    std::string firstFault;
};

// Runs the writer while the readers copy the live record and walk both.
RaceOutcome RunWhileOthersCloneAndWalk(const WriterCase& writer) {
    std::atomic<bool> writing{true};
    std::atomic<int> started{0};
    std::mutex outcomeMutex;
    RaceOutcome outcome;
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        readers.emplace_back([&] {
            int copies = 0;
            do {
                const std::shared_ptr<Bridge> copy = writer.live->Clone();
                Walk(*writer.live);
                Walk(*copy);
                const std::string fault = writer.fault(*copy);
                if (++copies == 1) {
                    ++started;
                }
                if (!fault.empty()) {
                    std::lock_guard<std::mutex> lock(outcomeMutex);
                    ++outcome.broken;
                    outcome.firstFault = outcome.firstFault.empty() ? fault : outcome.firstFault;
                }
            } while (writing);
            std::lock_guard<std::mutex> lock(outcomeMutex);
            outcome.copies += copies;
        });
    }
    // The writer begins once every reader is copying.
    EXPECT_TRUE(corvane::test::Eventually([&] { return started == kReaders; }, 10s));
    writer.write();
    writing = false;
    for (std::thread& reader : readers) {
        reader.join();
    }
    return outcome;
}

// A paired record of a bridge at `ipAddress`, known and valid as the bridge file keeps it.
std::shared_ptr<Bridge> KnownBridge(const std::string& ipAddress, const std::string& port, bool vornV2) {
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetIpAddress(ipAddress);
    bridge->SetSslPort(port);
    bridge->SetId(corvane::test::simBridgeId);
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.62.0");
    bridge->SetSwversion(vornV2 ? "1962097030" : "");
    bridge->SetUser(corvane::test::simUser);
    bridge->SetClientKey(corvane::test::simClientKey);
    bridge->SetIsAuthorized(true);
    bridge->SetIsValidIp(true);
    return bridge;
}

WriterCase SearchMovesTheBridge() {
    auto data = std::make_shared<QirStreamData>(std::make_shared<BridgeSettings>());
    WriterCase row;
    row.live = KnownBridge("192.168.178.20", "8443", false);
    data->SetActiveBridge(row.live);
    row.keep = data;
    // Addresses of other lengths, so that a text written in place moves to new memory.
    const std::vector<std::shared_ptr<Bridge>> found = {KnownBridge("10.0.0.7", "", false),
                                                        KnownBridge("172.16.254.199", "44300", false)};
    row.write = [data, found] {
        for (int search = 0; search < 20000; ++search) {
            auto results = std::make_shared<BridgeList>(1, found[search % 2]);
            ASSERT_TRUE(data->UpdateFromSearch(results));
        }
    };
    row.fault = [](const Bridge& copy) {
        const std::string url = copy.GetBaseUrl();
        const bool whole =
            url == "https://192.168.178.20:8443" || url == "https://10.0.0.7" || url == "https://172.16.254.199:44300";
        return whole ? std::string() : "a URL of two addresses: " + url;
    };
    row.finally = [](const Bridge& live) { EXPECT_EQ(live.GetBaseUrl(), "https://172.16.254.199:44300"); };
    return row;
}

// A version 1 bridge that refuses every start: the area is not available (error type 3).
class AreaUnavailableClient : public test::ScriptedBridgeHttpClient {
public:
    std::shared_ptr<HttpRequestInfo> ExecuteHttpRequest(std::shared_ptr<Bridge>, const std::string& method,
                                                        const std::string& url, const std::string& body, bool,
                                                        PrepareCallback) override {
        auto request = std::make_shared<HttpRequestInfo>(method, url, body);
        request->SetSuccess(true);
        request->SetStatusCode(200);
        request->SetResponse(R"([{"error":{"type":3,"address":"/groups","description":"not available"}}])");
        return request;
    }
};

constexpr int kVersion1Areas = 20;

GroupListPtr Version1Areas() {
    auto groups = std::make_shared<GroupList>();
    for (int area = 0; area < kVersion1Areas; ++area) {
        auto group = std::make_shared<Group>();
        group->SetId(std::to_string(area));
        groups->push_back(group);
    }
    return groups;
}

// The first id a list holds twice (or of an empty entry), or "".
template <class List>
std::string RepeatedId(const List& list) {
    std::set<std::string> ids;
    for (const auto& item : list) {
        if (!item) {
            return "(empty entry)";
        }
        if (!ids.insert(item->GetId()).second) {
            return item->GetId();
        }
    }
    return {};
}

WriterCase Version1ActivationErrorDropsTheArea() {
    WriterCase row;
    row.live = KnownBridge("192.168.178.20", "", false);
    auto client = std::make_shared<AreaUnavailableClient>();
    row.keep = client;
    row.write = [live = row.live, client] {
        for (int start = 0; start < 1500; ++start) {
            live->SetGroups(Version1Areas());
            ASSERT_TRUE(live->SelectGroup(std::to_string(start % kVersion1Areas)));
            EXPECT_FALSE(StreamStarter(live, client).Start(false));
        }
    };
    row.fault = [](const Bridge& copy) {
        const std::string repeated = RepeatedId(*copy.GetGroups());
        return repeated.empty() ? std::string() : "an area listed twice: " + repeated;
    };
    row.finally = [](const Bridge& live) {
        EXPECT_EQ(live.GetGroups()->size(), static_cast<std::size_t>(kVersion1Areas - 1));
        EXPECT_FALSE(live.IsSelectedGroupFound());
    };
    return row;
}

// The simulator's bridge as a retriever keeps it current from its event stream.
struct LiveSimBridge {
    SimBridge& sim;
    std::shared_ptr<BridgeConfigRetriever> retriever;
    std::shared_ptr<Bridge> live;
    std::string area;
    std::string zone;
    std::string light;
};

std::shared_ptr<LiveSimBridge> StartLiveSimBridge() {
    SimBridge& sim = SimBridge::Get("one-area.json");
    EXPECT_TRUE(sim.Started());
    sim.Reset();
    auto client = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    auto bridge = std::make_shared<LiveSimBridge>(
        LiveSimBridge{sim, std::make_shared<BridgeConfigRetriever>(client, false), nullptr, sim.V2Id("areas", "200"),
                      sim.V2Id("zones", "1"), sim.V2Id("lights", "1")});
    ResultWaiter waiter;
    EXPECT_TRUE(bridge->retriever->Execute(corvane::test::PairedBridge(sim, true), waiter.Callback(),
                                           [](const FeedbackMessage&) {}));
    EXPECT_TRUE(waiter.WaitFor(1, 8s));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    bridge->live = waiter.ResultBridge();
    sim.ClearRequests();
    return bridge;
}

// Pushes the messages and waits until the live record shows what the last one announced.
void PushAndSettle(const LiveSimBridge& bridge, const std::vector<std::string>& messages,
                   const std::function<bool(const Bridge&)>& settled) {
    for (const std::string& message : messages) {
        ASSERT_EQ(bridge.sim.Control("POST", "/control/events", message), 200);
    }
    EXPECT_TRUE(corvane::test::Eventually([&] { return settled(*bridge.live); }, 30s));
}

WriterCase SimRow(const std::shared_ptr<LiveSimBridge>& bridge, std::vector<std::string> messages,
                  std::function<bool(const Bridge&)> settled) {
    WriterCase row;
    row.live = bridge->live ? bridge->live : std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    row.keep = bridge;
    row.write = [bridge, messages = std::move(messages), settled = std::move(settled)] {
        PushAndSettle(*bridge, messages, settled);
    };
    return row;
}

std::string AreaUpdate(const std::string& area, const std::string& members) {
    return R"({"id":")" + area + R"(","type":"entertainment_configuration",)" + members + "}";
}

std::string Message(const std::string& type, const std::vector<std::string>& resources) {
    std::string data;
    for (const std::string& resource : resources) {
        data += (data.empty() ? "" : ",") + resource;
    }
    return R"([{"type":")" + type + R"(","data":[)" + data + "]}]";
}

constexpr int kMessages = 60;
constexpr int kUpdatesPerMessage = 20;

// The name the simulator's applications list gives its one application.
constexpr const char* kSimAppName = "corvane#tests";
// The update after the others, by which a test knows they are all applied.
const std::string kLastUpdate = R"("metadata":{"name":"Last"},"status":"active","active_streamer":{"rid":")" +
                                std::string(corvane::test::simUser) + R"(","rtype":"auth_v1"})";

WriterCase OwnerLookupNamesTheStreamer() {
    const auto bridge = StartLiveSimBridge();
    // The area's streamer changes between the application the bridge lists and others it does not:
    // each of those asks the bridge for its applications, whose answer comes while the next
    // updates are applied.
    std::vector<std::string> messages;
    for (int message = 0; message < kMessages; ++message) {
        std::vector<std::string> updates;
        for (int update = 0; update < kUpdatesPerMessage; ++update) {
            const std::string owner = update % 2 == 1
                                          ? std::string(corvane::test::simUser)
                                          : "owner-" + std::to_string(message * kUpdatesPerMessage + update);
            updates.push_back(AreaUpdate(
                bridge->area, R"("status":"active","active_streamer":{"rid":")" + owner + R"(","rtype":"auth_v1"})"));
        }
        messages.push_back(Message("update", updates));
    }
    messages.push_back(Message("update", {AreaUpdate(bridge->area, kLastUpdate)}));
    WriterCase row = SimRow(bridge, messages, [area = bridge->area](const Bridge& live) {
        const GroupPtr group = live.FindGroup(area);
        return group && group->GetName() == "Last" && group->GetOwner() == corvane::test::simUser &&
               group->GetOwnerName() == kSimAppName;
    });
    row.fault = [area = bridge->area](const Bridge& copy) {
        const GroupPtr group = copy.FindGroup(area);
        if (!group) {
            return std::string("the area is gone");
        }
        const std::string owner = group->GetOwner();
        const std::string name = group->GetOwnerName();
        const bool named = owner == corvane::test::simUser ? name == kSimAppName : name.empty();
        return named ? std::string() : "the streamer " + owner + " named \"" + name + "\"";
    };
    row.finally = [bridge](const Bridge&) {
        int lookups = 0;
        for (const auto& request : bridge->sim.Requests()) {
            lookups += request.target.find("/config") != std::string::npos ? 1 : 0;
        }
        EXPECT_GT(lookups, 0) << "no owner lookup ran beside the events";
    };
    return row;
}

constexpr int kRepeats = 5;

WriterCase AddOfAKnownIdReplacesIt() {
    const auto bridge = StartLiveSimBridge();
    std::vector<std::string> messages;
    for (int message = 0; message < kMessages; ++message) {
        const std::string number = std::to_string(message);
        const std::vector<std::string> adds = {
            R"({"id":"dup-zone","id_v1":"/groups/90","type":"zone","metadata":{"name":"Zone )" + number +
                R"(","archetype":"computer"},"children":[{"rid":")" + bridge->light + R"(","rtype":"light"}]})",
            R"({"id":"dup-area","type":"entertainment_configuration","metadata":{"name":"Area )" + number +
                R"("},"configuration_type":"screen","status":"inactive"})",
            R"({"id":"dup-scene","id_v1":"/scenes/dup","type":"scene","metadata":{"name":"Scene )" + number +
                R"("},"group":{"rid":")" + bridge->zone + R"(","rtype":"zone"},"actions":[]})"};
        std::vector<std::string> repeated;
        for (int repeat = 0; repeat < kRepeats; ++repeat) {
            repeated.insert(repeated.end(), adds.begin(), adds.end());
        }
        messages.push_back(Message("add", repeated));
    }
    const std::string last = std::to_string(kMessages - 1);
    auto named = [zone = bridge->zone, last](const Bridge& record) {
        const ZonePtr added = record.FindZone("dup-zone");
        const GroupPtr area = record.FindGroup("dup-area");
        const ZonePtr sceneZone = record.FindZone(zone);
        const ScenePtr scene = sceneZone ? sceneZone->GetScene("dup-scene") : nullptr;
        return added && added->GetName() == "Zone " + last && area && area->GetName() == "Area " + last && scene &&
               scene->GetName() == "Scene " + last;
    };
    WriterCase row = SimRow(bridge, messages, named);
    row.fault = [zone = bridge->zone](const Bridge& copy) {
        const ZonePtr sceneZone = copy.FindZone(zone);
        for (const std::string& repeated : {RepeatedId(*copy.GetZones()), RepeatedId(*copy.GetGroups()),
                                            sceneZone ? RepeatedId(*sceneZone->GetScenes()) : std::string()}) {
            if (!repeated.empty()) {
                return "held twice: " + repeated;
            }
        }
        return std::string();
    };
    row.finally = [named](const Bridge& live) {
        EXPECT_TRUE(named(live));
        EXPECT_TRUE(named(*live.Clone()));
    };
    return row;
}

// An active area without an owner, or channels beside the map of another update, or "".
std::string AreaFault(const Bridge& copy, const std::string& areaId) {
    const GroupPtr area = copy.FindGroup(areaId);
    if (!area) {
        return "the area is gone";
    }
    if (area->IsActive() && area->GetOwner().empty()) {
        return "an active area without its owner";
    }
    std::set<std::string> channels;
    const LightListPtr lights = area->GetLights();
    for (const LightPtr& channel : *lights) {
        channels.insert(channel->GetId());
    }
    std::set<std::string> mapped;
    const ChannelToPhysicalLightsMapPtr map = area->GetChannelToPhysicalLightsMap();
    for (const auto& entry : *map) {
        mapped.insert(entry.first);
    }
    return channels == mapped ? std::string() : "channels beside the channel map of another update";
}

WriterCase GroupUpdateIsSwappedInWhole() {
    const auto bridge = StartLiveSimBridge();
    const std::string streamed =
        R"("status":"active","active_streamer":{"rid":")" + std::string(corvane::test::simAppId) +
        R"(","rtype":"auth_v1"},"channels":[{"channel_id":0,"position":{"x":-1,"y":1,"z":0},"members":[]},)"
        R"({"channel_id":1,"position":{"x":1,"y":1,"z":0},"members":[]},)"
        R"({"channel_id":2,"position":{"x":0,"y":0,"z":0},"members":[]}])";
    const std::string released =
        R"("status":"inactive","channels":[{"channel_id":7,"position":{"x":0,"y":1,"z":0},"members":[]}])";
    std::vector<std::string> messages;
    for (int message = 0; message < kMessages; ++message) {
        std::vector<std::string> updates;
        for (int update = 0; update < kUpdatesPerMessage; ++update) {
            updates.push_back(AreaUpdate(bridge->area, update % 2 == 0 ? released : streamed));
        }
        messages.push_back(Message("update", updates));
    }
    messages.push_back(Message("update", {AreaUpdate(bridge->area, R"("metadata":{"name":"Last"},)" + streamed)}));
    WriterCase row = SimRow(bridge, messages, [area = bridge->area](const Bridge& live) {
        const GroupPtr group = live.FindGroup(area);
        return group && group->GetName() == "Last";
    });
    row.fault = [area = bridge->area](const Bridge& copy) { return AreaFault(copy, area); };
    row.finally = [area = bridge->area](const Bridge& live) {
        EXPECT_EQ(AreaFault(live, area), "");
        EXPECT_TRUE(live.FindGroup(area)->IsActive());
        EXPECT_EQ(live.FindGroup(area)->GetLights()->size(), 3u);
        EXPECT_EQ(live.FindGroup(area)->GetOwner(), corvane::test::simAppId);
    };
    return row;
}

struct WriterRow {
    const char* name;
    WriterCase (*make)();
};

const WriterRow kWriters[] = {
    {"SearchUpdateWithANewAddress", SearchMovesTheBridge},
    {"Version1ActivationError", Version1ActivationErrorDropsTheArea},
    {"OwnerLookup", OwnerLookupNamesTheStreamer},
    {"AddOfAKnownId", AddOfAKnownIdReplacesIt},
    {"GroupUpdate", GroupUpdateIsSwappedInWhole},
};

class BridgeWritersSimTest : public ::testing::TestWithParam<WriterRow> {};

TEST_P(BridgeWritersSimTest, WhileOtherThreadsCloneAndWalkTheBridgeEveryCopyIsWhole) {
    const WriterCase writer = GetParam().make();
    ASSERT_TRUE(writer.live);
    const RaceOutcome outcome = RunWhileOthersCloneAndWalk(writer);
    EXPECT_GT(outcome.copies, 2 * kReaders);
    EXPECT_EQ(outcome.broken, 0) << outcome.firstFault << " (" << outcome.broken << " of " << outcome.copies
                                 << " copies)";
    writer.finally(*writer.live);
}

INSTANTIATE_TEST_SUITE_P(Writers, BridgeWritersSimTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<WriterRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirstream
