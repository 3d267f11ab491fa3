#include "../bridge/BridgeSimSupport.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/ContactBound.h"
#include "qirstream/flow/BridgeStreamingChecker.h"
#include "qirstream/flow/ConnectionMonitor.h"
#include "qirstream/retrieval/ConfigRetriever.h"
#include "qirstream/bridge/HttpClient.h"
#include "support/http/HttpSwitches.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace qirstream {
namespace {

using corvane::test::SimBridge;
using Id = FeedbackMessage::Id;

class Messages {
public:
    void Add(const FeedbackMessage& message) {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(message.GetRequestType(), FeedbackMessage::REQUEST_TYPE_INTERNAL);
        ids.push_back(message.GetId());
        changed.notify_all();
    }
    std::vector<Id> WaitFor(std::size_t count,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, limit, [&] { return ids.size() >= count; });
        return ids;
    }
    std::vector<Id> Now() {
        std::lock_guard<std::mutex> lock(mutex);
        return ids;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        ids.clear();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Id> ids;
};

// Routes log lines to a sink for as long as it exists.
class LogSinkScope {
public:
    explicit LogSinkScope(support::log::Log::Sink sink) { support::log::Log::instance.set_sink(std::move(sink)); }
    ~LogSinkScope() { support::log::Log::instance.set_sink({}); }
    LogSinkScope(const LogSinkScope&) = delete;
    LogSinkScope& operator=(const LogSinkScope&) = delete;
};

// A retriever that answers at once with a copy changed by the test.
class FakeRetriever : public IConfigRetriever {
public:
    std::function<void(Bridge&)> change;
    bool refuse = false;
    int executions = 0;

    bool Execute(std::shared_ptr<Bridge> bridge, ResultCallback result, FeedbackCallback) override {
        ++executions;
        if (refuse) return false;
        if (change) change(*bridge);
        result(OPERATION_SUCCESS, bridge);
        return true;
    }
    void OnFeedbackMessage(const FeedbackMessage&) override {}
    bool SupportsEventing() override { return false; }
    void Refresh(ResultCallback) override {}
};

class BridgeStreamingCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::set_connection_reuse_enabled(false);
        ASSERT_TRUE(sim.Started());
        sim.Reset();
        sim.ClearRequests();
        checker->SetFeedbackMessageCallback([this](const FeedbackMessage& message) { messages.Add(message); });
    }
    void TearDown() override { support::set_connection_reuse_enabled(true); }

    std::shared_ptr<Bridge> StreamingBridge() {
        auto bridge = corvane::test::PairedBridge(sim, true);
        auto group = std::make_shared<Group>();
        group->SetId("area");
        group->SetActive(true);
        group->SetOwner(corvane::test::simAppId);
        bridge->SetGroups(std::make_shared<GroupList>(GroupList{group}));
        bridge->SetSelectedGroup("area");
        return bridge;
    }

    // Waits until the running check has ended: only then does ReportConnectionLost act.
    void WaitUntilIdle(const std::shared_ptr<Bridge>& connectedBridge) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!checker->ReportConnectionLost(connectedBridge)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::yield();
        }
    }

    SimBridge& sim = SimBridge::Get("one-area.json");
    std::shared_ptr<FakeRetriever> retriever = std::make_shared<FakeRetriever>();
    std::shared_ptr<BridgeStreamingChecker> checker = std::make_shared<BridgeStreamingChecker>(
        retriever, std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>()));
    Messages messages;
};

TEST_F(BridgeStreamingCheckerTest, ConnectedBridgeAnsweringIsQuiet) {
    auto bridge = corvane::test::PairedBridge(sim, true);
    checker->Check(bridge);
    WaitUntilIdle(bridge);
    // The only message is the one ReportConnectionLost itself caused.
    EXPECT_EQ(messages.Now(), (std::vector<Id>{FeedbackMessage::ID_BRIDGE_DISCONNECTED}));
    EXPECT_EQ(bridge->GetLastHttpErrorCode(), 0);
    EXPECT_EQ(bridge->GetLastHttpStatusCode(), 200);
    const auto logged = sim.Requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].target, "/auth/v1");
    EXPECT_EQ(logged[0].headers.at("qir-application-key"), corvane::test::simUser);
}

TEST_F(BridgeStreamingCheckerTest, DisconnectedBridgeIsApproachedThroughTheEventStream) {
    auto bridge = corvane::test::PairedBridge(sim, true);
    bridge->SetIsValidIp(false);
    checker->Check(bridge);
    EXPECT_EQ(messages.WaitFor(1), (std::vector<Id>{FeedbackMessage::ID_BRIDGE_CONNECTED}));
    WaitUntilIdle(bridge);
    const auto logged = sim.Requests();
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ(logged[0].target, "/eventstream/vorn/v2");
    EXPECT_EQ(logged[0].headers.at("accept"), "text/event-stream");
    EXPECT_EQ(logged[1].target, "/auth/v1");
    // The stream is closed once the answer is in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim.State().get("eventStreams").as_int() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(sim.State().get("eventStreams").as_int(), 0);
}

// A bridge that refuses the key has answered: it is not lost, it no longer knows the key. The
// session ends, the bridge stays reachable and is marked not authorised (which leads to pairing),
// and no further check is made with the refused key.
TEST_F(BridgeStreamingCheckerTest, RefusedKeyEndsStreamingAndMarksTheBridgeNotAuthorised) {
    for (const int status : {401, 403}) {
        SCOPED_TRACE(status);
        sim.Control("DELETE", "/control/faults");
        ASSERT_EQ(sim.Control("POST", "/control/faults",
                              R"({"path":"/auth/v1","status":)" + std::to_string(status) + "}"),
                  200);
        auto bridge = StreamingBridge();
        checker->Check(bridge);
        EXPECT_EQ(messages.WaitFor(2),
                  (std::vector<Id>{FeedbackMessage::ID_STREAMING_DISCONNECTED, FeedbackMessage::ID_BRIDGE_NOT_FOUND}));
        EXPECT_FALSE(bridge->FindSelectedGroup()->IsActive());
        EXPECT_EQ(bridge->FindSelectedGroup()->GetOwner(), "");
        EXPECT_EQ(bridge->GetLastHttpStatusCode(), status);
        EXPECT_TRUE(bridge->IsValidIp());
        EXPECT_FALSE(bridge->IsAuthorized());
        sim.ClearRequests();
        checker->Check(bridge);
        EXPECT_TRUE(sim.Requests().empty());
        messages.Clear();
    }
}

// A check that the connected bridge answers has nothing to report, and is told to the answered
// callback before the checker is idle again; a check that finds the bridge back reports that instead.
TEST_F(BridgeStreamingCheckerTest, OnlyACheckThatTheConnectedBridgeAnswersIsToldAsAnswered) {
    std::atomic<int> answered{0};
    checker->SetCheckAnsweredCallback([&answered] { ++answered; });
    auto connected = corvane::test::PairedBridge(sim, true);
    checker->Check(connected);
    WaitUntilIdle(connected);
    EXPECT_EQ(answered.load(), 1);

    messages.Clear();
    auto back = corvane::test::PairedBridge(sim, true);
    back->SetIsValidIp(false);
    checker->Check(back);
    EXPECT_EQ(messages.WaitFor(1), (std::vector<Id>{FeedbackMessage::ID_BRIDGE_CONNECTED}));
    WaitUntilIdle(back);
    EXPECT_EQ(answered.load(), 1);
}

// A check's verdict is reported once the checker is idle again: a check asked for in answer to the
// report (here from the report itself) is made, not dropped as one asked for while a check runs.
TEST_F(BridgeStreamingCheckerTest, ACheckAskedForInAnswerToAVerdictIsMade) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/auth/v1","status":403,"count":1})"), 200);
    auto again = corvane::test::PairedBridge(sim, true);
    again->SetIsValidIp(false);
    checker->SetFeedbackMessageCallback([this, again](const FeedbackMessage& message) {
        messages.Add(message);
        if (message.GetId() == FeedbackMessage::ID_BRIDGE_NOT_FOUND) {
            checker->Check(again);
        }
    });
    checker->Check(StreamingBridge());
    EXPECT_EQ(messages.WaitFor(3), (std::vector<Id>{FeedbackMessage::ID_STREAMING_DISCONNECTED,
                                                    FeedbackMessage::ID_BRIDGE_NOT_FOUND,
                                                    FeedbackMessage::ID_BRIDGE_CONNECTED}));
    WaitUntilIdle(again);
}

TEST_F(BridgeStreamingCheckerTest, TooManyRequestsIsReportedOnceUntilReconnected) {
    std::mutex mutex;
    std::condition_variable changed;
    int warnings = 0;
    // Reset on every way out, as it refers to this test's locals.
    const LogSinkScope sink([&](const std::string& text, support::log::LogLevel) {
        if (text.find("Check bridge connectivity failed with too many requests (429).") != std::string::npos) {
            std::lock_guard<std::mutex> lock(mutex);
            ++warnings;
            changed.notify_all();
        }
    });
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/eventstream/vorn/v2","status":429,"count":2})"),
              200);
    auto bridge = corvane::test::PairedBridge(sim, true);
    bridge->SetIsValidIp(false);
    // A check asked for while the previous one still runs is dropped, so ask again until the
    // expected outcome is seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 1; round <= 2; ++round) {
        std::unique_lock<std::mutex> lock(mutex);
        while (warnings < round) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            lock.unlock();
            checker->Check(bridge);
            lock.lock();
            changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return warnings >= round; });
        }
    }
    // The next check gets through and reconnects; its message ends the sequence.
    while (messages.WaitFor(2, std::chrono::milliseconds(100)).size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        checker->Check(bridge);
    }
    EXPECT_EQ(messages.Now(), (std::vector<Id>{FeedbackMessage::ID_CANNOT_RECONNECT_TOO_MANY_REQUEST,
                                               FeedbackMessage::ID_BRIDGE_CONNECTED}));
    // One verdict per refused stream: a stream that still delivers after its check ended is not
    // judged a second time.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(warnings, 2);
}

// Tells when the checker that held it has been taken apart completely.
class WatchedRetriever : public FakeRetriever {
public:
    ~WatchedRetriever() override { gone.set_value(); }
    std::promise<void> gone;
};

TEST_F(BridgeStreamingCheckerTest, ReleasedWhileItsOwnAnswerRunsItEndsWithoutWaitingForItself) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/auth/v1","status":503,"count":1})"), 200);
    auto watched = std::make_shared<WatchedRetriever>();
    std::future<void> checkerGone = watched->gone.get_future();
    auto owned = std::make_shared<BridgeStreamingChecker>(
        std::move(watched), std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>()));
    std::promise<void> answering;
    std::promise<void> released;
    std::shared_future<void> releasedFuture = released.get_future().share();
    owned->SetFeedbackMessageCallback([&answering, releasedFuture](const FeedbackMessage&) {
        answering.set_value();
        releasedFuture.wait();
    });
    auto bridge = corvane::test::PairedBridge(sim, true);
    owned->Check(bridge);
    ASSERT_EQ(answering.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The answer, still running, now holds the only reference.
    owned.reset();
    released.set_value();
    EXPECT_EQ(checkerGone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Other requests are still answered afterwards.
    checker->Check(bridge);
    EXPECT_EQ(messages.WaitFor(1), (std::vector<Id>{FeedbackMessage::ID_BRIDGE_CONNECTED}));
}

TEST_F(BridgeStreamingCheckerTest, ReportConnectionLostOnlyForConnectedBridge) {
    auto disconnected = corvane::test::PairedBridge(sim, true);
    disconnected->SetIsValidIp(false);
    EXPECT_TRUE(checker->ReportConnectionLost(disconnected));
    EXPECT_TRUE(messages.Now().empty());
    auto streaming = StreamingBridge();
    EXPECT_TRUE(checker->ReportConnectionLost(streaming));
    EXPECT_EQ(messages.Now(),
              (std::vector<Id>{FeedbackMessage::ID_STREAMING_DISCONNECTED, FeedbackMessage::ID_BRIDGE_DISCONNECTED}));
}

TEST_F(BridgeStreamingCheckerTest, Version1ReadIsComparedWithTheStoredRecord) {
    auto bridge = corvane::test::PairedBridge(sim, false);
    retriever->change = [](Bridge& fresh) {
        fresh.SetName("Renamed");
        fresh.SetIsValidIp(false);
    };
    checker->Check(bridge);
    EXPECT_EQ(messages.Now(),
              (std::vector<Id>{FeedbackMessage::ID_BRIDGE_DISCONNECTED, FeedbackMessage::ID_BRIDGE_CHANGED}));
    EXPECT_TRUE(bridge->IsValidIp());  // the stored record is not written

    // Neither connected: nothing, and the next check runs.
    bridge->SetIsValidIp(false);
    checker->Check(bridge);
    EXPECT_EQ(messages.Now().size(), 2u);
    retriever->refuse = true;
    checker->Check(bridge);
    retriever->refuse = false;
    checker->Check(bridge);
    EXPECT_EQ(retriever->executions, 4);
}

// The real bridge HTTP client, noting when each request is asked for; refuses every request
// (as a closing client does) when told so.
class NotingBridgeHttpClient : public IBridgeHttpClient {
public:
    explicit NotingBridgeHttpClient(bool refuseAll)
        : refuse(refuseAll) {}

    std::shared_ptr<HttpRequestInfo> ExecuteHttpRequest(std::shared_ptr<Bridge> bridge, const std::string& method,
                                                        const std::string& url, const std::string& body,
                                                        bool eventStream, PrepareCallback prepare) override {
        return inner->ExecuteHttpRequest(std::move(bridge), method, url, body, eventStream, std::move(prepare));
    }
    int ExecuteHttpRequestAsync(std::shared_ptr<Bridge> bridge, const std::string& method, const std::string& url,
                                const std::string& body, ResponseCallback callback, bool eventStream,
                                PrepareCallback prepare) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(std::chrono::steady_clock::now());
        }
        changed.notify_all();
        if (refuse) {
            return -1;
        }
        return inner->ExecuteHttpRequestAsync(std::move(bridge), method, url, body, std::move(callback), eventStream,
                                              std::move(prepare));
    }
    void CancelHttpRequest(int requestId) override { inner->CancelHttpRequest(requestId); }

    // The times of the first `count` requests; fewer when they did not come within the limit.
    std::vector<std::chrono::steady_clock::time_point> WaitForRequests(std::size_t count,
                                                                       std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, limit, [&] { return asked.size() >= count; });
        return asked;
    }

private:
    const bool refuse;
    std::shared_ptr<BridgeHttpClient> inner = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::chrono::steady_clock::time_point> asked;
};

// Whatever the bridge does with the check's request, the monitor is never stuck: the check ends
// with a verdict (here the bridge is already marked disconnected, so the verdict says nothing
// new) and the monitor's next round sends a new request within 6 s.
TEST_F(BridgeStreamingCheckerTest, MonitorChecksAgainWhateverTheRequestMeets) {
    const struct {
        const char* name;
        const char* fault;
        bool refuse;
        bool vornV2;
    } rows[] = {
        {"event stream silent", R"({"path":"/eventstream/vorn/v2","first_bytes_ms":-1})", false, true},
        {"event stream refused by the HTTP client", nullptr, true, true},
        {"event stream answered with 503", R"({"path":"/eventstream/vorn/v2","status":503})", false, true},
        {"version 1 read refused by the HTTP client", nullptr, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim.Reset();
        if (row.fault != nullptr) {
            ASSERT_EQ(sim.Control("POST", "/control/faults", row.fault), 200);
        }
        auto client = std::make_shared<NotingBridgeHttpClient>(row.refuse);
        auto monitored = std::make_shared<BridgeStreamingChecker>(std::make_shared<ConfigRetriever>(client, false, 1),
                                                                  client);
        ConnectionMonitor monitor(monitored);
        auto bridge = corvane::test::PairedBridge(sim, row.vornV2);
        bridge->SetIsValidIp(false);
        monitor.Start(bridge, 250);
        const auto requests = client->WaitForRequests(2, std::chrono::seconds(12));
        monitor.Stop();
        ASSERT_GE(requests.size(), 2u) << "no second check";
        EXPECT_LT(requests[1] - requests[0], std::chrono::seconds(6));
    }
}

// A check of a bridge the program counts itself disconnected from is a contact: a bridge that holds
// its request (booting, a half-open connection) costs the contact's bound, not the whole-request
// time-out, and the monitor's next check, which the bridge answers, finds it connected.
TEST_F(BridgeStreamingCheckerTest, AHeldCheckOfADisconnectedBridgeEndsWithinTheContactBound) {
    ASSERT_EQ(sim.Control("POST", "/control/faults", R"({"path":"/auth/v1","action":"hang","count":1})"), 200);
    ConnectionMonitor monitor(checker);
    auto bridge = corvane::test::PairedBridge(sim, true);
    bridge->SetIsValidIp(false);
    const auto start = std::chrono::steady_clock::now();
    monitor.Start(bridge, 250);
    const auto seen = messages.WaitFor(1, std::chrono::seconds(ContactBound::IdleTimeoutSteps[0] + 15));
    const auto took = std::chrono::steady_clock::now() - start;
    monitor.Stop();
    EXPECT_EQ(seen, (std::vector<Id>{FeedbackMessage::ID_BRIDGE_CONNECTED}));
    EXPECT_LT(took, std::chrono::seconds(ContactBound::IdleTimeoutSteps[0] + 10));
    int checks = 0;
    for (const auto& request : sim.Requests())
        checks += request.target == "/auth/v1" ? 1 : 0;
    EXPECT_GE(checks, 2) << "the held check and the one that found the bridge";
}

struct CompareCase {
    const char* name;
    std::function<void(Bridge& oldBridge, Bridge& newBridge)> change;
    std::vector<Id> expected;
};

class CompareBridgesTable : public ::testing::TestWithParam<CompareCase> {};

std::shared_ptr<Bridge> ComparedBridge() {
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetHostAndPort("127.0.0.1", "");
    bridge->SetId("A1B2C3FFFE123456");
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.62.0");
    bridge->SetUser("user");
    bridge->SetClientKey("00112233445566778899AABBCCDDEEFF");
    bridge->SetIsAuthorized(true);
    bridge->SetIsValidIp(true);
    auto groups = std::make_shared<GroupList>();
    for (const char* id : {"1", "2"}) {
        auto group = std::make_shared<Group>();
        group->SetId(id);
        auto lights = std::make_shared<LightList>();
        auto light = std::make_shared<Light>();
        light->SetId("7");
        light->SetColor(Color(0.5, 0.5, 0.5));
        lights->push_back(light);
        group->SetLights(lights);
        groups->push_back(group);
    }
    bridge->SetGroups(groups);
    bridge->SetSelectedGroup("1");
    return bridge;
}

TEST_P(CompareBridgesTable, ListsTheChanges) {
    auto oldBridge = ComparedBridge();
    auto newBridge = oldBridge->Clone();
    GetParam().change(*oldBridge, *newBridge);
    EXPECT_EQ(BridgeStreamingChecker::CompareBridges(oldBridge, newBridge), GetParam().expected);
}

void MarkStreaming(Bridge& bridge) {
    bridge.FindSelectedGroup()->SetActive(true);
    bridge.FindSelectedGroup()->SetOwner(bridge.GetAppId());
}

void SetRed(Bridge& bridge, double red) {
    bridge.FindSelectedGroup()->GetLights()->front()->SetColor(Color(red, 0.5, 0.5));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CompareBridgesTable,
    ::testing::Values(
        CompareCase{"identical", [](Bridge&, Bridge&) {}, {}},
        CompareCase{"lostEverything",
                    [](Bridge& o, Bridge& n) {
                        MarkStreaming(o);
                        MarkStreaming(n);
                        n.SetIsValidIp(false);
                    },
                    {FeedbackMessage::ID_BRIDGE_DISCONNECTED, FeedbackMessage::ID_STREAMING_DISCONNECTED}},
        CompareCase{"startedStreaming",
                    [](Bridge&, Bridge& n) { MarkStreaming(n); },
                    {FeedbackMessage::ID_STREAMING_CONNECTED, FeedbackMessage::ID_GROUPLIST_UPDATED}},
        CompareCase{"smallColourShift", [](Bridge&, Bridge& n) { SetRed(n, 0.52); }, {}},
        CompareCase{"colourShift", [](Bridge&, Bridge& n) { SetRed(n, 0.53); }, {FeedbackMessage::ID_LIGHTS_UPDATED}},
        CompareCase{"groupsReordered",
                    [](Bridge&, Bridge& n) { std::swap(n.GetGroups()->at(0), n.GetGroups()->at(1)); },
                    {FeedbackMessage::ID_GROUPLIST_UPDATED}},
        CompareCase{"softwareOnly", [](Bridge&, Bridge& n) { n.SetSwversion("1962097031"); }, {}},
        CompareCase{"renamedAndDimmed",
                    [](Bridge&, Bridge& n) {
                        n.SetName("Other");
                        n.FindSelectedGroup()->SetBrightnessState(0.5);
                    },
                    {FeedbackMessage::ID_BRIDGE_CHANGED, FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED}},
        CompareCase{"dimmedWhileStreaming",
                    [](Bridge& o, Bridge& n) {
                        MarkStreaming(o);
                        MarkStreaming(n);
                        n.FindSelectedGroup()->SetOnState(false);
                    },
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirstream
