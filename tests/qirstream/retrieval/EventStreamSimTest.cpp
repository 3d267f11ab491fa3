#include "../bridge/BridgeSimSupport.h"
#include "common/log/LogSinkCapture.h"
#include "ResultWaiter.h"

#include "qirstream/bridge/BridgeHttpClient.h"
#include "qirstream/bridge/HttpClient.h"
#include "qirstream/retrieval/BridgeConfigRetriever.h"
#include "support/log/Log.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <dirent.h>

namespace qirstream {
namespace {

using corvane::test::SimBridge;
using qirstream::test::ResultWaiter;
using namespace std::chrono_literals;

// Records the feedback of a retriever, and on each ID_GROUPLIST_UPDATED (sent at
// once, on the thread that applies the events) the names of the selected area and its lights.
class FeedbackRecorder {
public:
    IConfigRetriever::FeedbackCallback Callback()
    {
        return [this](const FeedbackMessage& message) {
            std::vector<std::string> names;
            std::string name;
            if (message.GetId() == FeedbackMessage::ID_GROUPLIST_UPDATED && message.GetBridge()) {
                if (const GroupPtr group = message.GetBridge()->FindSelectedGroup()) {
                    name = group->GetName();
                    const LightListPtr lights = group->GetPhysicalLights();
                    for (const LightPtr& light : *lights) {
                        names.push_back(light->GetName());
                    }
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            ids.push_back(message.GetId());
            if (!names.empty()) {
                lightNames = names;
            }
            if (!name.empty()) {
                areaName = name;
            }
            changed.notify_all();
        };
    }

    bool WaitFor(FeedbackMessage::Id id, int count = 1, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return CountLocked(id) >= count; });
    }
    int Count(FeedbackMessage::Id id) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return CountLocked(id);
    }
    std::vector<std::string> LightNames() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lightNames;
    }
    std::string AreaName() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return areaName;
    }

private:
    int CountLocked(FeedbackMessage::Id id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<FeedbackMessage::Id> ids;
    std::vector<std::string> lightNames;
    std::string areaName;
};

std::size_t ThreadCount()
{
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return count;
}

class EventStreamSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = &SimBridge::Get("two-areas-one-busy.json");
        ASSERT_TRUE(sim->Started());
        sim->Reset();
        area = sim->V2Id("areas", "200");
        ASSERT_FALSE(area.empty());
        bridge = corvane::test::PairedBridge(*sim, true);
        bridge->SetSelectedGroup(area);
    }

    void Start()
    {
        ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), feedback.Callback()));
        ASSERT_TRUE(waiter.WaitFor(1, 8s));
        ASSERT_EQ(waiter.Result(), OPERATION_SUCCESS);
    }

    // Gives the area to an application (empty: nobody streams it); the bridge reports it as an event.
    void SetOwner(const std::string& owner)
    {
        ASSERT_EQ(sim->Control("POST", "/control/entertainment/200", R"({"owner":")" + owner + R"("})"), 200);
    }

    SimBridge* sim = nullptr;
    std::string area;
    std::shared_ptr<Bridge> bridge;
    std::shared_ptr<IBridgeHttpClient> client = std::make_shared<BridgeHttpClient>(std::make_shared<HttpClient>());
    std::shared_ptr<BridgeConfigRetriever> retriever = std::make_shared<BridgeConfigRetriever>(client, false);
    ResultWaiter waiter;
    FeedbackRecorder feedback;
};

TEST_F(EventStreamSimTest, FirstBytesJustInsideTheLimitOpenTheStream)
{
    corvane::test::LogSinkCapture log;
    ASSERT_EQ(sim->Control("POST", "/control/faults", R"({"path": "/eventstream/vorn/v2", "first_bytes_ms": 4000})"), 200);
    Start();
    EXPECT_EQ(waiter.Calls(), 1);
    EXPECT_EQ(log.count("sse initialization timout"), 0);
}

TEST_F(EventStreamSimTest, SilentStreamFailsOnceAfterTheLimit)
{
    corvane::test::LogSinkCapture log;
    ASSERT_EQ(sim->Control("POST", "/control/faults", R"({"path": "/eventstream/vorn/v2", "first_bytes_ms": -1})"), 200);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), feedback.Callback()));
    ASSERT_TRUE(waiter.WaitFor(1, 8s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(waiter.Result(), OPERATION_FAILED);
    EXPECT_EQ(log.count("[BridgeConfigRetriever.ListenToEvents] Error, sse initialization timout!"), 1);
    // The cancelled stream's own report must not answer the run a second time.
    EXPECT_FALSE(waiter.WaitFor(2, 300ms));
}

TEST_F(EventStreamSimTest, SplitAndBatchedEventsAreEachAppliedOnce)
{
    Start();
    const std::string takeIt = R"([{"type":"update","data":[{"id":")" + area +
        R"(","type":"entertainment_configuration","metadata":{"name":"Split area"}}]}])";
    ASSERT_EQ(sim->Control("POST", "/control/events?split=40&gap_ms=200", takeIt), 200);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 1));

    const auto rename = [&](const std::string& id, const std::string& name) {
        return "id: " + id + "\ndata: [{\"type\":\"update\",\"data\":[{\"id\":\"" + area +
            "\",\"type\":\"entertainment_configuration\",\"metadata\":{\"name\":\"" + name + "\"}}]}]\n\n";
    };
    ASSERT_EQ(sim->Control("POST", "/control/events/raw", rename("90:0", "First") + rename("91:0", "Second")), 200);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 3));
    EXPECT_FALSE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 4, 300ms));
}

// What the log keeps: every line but the debug ones, which the program never writes to its file.
class KeptLogLines {
public:
    KeptLogLines()
    {
        support::log::Log::instance.set_sink([this](const std::string& message, support::log::LogLevel level) {
            if (level == support::log::LogLevel::Debug) {
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(message.size() > 300 ? message.substr(0, 300) + "..." : message);
            bytes += message.size();
        });
    }
    ~KeptLogLines() { support::log::Log::instance.set_sink({}); }
    std::size_t Bytes() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    std::string Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const std::string& line : lines) {
            all += line + "\n";
        }
        return all;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::size_t bytes = 0;
};

// An event's "id" line may stand anywhere among its "data" lines: the event is still one.
TEST_F(EventStreamSimTest, EventWithItsIdLineBetweenItsDataLinesIsAppliedOnce)
{
    Start();
    const std::string event = "data: [{\"type\":\"update\",\"data\":[{\"id\":\"" + area +
        "\",\ndata: \"type\":\"entertainment_configuration\",\nid: 93:0\ndata: \"metadata\":{\"name\":\"Middle\"}}]}]\n\n";
    ASSERT_EQ(sim->Control("POST", "/control/events/raw", event), 200);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 1));
    EXPECT_EQ(feedback.AreaName(), "Middle");
    EXPECT_FALSE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 2, 300ms));
}

// The events of a device that answers as the bridge and sends junk, `lines` data lines of
// `line`, then `junkEnd`, followed by a good event.
std::string JunkThen(int lines, const std::string& line, const std::string& junkEnd, const std::string& area)
{
    std::string junk = "id: 95:0\n";
    junk.reserve(static_cast<std::size_t>(lines) * (line.size() + 7) + 500);
    for (int count = 0; count < lines; ++count) {
        junk += "data: " + line + "\n";
    }
    return junk + junkEnd + "id: 96:0\ndata: [{\"type\":\"update\",\"data\":[{\"id\":\"" + area +
        "\",\"type\":\"entertainment_configuration\",\"metadata\":{\"name\":\"After\"}}]}]\n\n";
}

// The simulator takes a megabyte per request; its stream carries the pieces one after another.
void SendInPieces(SimBridge& sim, const std::string& events)
{
    constexpr std::size_t piece = 1000 * 1000;
    for (std::size_t from = 0; from < events.size(); from += piece) {
        ASSERT_EQ(sim.Control("POST", "/control/events/raw", events.substr(from, piece)), 200);
    }
}

// An event of a million short data lines (8 MB) that is not JSON, 2 MB of data once its lines are
// joined (inside the bound): the log tells it in one short line, and the next event is applied.
TEST_F(EventStreamSimTest, HugeUnparseableEventIsLoggedBrieflyAndTheNextOneIsApplied)
{
    Start();
    KeptLogLines log;
    const std::string events = JunkThen(1'000'000, "x", "\n", area);
    ASSERT_GT(events.size(), 8'000'000u);
    SendInPieces(*sim, events);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 1, 20s));
    EXPECT_LT(log.Bytes(), 4096u) << log.Lines();
    EXPECT_NE(log.Lines().find("[BridgeConfigRetriever.ParseEventResponseAndExecuteCallback] failed: 1999999 bytes: "),
        std::string::npos) << log.Lines();
    std::printf("the log grew by %zu bytes for the 8 MB event\n", log.Bytes());
}

// Junk whose closing empty line never comes goes on past the bound (5 MB of data): the stream is
// dropped, as a failed one, and the log says so briefly.
TEST_F(EventStreamSimTest, EventThatNeverEndsDropsTheStreamAtTheBound)
{
    Start();
    KeptLogLines log;
    SendInPieces(*sim, JunkThen(50'000, std::string(100, 'x'), "", area));
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION, 1, 20s)) << log.Lines();
    EXPECT_LT(log.Bytes(), 4096u) << log.Lines();
    EXPECT_NE(log.Lines().find("event larger than 4194304 bytes, stream dropped"), std::string::npos) << log.Lines();
    EXPECT_EQ(feedback.Count(FeedbackMessage::ID_GROUPLIST_UPDATED), 0);
}

TEST_F(EventStreamSimTest, LightNamesThatLookLikeFramingDoNotStopTheEvents)
{
    Start();
    const std::string lamp = sim->V2Id("lights", "1");
    const std::string other = sim->V2Id("lights", "2");
    ASSERT_EQ(sim->Control("POST", "/control/lights/1", R"({"name":"Kid: lamp"})"), 200);
    ASSERT_EQ(sim->Control("POST", "/control/lights/2", R"({"name":"id: 2\n\ndata: [] "})"), 200);
    SetOwner(corvane::test::simOtherUser);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 1));
    const auto names = feedback.LightNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Kid: lamp"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "id: 2\n\ndata: [] "), names.end());
}

TEST_F(EventStreamSimTest, BridgeClosingTheStreamIsAFailure)
{
    corvane::test::LogSinkCapture log;
    Start();
    ASSERT_EQ(sim->Control("POST", "/control/eventstream/close"), 200);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION, 1, 2s));
    EXPECT_EQ(log.count("EVENTING FAILED code: 0"), 1);
    EXPECT_EQ(waiter.Calls(), 1);
}

// A bridge that closes every event stream at once would set off one refresh after another: the
// report that leads to the refresh comes at most once per interval.
TEST_F(EventStreamSimTest, StreamsClosedOneAfterAnotherAreReportedAtALimitedRate)
{
    Start();
    const auto firstClose = std::chrono::steady_clock::now();
    ASSERT_EQ(sim->Control("POST", "/control/eventstream/close"), 200);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION, 1, 2s));

    // The refresh that report asks for opens a new stream, which the bridge closes again.
    ResultWaiter refreshed;
    retriever->Refresh(refreshed.Callback());
    ASSERT_TRUE(refreshed.WaitFor(1, 8s));
    ASSERT_EQ(refreshed.Result(), OPERATION_SUCCESS);
    ASSERT_EQ(sim->Control("POST", "/control/eventstream/close"), 200);
    EXPECT_FALSE(feedback.WaitFor(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION, 2, 1s));
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_INVALID_EVENTING_CONNECTION, 2, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - firstClose, BridgeConfigRetriever::StreamClosedReportInterval);
}

TEST_F(EventStreamSimTest, TakeoverByAnotherApplicationIsReportedOnce)
{
    corvane::test::LogSinkCapture log;
    SetOwner(corvane::test::simUser);
    Start();
    SetOwner(corvane::test::simOtherUser);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_STREAMING_DISCONNECTED, 1));
    SetOwner("");
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 2));
    EXPECT_EQ(feedback.Count(FeedbackMessage::ID_STREAMING_DISCONNECTED), 1);
    EXPECT_EQ(log.count("Streaming was most likely overriden "), 1);
}

// This application ending its own session is no takeover.
TEST_F(EventStreamSimTest, OwnEndOfTheSessionIsNoTakeover)
{
    corvane::test::LogSinkCapture log;
    SetOwner(corvane::test::simUser);
    Start();
    retriever->OnOwnSessionEnding();
    SetOwner("");
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUPLIST_UPDATED, 1));
    EXPECT_EQ(feedback.Count(FeedbackMessage::ID_STREAMING_DISCONNECTED), 0);
    EXPECT_EQ(log.count("Streaming was most likely overriden "), 0);
}

// The note that this application ends its session lasts only until a new session of its own is
// active: a takeover of that one is reported.
TEST_F(EventStreamSimTest, OwnEndNotedBeforeANewSessionDoesNotHideItsTakeover)
{
    corvane::test::LogSinkCapture log;
    SetOwner(corvane::test::simUser);
    Start();
    retriever->OnOwnSessionEnding();
    retriever->OnFeedbackMessage(
        FeedbackMessage(FeedbackMessage::REQUEST_TYPE_ACTIVATE, FeedbackMessage::ID_FINISH_ACTIVATING_ACTIVE, bridge));
    SetOwner(corvane::test::simOtherUser);
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_STREAMING_DISCONNECTED, 1));
    EXPECT_EQ(log.count("Streaming was most likely overriden "), 1);
}

TEST_F(EventStreamSimTest, LightChangesAreCoalesced)
{
    Start();
    const auto before = std::chrono::steady_clock::now();
    for (int step = 0; step < 5; ++step) {
        ASSERT_EQ(sim->Control("POST", "/control/lights/1",
                      R"({"brightness":)" + std::to_string(10 + 10 * step) + "}"), 200);
    }
    ASSERT_TRUE(feedback.WaitFor(FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED, 1, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 250ms);
    EXPECT_FALSE(feedback.WaitFor(FeedbackMessage::ID_GROUP_LIGHTSTATE_UPDATED, 2, 700ms));
}

TEST_F(EventStreamSimTest, DestroyingWhileTheStreamIsOpenIsPromptAndLeavesNoThread)
{
    Start();
    const std::size_t threadsBefore = ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    retriever.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_LE(ThreadCount(), threadsBefore);
}

TEST_F(EventStreamSimTest, DestroyingBeforeTheFirstBytesIsPrompt)
{
    ASSERT_EQ(sim->Control("POST", "/control/faults", R"({"path": "/eventstream/vorn/v2", "first_bytes_ms": -1})"), 200);
    ASSERT_TRUE(retriever->Execute(bridge, waiter.Callback(), feedback.Callback()));
    // The simulator's request log is the only sign that the run has reached the stream.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool streamRequested = false;
    while (!streamRequested && std::chrono::steady_clock::now() < deadline) {
        for (const auto& request : sim->Requests()) {
            streamRequested = streamRequested || request.target == "/eventstream/vorn/v2";
        }
    }
    ASSERT_TRUE(streamRequested);
    const auto start = std::chrono::steady_clock::now();
    retriever.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

} // namespace
} // namespace qirstream
