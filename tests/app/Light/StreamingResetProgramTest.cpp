// During Video the bridge resets its entertainment state: the streamed area stopped and the event
// streams closed, with no event sent, this computer's key kept. The program opens its event stream
// again and reads the bridge afresh; that read finds the area no longer the program's, and the
// session ends as the bridge's stop of it ends it. Within 30 s the remote control and the window say
// the program does not sync, unless the session streams again with its frames accepted; from then on
// the remote control never says "syncing" while the area is not the program's. The event streams
// closed alone (the area still the program's) leave the session streaming through that read.

#include "AreaClaimRig.h"
#include "common/walk/ItemTree.h"
#include "common/walk/ProbeClient.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

class StreamingResetProgramTest : public AreaClaimRig<ProgramWithoutBusesTest> {
protected:
    StreamingResetProgramTest() : probe(*this) {}

    void EditConfiguration(rapidjson::Document& config) override { config["App"]["ShowSplash"].SetUint(0); }

    // Whether the newest frame the simulator received was accepted for an area its sender streams.
    bool NewestFrameAccepted() const {
        rapidjson::Document frames;
        frames.Parse(simulator->control("GET", "/control/frames?last=1").body.c_str());
        return !frames.HasParseError() && frames.IsArray() && !frames.Empty() && frames[0].HasMember("accepted") &&
               frames[0]["accepted"].GetBool();
    }

    // The event streams open at the simulator.
    int EventStreams() const {
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        return state.IsObject() && state.HasMember("eventStreams") ? state["eventStreams"].GetInt() : -1;
    }
    // The event streams asked for so far.
    int EventStreamRequests() const {
        return static_cast<int>(OccurrencesOf(simulator->control("GET", "/control/requests").body, "/eventstream/"));
    }

    walk::ProbeClient probe;
};

TEST_F(StreamingResetProgramTest, EndsTheSessionUnlessItStreamsAgain) {
    probe.Attach();
    VideoSession session;
    StartAndStreamVideo(session);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(probe.LookUntil([](const walk::ItemTree& t) { return t.ShowsText("Stop light sync"); }))
        << ProgramOutput();

    ASSERT_EQ(simulator->control("POST", "/control/streaming/reset").status, 200);
    ASSERT_TRUE(AreaOwner(session.area).empty());
    simulator->control("DELETE", "/control/frames");
    const auto reset = std::chrono::steady_clock::now();
    const auto streamsAgain = [&] { return AreaOwner(session.area) == session.owner && NewestFrameAccepted(); };
    const bool settled = TestQt::RunEventsUntil(
        [&] { return !NewestStatusSays(session.client, "syncing") || streamsAgain(); }, 30s * kSanitizerWaitFactor);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - reset);
    std::printf("%s %lld ms after the reset\n",
                !settled ? "still \"syncing\" with the area free"
                         : (NewestStatusSays(session.client, "syncing") ? "streaming again" : "not syncing"),
                static_cast<long long>(took.count()));
    ASSERT_TRUE(settled) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
    if (!NewestStatusSays(session.client, "syncing")) {
        const auto window = probe.LookUntil(
            [](const walk::ItemTree& t) { return t.ShowsText("Start light sync") && !t.ShowsText("Stop light sync"); });
        EXPECT_TRUE(window.has_value()) << "the window still says it syncs\n" << ProgramOutput();
    }

    // Long enough for a connection check (every 15 s) to have its say.
    bool syncingWithoutTheArea = false;
    TestQt::RunEventsUntil(
        [&] {
            syncingWithoutTheArea =
                NewestStatusSays(session.client, "syncing") && AreaOwner(session.area) != session.owner;
            return syncingWithoutTheArea;
        },
        16s);
    EXPECT_FALSE(syncingWithoutTheArea) << simulator->control("GET", "/control/state").body << "\n" << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

TEST_F(StreamingResetProgramTest, AClosedEventStreamAloneLeavesTheSessionStreaming) {
    VideoSession session;
    StartAndStreamVideo(session);
    if (HasFatalFailure())
        return;
    ASSERT_GE(EventStreams(), 1);
    const int asked = EventStreamRequests();

    ASSERT_EQ(simulator->control("POST", "/control/eventstream/close").status, 200);
    // Opened again once the program has read the bridge afresh.
    ASSERT_TRUE(
        WaitUntil([&] { return EventStreamRequests() > asked && EventStreams() >= 1; }, 30s * kSanitizerWaitFactor))
        << ProgramOutput();
    simulator->control("DELETE", "/control/frames");
    // Past the read's judgement, which the program makes as the stream opens.
    bool ended = false;
    TestQt::RunEventsUntil(
        [&] {
            ended = !NewestStatusSays(session.client, "syncing") || AreaOwner(session.area) != session.owner;
            return ended;
        },
        5s);
    EXPECT_FALSE(ended) << ProgramOutput();
    EXPECT_TRUE(NewestFrameAccepted()) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

}  // namespace
}  // namespace corvane::test
