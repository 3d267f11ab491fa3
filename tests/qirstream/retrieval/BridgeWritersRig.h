#pragma once

// The rig of BridgeWritersSimTest: a writer of a bridge record that other threads read runs while
// those threads copy the record and walk it as the program does (URLs, areas, channels, zones,
// scenes). Each row says what a whole copy shows and how the record ends.

#include "../bridge/BridgeSimSupport.h"
#include "ResultWaiter.h"
#include "ScriptedBridgeHttpClient.h"
#include "common/wait/Eventually.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/bridge/HttpRequestInfo.h"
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

namespace qirstream::test::writers {

using corvane::test::SimBridge;
using namespace std::chrono_literals;

inline constexpr int kReaders = 4;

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

struct WriterRow {
    const char* name;
    WriterCase (*make)();
};

// The rows are instantiated in the files of their writers.
class BridgeWritersSimTest : public ::testing::TestWithParam<WriterRow> {};

inline std::string RowName(const ::testing::TestParamInfo<WriterRow>& info) {
    return info.param.name;
}

// Reads everything the program reads of a record. Each list is held while it is walked.
inline void Walk(const Bridge& bridge) {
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
inline RaceOutcome RunWhileOthersCloneAndWalk(const WriterCase& writer) {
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
inline std::shared_ptr<Bridge> KnownBridge(const std::string& ipAddress, const std::string& port, bool vornV2) {
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetHostAndPort(ipAddress, port);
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

// A bridge that answers every request at once, with each of its answers in turn.
class AnsweringClient : public ScriptedBridgeHttpClient {
public:
    explicit AnsweringClient(std::vector<std::string> bodies) : bodies(std::move(bodies)) {}

    std::shared_ptr<HttpRequestInfo> ExecuteHttpRequest(std::shared_ptr<Bridge>, const std::string& method,
                                                        const std::string& url, const std::string& body, bool,
                                                        PrepareCallback) override {
        auto request = std::make_shared<HttpRequestInfo>(method, url, body);
        request->SetSuccess(true);
        request->SetStatusCode(200);
        request->SetResponse(bodies[next++ % bodies.size()]);
        return request;
    }

private:
    const std::vector<std::string> bodies;
    std::atomic<std::size_t> next{0};
};

inline constexpr int kVersion1Areas = 20;

inline GroupListPtr Version1Areas() {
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

// A retriever that keeps its copy of the simulator's bridge current from the event stream.
struct RunningRetriever {
    std::shared_ptr<BridgeConfigRetriever> retriever;
    std::shared_ptr<Bridge> live;
};

inline RunningRetriever StartRetriever(SimBridge& sim, IConfigRetriever::FeedbackCallback feedback) {
    auto client = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    RunningRetriever running{std::make_shared<BridgeConfigRetriever>(client, false), nullptr};
    ResultWaiter waiter;
    EXPECT_TRUE(
        running.retriever->Execute(corvane::test::PairedBridge(sim, true), waiter.Callback(), std::move(feedback)));
    EXPECT_TRUE(waiter.WaitFor(1, 8s));
    EXPECT_EQ(waiter.Result(), OPERATION_SUCCESS);
    running.live = waiter.ResultBridge();
    return running;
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

inline std::shared_ptr<LiveSimBridge> StartLiveSimBridge() {
    SimBridge& sim = SimBridge::Get("one-area.json");
    EXPECT_TRUE(sim.Started());
    sim.Reset();
    RunningRetriever running = StartRetriever(sim, [](const FeedbackMessage&) {});
    sim.ClearRequests();
    return std::make_shared<LiveSimBridge>(LiveSimBridge{sim, running.retriever, running.live, sim.V2Id("areas", "200"),
                                                         sim.V2Id("zones", "1"), sim.V2Id("lights", "1")});
}

// Pushes the messages and waits until the live record shows what the last one announced.
inline void PushAndSettle(const LiveSimBridge& bridge, const std::vector<std::string>& messages,
                          const std::function<bool(const Bridge&)>& settled) {
    for (const std::string& message : messages) {
        ASSERT_EQ(bridge.sim.Control("POST", "/control/events", message), 200);
    }
    EXPECT_TRUE(corvane::test::Eventually([&] { return settled(*bridge.live); }, 30s));
}

inline WriterCase SimRow(const std::shared_ptr<LiveSimBridge>& bridge, std::vector<std::string> messages,
                         std::function<bool(const Bridge&)> settled) {
    WriterCase row;
    row.live = bridge->live ? bridge->live : std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    row.keep = bridge;
    row.write = [bridge, messages = std::move(messages), settled = std::move(settled)] {
        PushAndSettle(*bridge, messages, settled);
    };
    return row;
}

inline std::string AreaUpdate(const std::string& area, const std::string& members) {
    return R"({"id":")" + area + R"(","type":"entertainment_configuration",)" + members + "}";
}

inline std::string Message(const std::string& type, const std::vector<std::string>& resources) {
    std::string data;
    for (const std::string& resource : resources) {
        data += (data.empty() ? "" : ",") + resource;
    }
    return R"([{"type":")" + type + R"(","data":[)" + data + "]}]";
}

inline constexpr int kMessages = 60;
inline constexpr int kUpdatesPerMessage = 20;

// An active area without an owner, or channels beside the map of another update, or "".
inline std::string AreaFault(const Bridge& copy, const std::string& areaId) {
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

}  // namespace qirstream::test::writers
