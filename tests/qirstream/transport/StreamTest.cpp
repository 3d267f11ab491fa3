#include "qirstream/transport/Stream.h"

#include "StreamFakes.h"
#include "StreamTestBridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace qirstream::test {
namespace {

using Calls = std::vector<std::string>;

class StreamTest : public ::testing::Test {
protected:
    void MakeStream(int succeedAtAttempt)
    {
        connector = std::make_shared<FakeConnector>(succeedAtAttempt);
        stream = std::make_unique<Stream>(settings, appSettings, timeManager, connector, factory);
    }

    std::uint8_t SequenceOf(const std::vector<std::uint8_t>& message) { return message.at(11); }

    std::shared_ptr<StreamSettings> settings = std::make_shared<StreamSettings>();
    std::shared_ptr<FakeAppSettings> appSettings = std::make_shared<FakeAppSettings>();
    std::shared_ptr<FakeTimeManager> timeManager = std::make_shared<FakeTimeManager>();
    std::shared_ptr<FakeStreamFactory> factory = std::make_shared<FakeStreamFactory>();
    std::shared_ptr<FakeConnector> connector;
    std::unique_ptr<Stream> stream;
};

TEST(StreamSettings, DefaultsAndPeriods)
{
    const StreamSettings settings;
    EXPECT_EQ(settings.GetUpdateFrequency(), 50);
    EXPECT_EQ(settings.GetStreamingColorSpace(), 0);
    EXPECT_EQ(settings.GetStreamingPort(), 2100);
    EXPECT_STREQ(UpdateFrequencySetting, "UpdateFrequency");
    EXPECT_STREQ(StreamingColorSpaceSetting, "StreamingColorSpace");
    EXPECT_STREQ(StreamingPortSetting, "StreamingPort");

    const std::pair<int, std::int64_t> periods[] = {{50, 20}, {60, 16}, {30, 33}, {25, 40}};
    for (const auto& [rate, period] : periods) {
        EXPECT_EQ(Stream::FramePeriodMs(rate), period) << rate;
    }
}

TEST_F(StreamTest, ConnectsAtTheThirdAttemptAndNumbersFramesFromZeroWithWrap)
{
    MakeStream(3);
    auto bridge = MakeReadyBridge(true, {"0", "1", "2"});
    bridge->SetLastInternalErrorCode(9);

    ASSERT_TRUE(stream->Start(bridge));
    EXPECT_EQ(bridge->GetLastInternalErrorCode(), Stream::ErrorNone);
    EXPECT_TRUE(stream->IsStreaming());
    EXPECT_EQ(connector->connects_, 3);
    EXPECT_EQ(connector->Ports(), (std::vector<std::uint16_t>{2100, 2100, 2100}));
    EXPECT_EQ(timeManager->Sleeps(), (std::vector<std::int64_t>{500, 500, 500}));
    EXPECT_EQ(factory->Calls(), (Calls{std::string("start ") + V2GroupId + " 2"}));
    EXPECT_EQ(bridge->GetStatus(), BRIDGE_STREAMING);

    int callbacks = 0;
    stream->SetRenderCallback([&] { ++callbacks; });
    for (int frame = 0; frame < 257; ++frame) {
        stream->RenderFrame();
    }
    const auto messages = connector->Messages();
    ASSERT_EQ(messages.size(), 257u);
    EXPECT_EQ(callbacks, 257);
    EXPECT_EQ(stream->GetFrameCount(), 257u);
    EXPECT_EQ(SequenceOf(messages[0]), 0);
    EXPECT_EQ(SequenceOf(messages[1]), 1);
    EXPECT_EQ(SequenceOf(messages[255]), 255);
    EXPECT_EQ(SequenceOf(messages[256]), 0);
    EXPECT_EQ(messages[0].size(), 16u + 36u + 3u * 7u);
    EXPECT_EQ(messages[0][9], 2);
}

// Frames go out every 20 ms for `durationMs`; `refused` says which ones the transport refuses
// (by their time from the first). The time of the lost-connection report, or -1 when none came.
std::int64_t LostReportedAt(Stream& stream, FakeConnector& connector, FakeTimeManager& clock,
                            std::int64_t durationMs, const std::function<bool(std::int64_t)>& refused)
{
    std::int64_t reportedAt = -1;
    const std::int64_t start = clock.Now();
    stream.SetConnectionLostCallback([&] {
        if (reportedAt < 0) {
            reportedAt = clock.Now() - start;
        }
    });
    for (std::int64_t at = 0; at <= durationMs; at += 20) {
        connector.refuseSends = refused(at);
        stream.RenderFrame();
        clock.Advance(20);
    }
    connector.refuseSends = false;
    stream.SetConnectionLostCallback(nullptr);
    return reportedAt;
}

// Refusals that stop soon (a listener restarting, a few forged "unreachable" answers, spread-out
// ones) leave the session alone; refusals that go on for 2 s, even as sparse as a bridge's
// once-a-second "unreachable" answers, report the connection lost at that point.
TEST_F(StreamTest, OnlyRefusalsThatPersistReportTheConnectionLost)
{
    struct Case {
        const char* name;
        std::function<bool(std::int64_t)> refused;
        std::int64_t reportedAt; // -1: never
    } cases[] = {
        {"three refusals in a row", [](std::int64_t at) { return at >= 1000 && at < 1060; }, -1},
        {"every other frame for 150 ms", [](std::int64_t at) { return at >= 1000 && at < 1150 && at % 40 == 0; },
         -1},
        {"a burst now and then", [](std::int64_t at) { return at % 1600 < 100; }, -1},
        {"two bursts 1.9 s apart", [](std::int64_t at) { return (at >= 100 && at < 200) || (at >= 2000 && at < 2100); },
         -1},
        {"every other frame from 1 s on", [](std::int64_t at) { return at >= 1000 && at % 40 == 0; }, 3000},
        {"once a second from 1 s on", [](std::int64_t at) { return at >= 1000 && at % 1000 == 0; }, 3000},
        {"every frame from 1 s on", [](std::int64_t at) { return at >= 1000; }, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeStream(1);
        ASSERT_TRUE(stream->Start(MakeReadyBridge(true, {"0", "1", "2"})));
        EXPECT_EQ(LostReportedAt(*stream, *connector, *timeManager, 8000, c.refused), c.reportedAt);
        EXPECT_TRUE(stream->IsStreaming()) << "the session ends when its owner stops it";
        stream->Stop();
    }
}

// Once per session; the next session counts afresh.
TEST_F(StreamTest, ConnectionLostIsReportedOncePerSession)
{
    MakeStream(1);
    auto bridge = MakeReadyBridge(true, {"0", "1", "2"});
    ASSERT_TRUE(stream->Start(bridge));
    auto always = [](std::int64_t) { return true; };
    EXPECT_EQ(LostReportedAt(*stream, *connector, *timeManager, 6000, always), Stream::LostAfterRefusalsForMs);
    EXPECT_EQ(LostReportedAt(*stream, *connector, *timeManager, 6000, always), -1);

    stream->Stop();
    ASSERT_TRUE(stream->Start(bridge));
    EXPECT_EQ(LostReportedAt(*stream, *connector, *timeManager, 6000, always), Stream::LostAfterRefusalsForMs);
}

// Frames asked for while the handshake runs (a slow bridge, a lost handshake datagram) wait for
// the connection: none is sent, none counts as refused, and the session starts with sequence 0.
TEST_F(StreamTest, FramesAskedForDuringTheHandshakeAreNotSentAndDoNotLoseTheConnection)
{
    MakeStream(2);
    auto bridge = MakeReadyBridge(true, {"0", "1", "2"});
    int lost = 0;
    int callbacks = 0;
    stream->SetConnectionLostCallback([&] { ++lost; });
    stream->SetRenderCallback([&] { ++callbacks; });
    connector->onConnect = [this](int) {
        for (int frame = 0; frame < 10; ++frame) {
            stream->RenderFrame();
        }
    };
    ASSERT_TRUE(stream->Start(bridge));
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(connector->Messages().empty());
    EXPECT_EQ(stream->GetFrameCount(), 0u);

    stream->RenderFrame();
    const auto messages = connector->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(SequenceOf(messages[0]), 0);
    EXPECT_EQ(lost, 0);
}

TEST_F(StreamTest, AllAttemptsFailingStopsTheAreaAndReportsCode2)
{
    MakeStream(0);
    auto bridge = MakeReadyBridge(false);
    bridge->SetIsBusy(true);

    EXPECT_FALSE(stream->Start(bridge));
    EXPECT_EQ(bridge->GetLastInternalErrorCode(), Stream::ErrorConnectFailed);
    EXPECT_FALSE(stream->IsStreaming());
    EXPECT_EQ(connector->connects_, 5);
    EXPECT_EQ(timeManager->Sleeps(), (std::vector<std::int64_t>(5, 500)));
    EXPECT_EQ(connector->disconnects_, 1);
    EXPECT_EQ(factory->Calls(), (Calls{"start 7 2", "stop 7"}));
    EXPECT_TRUE(bridge->IsBusy()) << "the busy flag is restored after a failed start";
    bridge->SetIsBusy(false);
    EXPECT_EQ(bridge->GetStatus(), BRIDGE_READY);
}

TEST_F(StreamTest, RefusedActivationReportsCode1WithoutConnecting)
{
    MakeStream(1);
    factory->startSucceeds = false;
    factory->busyOnRefusal = true;
    auto bridge = MakeReadyBridge(true);

    EXPECT_FALSE(stream->Start(bridge));
    EXPECT_EQ(bridge->GetLastInternalErrorCode(), Stream::ErrorActivationFailed);
    EXPECT_EQ(connector->connects_, 0);
    EXPECT_FALSE(stream->IsStreaming());
    EXPECT_FALSE(bridge->IsBusy()) << "the busy flag set by the starter is overwritten by the one remembered";
}

TEST_F(StreamTest, BridgeThatIsNotReadyReportsCode3WithoutAnyRequest)
{
    MakeStream(1);
    auto bridge = MakeReadyBridge(false);
    bridge->SetSelectedGroup("no-such-group");

    EXPECT_FALSE(stream->Start(bridge));
    EXPECT_EQ(bridge->GetLastInternalErrorCode(), Stream::ErrorBridgeNotReady);
    EXPECT_TRUE(factory->Calls().empty());
    EXPECT_EQ(connector->connects_, 0);
}

TEST_F(StreamTest, AreaLeftStreamingIsStoppedFirstAndTheStartProceeds)
{
    MakeStream(1);
    auto bridge = MakeReadyBridge(false);
    bridge->FindSelectedGroup()->SetActive(true);
    bridge->FindSelectedGroup()->SetOwner(bridge->GetAppId());
    ASSERT_EQ(bridge->GetStatus(), BRIDGE_STREAMING);

    EXPECT_TRUE(stream->Start(bridge));
    EXPECT_EQ(factory->Calls(), (Calls{"stop 7", "start 7 2"}));
    EXPECT_EQ(timeManager->Sleeps(), (std::vector<std::int64_t>{500, 500}));
}

TEST_F(StreamTest, AreaLeftStreamingThatCannotBeStoppedReportsCode3)
{
    MakeStream(1);
    factory->stopSucceeds = false;
    auto bridge = MakeReadyBridge(false);
    bridge->FindSelectedGroup()->SetActive(true);
    bridge->FindSelectedGroup()->SetOwner(bridge->GetAppId());

    EXPECT_FALSE(stream->Start(bridge));
    EXPECT_EQ(bridge->GetLastInternalErrorCode(), Stream::ErrorBridgeNotReady);
    EXPECT_EQ(factory->Calls(), (Calls{"stop 7"}));
}

TEST_F(StreamTest, StartingTheSameBridgeAgainChangesNothing)
{
    MakeStream(1);
    auto bridge = MakeReadyBridge(false);
    ASSERT_TRUE(stream->Start(bridge));
    stream->RenderFrame();
    stream->RenderFrame();

    auto sameBridge = MakeReadyBridge(false);  // same Id, address and selected group
    EXPECT_TRUE(stream->Start(sameBridge));
    EXPECT_TRUE(stream->StartWithRenderThread(sameBridge));
    EXPECT_EQ(factory->Calls().size(), 1u);
    EXPECT_EQ(connector->connects_, 1);
    EXPECT_EQ(stream->GetFrameCount(), 2u);
}

TEST_F(StreamTest, StartingAnotherGroupStopsTheRunningAreaFirst)
{
    MakeStream(1);
    auto bridge = MakeReadyBridge(false, {"1"}, "7");
    ASSERT_TRUE(stream->Start(bridge));

    auto other = MakeReadyBridge(false, {"2"}, "8");
    ASSERT_TRUE(stream->Start(other));
    EXPECT_EQ(factory->Calls(), (Calls{"start 7 2", "stop 7", "start 8 2"}));
    EXPECT_EQ(connector->disconnects_, 1);
    EXPECT_EQ(bridge->GetStatus(), BRIDGE_READY);
    EXPECT_EQ(other->GetStatus(), BRIDGE_STREAMING);
}

TEST_F(StreamTest, StopWithAnotherGroupStopsTheActiveAreaAndTheGivenOneWhenStreaming)
{
    MakeStream(1);
    auto bridge = MakeReadyBridge(false, {"1"}, "7");
    ASSERT_TRUE(stream->Start(bridge));
    factory->ClearCalls();

    auto other = MakeReadyBridge(false, {"2"}, "8");
    other->FindSelectedGroup()->SetActive(true);
    other->FindSelectedGroup()->SetOwner(other->GetAppId());
    stream->Stop(other);
    EXPECT_EQ(factory->Calls(), (Calls{"stop 7", "stop 8"}));
    EXPECT_FALSE(stream->IsStreaming());
}

TEST_F(StreamTest, NoFramesAndNoStopOutsideASession)
{
    MakeStream(1);
    stream->RenderFrame();
    stream->Stop();
    stream->Stop(MakeReadyBridge(false));
    EXPECT_TRUE(connector->Messages().empty());
    EXPECT_EQ(stream->GetFrameCount(), 0u);
    EXPECT_EQ(connector->disconnects_, 0);
    EXPECT_TRUE(factory->Calls().empty());

    auto bridge = MakeReadyBridge(false);
    ASSERT_TRUE(stream->Start(bridge));
    stream->RenderFrame();
    stream->RenderFrame();
    stream->Stop();
    EXPECT_EQ(factory->Calls(), (Calls{"start 7 2", "stop 7"}));
    EXPECT_EQ(connector->disconnects_, 1);

    stream->RenderFrame();
    EXPECT_EQ(connector->Messages().size(), 2u);
    EXPECT_EQ(stream->GetFrameCount(), 2u) << "the count of the ended session stays readable";
}

TEST_F(StreamTest, ColourSpaceAndGroupComeFromTheSettingsAndTheBridge)
{
    settings->SetStreamingColorSpace(0x102);
    settings->SetStreamingPort(40000);
    MakeStream(1);
    auto bridge = MakeReadyBridge(false, {"5"});
    ASSERT_TRUE(stream->Start(bridge));
    bridge->FindSelectedGroup()->GetLights()->at(0)->SetColor(Color(1.0, 0.5, 0.0));
    stream->RenderFrame();

    const auto messages = connector->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0][14], 0x02);
    EXPECT_EQ(std::vector<std::uint8_t>(messages[0].begin() + 16, messages[0].end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x05, 0xFF, 0xFF, 0x7F, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(connector->Ports(), (std::vector<std::uint16_t>{40000}));
}

TEST_F(StreamTest, ErrorInTheRenderCallbackLeavesTheStreamUsable)
{
    MakeStream(1);
    ASSERT_TRUE(stream->Start(MakeReadyBridge(false)));
    bool fail = true;
    stream->SetRenderCallback([&] {
        if (fail) {
            throw std::runtime_error("render failed");
        }
    });
    EXPECT_THROW(stream->RenderFrame(), std::runtime_error);
    fail = false;
    stream->RenderFrame();
    const auto messages = connector->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(SequenceOf(messages[0]), 0) << "no sequence number is taken by a frame that failed to render";
    EXPECT_EQ(stream->GetFrameCount(), 2u);
}

TEST_F(StreamTest, StopDuringTheConnectAttemptsEndsThem)
{
    MakeStream(0);
    connector->onConnect = [this](int attempt) {
        if (attempt == 2) {
            stream->Stop();
        }
    };
    auto bridge = MakeReadyBridge(false);
    EXPECT_FALSE(stream->Start(bridge));
    EXPECT_EQ(connector->connects_, 2);
    EXPECT_FALSE(stream->IsStreaming());
    EXPECT_EQ(bridge->GetLastInternalErrorCode(), Stream::ErrorConnectFailed);
}

TEST_F(StreamTest, RenderLoopSleepsOnlyForTheRestOfThePeriod)
{
    const struct {
        std::int64_t frameMs;
        std::int64_t expectedSleep;  // 0: no sleep at all
    } cases[] = {{5, 15}, {20, 0}, {25, 0}};
    for (const auto& c : cases) {
        timeManager = std::make_shared<FakeTimeManager>();
        MakeStream(1);
        auto clock = timeManager;
        stream->SetRenderCallback([clock, ms = c.frameMs] { clock->Advance(ms); });
        ASSERT_TRUE(stream->StartWithRenderThread(MakeReadyBridge(false)));
        ASSERT_TRUE(connector->WaitForMessages(20));
        stream->Stop();

        // The 500 ms sleep before the connect attempt is not the loop's.
        auto sleeps = timeManager->Sleeps();
        ASSERT_GE(sleeps.size(), 1u);
        std::vector<std::int64_t> loopSleeps;
        for (auto sleep : sleeps) {
            if (sleep != 500) {
                loopSleeps.push_back(sleep);
            }
        }
        // A frame that Stop overtook renders nothing and the loop sleeps a whole period once more.
        if (!loopSleeps.empty() && loopSleeps.back() == 20) {
            loopSleeps.pop_back();
        }
        if (c.expectedSleep == 0) {
            EXPECT_TRUE(loopSleeps.empty()) << c.frameMs;
        } else {
            EXPECT_GE(loopSleeps.size(), 19u) << c.frameMs;
            for (auto sleep : loopSleeps) {
                EXPECT_EQ(sleep, c.expectedSleep) << c.frameMs;
            }
        }
    }
}

// Every wake-up comes 3 ms late and a frame takes 2 ms, the fifth 30 ms: frames
// still start on the 20 ms schedule (late wake-ups do not add up), the long frame
// is followed at once by the next, and the schedule restarts from that one
// without a burst of catch-up frames.
TEST_F(StreamTest, RenderLoopKeepsToItsDeadlines)
{
    timeManager->oversleepMs = 3;
    MakeStream(1);
    std::vector<std::int64_t> starts;  // touched only by the render thread until Stop has joined it
    auto clock = timeManager;
    stream->SetRenderCallback([&starts, clock] {
        starts.push_back(clock->Now());
        clock->Advance(starts.size() == 5 ? 30 : 2);
    });
    ASSERT_TRUE(stream->StartWithRenderThread(MakeReadyBridge(false)));
    ASSERT_TRUE(connector->WaitForMessages(10));
    stream->Stop();

    const std::vector<std::int64_t> expected = {0, 23, 43, 63, 83, 113, 136, 156, 176, 196};
    ASSERT_GE(starts.size(), expected.size());
    std::vector<std::int64_t> offsets;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        offsets.push_back(starts[i] - starts[0]);
    }
    EXPECT_EQ(offsets, expected);
}

// Stop waits for the render thread while frames keep taking the stream lock and,
// inside it, a mixer-like lock: it must return every time.
TEST_F(StreamTest, StopWithRenderThreadNeverDeadlocks)
{
    MakeStream(1);
    std::mutex mixer;
    stream->SetRenderCallback([&] { std::lock_guard<std::mutex> lock(mixer); });
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(stream->StartWithRenderThread(MakeReadyBridge(false)));
        const std::size_t before = connector->Messages().size();
        ASSERT_TRUE(connector->WaitForMessages(before + 3));
        stream->Stop();
        EXPECT_FALSE(stream->IsStreaming());
    }
}

// The group refresh takes the mixer lock and then swaps the streamed group while
// frames render under the stream lock and take the mixer lock inside: no deadlock,
// no race, and every message carries one complete group.
TEST_F(StreamTest, GroupSwapDuringFramesIsSafe)
{
    MakeStream(1);
    auto first = MakeReadyBridge(true, {"1", "2"}, "aaaaaaaa");
    auto second = std::make_shared<Bridge>(*first);
    second->SetGroups(std::make_shared<GroupList>());
    second->GetGroups()->push_back(MakeGroup("bbbbbbbb", {"3", "4", "5"}));
    second->SelectGroup("bbbbbbbb");
    ASSERT_TRUE(stream->Start(first));

    std::mutex mixer;
    stream->SetRenderCallback([&] { std::lock_guard<std::mutex> lock(mixer); });
    std::atomic<bool> done{false};
    std::thread refresher([&] {
        for (int i = 0; !done; ++i) {
            std::lock_guard<std::mutex> lock(mixer);
            stream->UpdateGroup(i % 2 == 0 ? second : first);
        }
    });
    for (int frame = 0; frame < 2000; ++frame) {
        stream->RenderFrame();
    }
    done = true;
    refresher.join();

    for (const auto& message : connector->Messages()) {
        const std::string id(message.begin() + 16, message.begin() + 24);
        if (id == "aaaaaaaa") {
            EXPECT_EQ(message.size(), 24u + 2u * 7u);
        } else {
            EXPECT_EQ(id, "bbbbbbbb");
            EXPECT_EQ(message.size(), 24u + 3u * 7u);
        }
    }
}

// What a fresh read of the bridge says of the streamed area decides whether the session goes on;
// one that ends here was ended by the bridge, so no stop is sent (the area may be another's now).
TEST_F(StreamTest, AReadThatNoLongerShowsTheAreaThisApplicationsEndsTheSessionWithoutAStop)
{
    struct Row {
        const char* name;
        std::function<void(Bridge&)> read;
        bool ends;
    };
    const std::string area = V2GroupId;
    const std::vector<Row> rows = {
        {"still this application's", [](Bridge&) {}, false},
        {"stopped at the bridge", [&](Bridge& read) { read.SetGroupStreaming(area, false, ""); }, true},
        {"taken by another application", [&](Bridge& read) { read.SetGroupStreaming(area, true, "another"); }, true},
        {"gone", [&](Bridge& read) { read.DeleteGroup(area); }, true},
        {"of another bridge",
         [](Bridge& read) {
             read.SetId("021234fffe000000");
             read.SetGroups(std::make_shared<GroupList>());
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MakeStream(1);
        auto bridge = MakeReadyBridge(true);
        ASSERT_TRUE(stream->Start(bridge));
        factory->ClearCalls();
        const auto read = bridge->Clone();
        row.read(*read);
        EXPECT_EQ(stream->EndSessionIfAreaLostIn(*read), row.ends);
        EXPECT_EQ(stream->IsStreaming(), !row.ends);
        EXPECT_EQ(connector->disconnects_, row.ends ? 1 : 0);
        EXPECT_TRUE(factory->Calls().empty());
        stream->Stop();
    }
}

}  // namespace
}  // namespace qirstream::test
