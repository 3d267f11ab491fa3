// Every writer of a bridge record that other threads read, run while other threads copy the record
// and walk it as the program does: each copy is whole and consistent, and the record ends as the
// writer left it. The rows of this file: a search that moves the bridge, the version 1 activation
// error that drops the area, the owner lookup, an "add" of an id the record holds, an area update,
// and retrievers let go while their reports wait out the quiet period. The stream's and the
// pairing's writers are in StreamAndPairingWritersSimTest.cpp.

#include "BridgeWritersRig.h"

#include "qirstream/bridge/StreamStarter.h"
#include "qirstream/model/QirStreamData.h"

namespace qirstream::test::writers {
namespace {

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

WriterCase Version1ActivationErrorDropsTheArea() {
    WriterCase row;
    row.live = KnownBridge("192.168.178.20", "", false);
    auto client = std::make_shared<AnsweringClient>(
        std::vector<std::string>{R"([{"error":{"type":3,"address":"/groups","description":"not available"}}])"});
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

// The retriever's quiet period: a queued report goes out once no other was queued for this long.
constexpr auto kQuietPeriod = 250ms;
constexpr int kRetrieversLetGo = 5;

// The brightness of a light of the area as the record holds it; -1 when it holds no such light.
double LightBrightness(const Bridge& record, const std::string& area, const std::string& light) {
    const GroupPtr group = record.FindGroup(area);
    const LightListPtr lights = group ? group->GetPhysicalLights() : nullptr;
    if (!lights) {
        return -1;
    }
    for (const LightPtr& held : *lights) {
        if (held && held->GetId() == light) {
            return held->GetBrightness();
        }
    }
    return -1;
}

// Announces changes of a light on the event stream again and again, each once the watched record
// shows the one before, until it goes: every retriever of the bridge queues a report for each, and
// the dispatch of the reports finds the last one too recent and schedules itself again. (The
// bridge's own announcements of a light would leave in one message per 250 ms moment.)
class LightChanges {
public:
    explicit LightChanges(const LiveSimBridge& watched) : changer([this, &watched] { Run(watched); }) {}
    ~LightChanges() {
        stopped = true;
        changer.join();
    }
    int Applied() const { return applied; }

private:
    void Run(const LiveSimBridge& watched) {
        for (int change = 0; !stopped; ++change) {
            const double before = LightBrightness(*watched.live, watched.area, watched.light);
            const std::string dimming = R"("dimming":{"brightness":)" + std::to_string(change % 2 == 0 ? 20 : 60) + "}";
            const std::string update = R"({"id":")" + watched.light + R"(","type":"light",)" + dimming + "}";
            if (watched.sim.Control("POST", "/control/events", Message("update", {update})) != 200 ||
                !corvane::test::Eventually(
                    [&] { return LightBrightness(*watched.live, watched.area, watched.light) != before; }, 10s)) {
                return;
            }
            ++applied;
        }
    }

    std::atomic<bool> stopped{false};
    std::atomic<int> applied{0};
    std::thread changer;
};

WriterCase RetrieverLetGoWhileItsReportsWait() {
    const auto watched = StartLiveSimBridge();
    WriterCase row;
    row.live = watched->live;
    row.keep = watched;
    row.write = [watched] {
        LightChanges changes(*watched);
        for (int round = 0; round < kRetrieversLetGo; ++round) {
            RunningRetriever running = StartRetriever(watched->sim, [](const FeedbackMessage&) {});
            ASSERT_TRUE(running.live);
            const double first = LightBrightness(*running.live, watched->area, watched->light);
            ASSERT_TRUE(corvane::test::Eventually(
                [&] { return LightBrightness(*running.live, watched->area, watched->light) != first; }, 10s))
                << "the retriever applied no change of the light";
            // The flow of changes for longer than the quiet period is the case: the retriever's report
            // waits throughout, its dispatch scheduling itself again, when the retriever is let go.
            std::this_thread::sleep_for(2 * kQuietPeriod);
            const std::weak_ptr<BridgeConfigRetriever> letGo = running.retriever;
            running.retriever.reset();
            EXPECT_TRUE(corvane::test::Eventually([&] { return letGo.expired(); }, 10s));
        }
        EXPECT_GT(changes.Applied(), kRetrieversLetGo);
    };
    row.fault = [area = watched->area](const Bridge& copy) { return AreaFault(copy, area); };
    row.finally = [area = watched->area](const Bridge& live) { EXPECT_EQ(AreaFault(live, area), ""); };
    return row;
}

const WriterRow kWriters[] = {
    {"SearchUpdateWithANewAddress", SearchMovesTheBridge},
    {"Version1ActivationError", Version1ActivationErrorDropsTheArea},
    {"OwnerLookup", OwnerLookupNamesTheStreamer},
    {"AddOfAKnownId", AddOfAKnownIdReplacesIt},
    {"GroupUpdate", GroupUpdateIsSwappedInWhole},
    {"RetrieverLetGoWithinTheQuietPeriod", RetrieverLetGoWhileItsReportsWait},
};

}  // namespace

TEST_P(BridgeWritersSimTest, WhileOtherThreadsCloneAndWalkTheBridgeEveryCopyIsWhole) {
    const WriterCase writer = GetParam().make();
    ASSERT_TRUE(writer.live);
    const RaceOutcome outcome = RunWhileOthersCloneAndWalk(writer);
    EXPECT_GT(outcome.copies, 2 * kReaders);
    EXPECT_EQ(outcome.broken, 0) << outcome.firstFault << " (" << outcome.broken << " of " << outcome.copies
                                 << " copies)";
    writer.finally(*writer.live);
}

INSTANTIATE_TEST_SUITE_P(Writers, BridgeWritersSimTest, ::testing::ValuesIn(kWriters), RowName);

}  // namespace qirstream::test::writers
