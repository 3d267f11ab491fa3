#include "SessionSimRig.h"

#include "common/app/AppLogSession.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/QirAPI.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Log.h"

#include "Source/UI/UIType.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace Corvane {
namespace {

using namespace std::chrono_literals;

// The light side takes a while against a real peer: connecting, activating the area, the stream's
// first frames. Waits are on conditions, with time-outs that only a fault reaches.
constexpr auto kPeerTimeout = std::chrono::seconds(30);
// The SDK checks the bridge's connection every 15 seconds: a loss and a return are each noticed
// within one such period, slower on a loaded machine.
constexpr auto kMonitorTimeout = std::chrono::seconds(45);

bool Until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kPeerTimeout) {
    return TestQt::RunEventsUntil(condition, timeout);
}

class SyncSessionSim : public ::testing::Test {
protected:
    // The area requests with this action ("start" or "stop") the simulator has received.
    static int AreaRequests(const std::string& action) {
        const auto requests = support::JSONNode::parse(rig->sim.control("GET", "/control/requests").body);
        int count = 0;
        for (const auto& request : requests) {
            count += request.get("method").as_string() == "PUT" &&
                     request.get("path").as_string().find("/entertainment_configuration/") != std::string::npos &&
                     request.get("body").as_string().find("\"" + action + "\"") != std::string::npos;
        }
        return count;
    }

    static void SetUpTestSuite() {
        rig = std::make_unique<test::SessionSimRig>();
        started = rig->Start();
    }
    static void TearDownTestSuite() { rig.reset(); }

    void SetUp() override {
        ASSERT_TRUE(started) << rig->failure;
        log = std::make_unique<corvane::test::AppLogSession>(rig->folder.path(), corvane::test::AppLogSession::Output::Shown);
    }

    void TearDown() override {
        Quit();
        rig->BringBridgeBack();
        log.reset();
    }

    void Quit() {
        if (app) {
            const std::weak_ptr<Core::CoreAccess> services = app->GetCoreAccess();
            app->Shutdown();
            app.reset();
            // The services go with the program: none of them keeps the others alive.
            EXPECT_TRUE(services.expired()) << "the core access outlived the application object";
        }
        // Nothing is left streaming once the program has quit.
        EXPECT_TRUE(Until([] { return !rig->AreaStreamed(); }, 10s));
    }

    UserMessageManager* Messages() const { return app->findChild<UserMessageManager*>(); }
    static QString Translated(const char* text) { return QCoreApplication::translate("Corvane::TarvoApp", text); }

    static std::string LogText() { return corvane::test::ReadFile(Util::GetLogFilePath()); }

    // Launches the program in the mode and waits until it is connected to the simulator's bridge
    // with its area selected.
    void LaunchConnected(const std::string& mode) {
        app = rig->Launch(mode);
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(Until([&] { return app->IsInitialized() && app->GetConnected(); }))
            << "connected " << app->GetConnected();
        const auto api = app->GetCoreAccess()->GetQirAPI();
        ASSERT_TRUE(Until([&] { return api->GetSelectedAreaIndex() >= 0; })) << "the area list is known";
    }

    // Frames reach the simulator and keep coming.
    bool FramesFlow() {
        rig->ClearFrames();
        if (!Until([] { return rig->Frames() > 0; })) {
            return false;
        }
        const auto seen = rig->Frames();
        return Until([&] { return rig->Frames() > seen; });
    }

    static inline std::unique_ptr<test::SessionSimRig> rig;
    static inline bool started = false;
    std::shared_ptr<TarvoApp> app;
    std::unique_ptr<corvane::test::AppLogSession> log;
};

TEST_F(SyncSessionSim, SyncStartsAndStopsInEachCaptureAndAudioMode) {
    struct Case {
        const char* configuredMode;
        UIType::AppMode mode;
    };
    for (const Case& c : {Case{"Video", UIType::Video}, Case{"Games", UIType::Games}, Case{"Music", UIType::Audio}}) {
        SCOPED_TRACE(c.configuredMode);
        LaunchConnected(c.configuredMode);
        ASSERT_EQ(app->GetAppMode(), c.mode);

        app->SetStreamingFromUser(true);
        EXPECT_TRUE(app->GetStreaming());
        EXPECT_TRUE(Until([] { return rig->AreaStreamed(); })) << "the area is activated";
        EXPECT_TRUE(FramesFlow()) << "the synchroniser renders to the stream";
        if (c.mode == UIType::Audio) {
            EXPECT_TRUE(Until([] { return rig->SoundRecorded(); })) << "the audio capturer records";
        }

        app->SetStreamingFromUser(false);
        EXPECT_FALSE(app->GetStreaming());
        EXPECT_TRUE(Until([] { return !rig->AreaStreamed(); })) << "the area is released";
        EXPECT_TRUE(Until([] { return !rig->SoundRecorded(); })) << "no capture is left running";
        Quit();
    }
}

// Every lamp clearly shows the primary that fills the screen.
bool LampsShow(const std::vector<std::array<int, 3>>& lamps, size_t primary) {
    if (lamps.empty()) {
        return false;
    }
    for (const auto& lamp : lamps) {
        for (size_t other = 0; other < 3; ++other) {
            if (other != primary && lamp[primary] < 2 * lamp[other] + 8000) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(SyncSessionSim, InVideoModeTheLampsFollowTheScreen) {
    LaunchConnected("Video");
    rig->PaintScreen(0xff0000);
    app->SetStreamingFromUser(true);
    EXPECT_TRUE(Until([] { return LampsShow(rig->LastChannelColours(), 0); })) << "red";
    rig->PaintScreen(0x0000ff);
    EXPECT_TRUE(Until([] { return LampsShow(rig->LastChannelColours(), 2); })) << "blue";
    app->SetStreamingFromUser(false);
}

// The bridge loses the first handshake datagrams (a busy network, a slow bridge): the synchroniser
// goes on asking for frames meanwhile, and the session still starts once the handshake is done.
TEST_F(SyncSessionSim, ASlowStreamHandshakeStillStartsTheSession) {
    LaunchConnected("Video");
    ASSERT_EQ(rig->sim.control("POST", "/control/dtls", R"({"dropClientHellos":2})").status, 200);
    app->SetStreamingFromUser(true);
    EXPECT_TRUE(FramesFlow()) << "frames reach the bridge after the late handshake";
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_TRUE(rig->AreaStreamed());
    EXPECT_EQ(LogText().find("Entertainment session stopped."), std::string::npos);
    app->SetStreamingFromUser(false);
}

TEST_F(SyncSessionSim, SwitchingModesWhileSyncingKeepsTheStreamAndSwitchingToScenesEndsIt) {
    LaunchConnected("Video");
    app->SetStreamingFromUser(true);
    ASSERT_TRUE(Until([] { return rig->AreaStreamed(); }));

    app->SetAppMode(UIType::Audio);
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_TRUE(FramesFlow()) << "the audio synchroniser took over the stream";
    EXPECT_TRUE(rig->AreaStreamed());

    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);
    app->SetAppMode(UIType::Scenes);
    EXPECT_FALSE(app->GetStreaming());
    ASSERT_EQ(streaming.count(), 1);
    EXPECT_EQ(streaming.first().at(0).value<SyncReason>(), SyncReason::User);
    EXPECT_TRUE(Until([] { return !rig->AreaStreamed(); }));
}

TEST_F(SyncSessionSim, ABridgeThatGoesAwayStopsTheSessionAndItResumesWhenTheBridgeComesBack) {
    LaunchConnected("Video");
    app->SetStreamingFromUser(true);
    ASSERT_TRUE(Until([] { return rig->AreaStreamed(); }));
    QSignalSpy streaming(app.get(), &TarvoApp::StreamingChanged);

    ASSERT_TRUE(rig->TakeBridgeAway());
    ASSERT_TRUE(Until([&] { return !app->GetStreaming(); }, kMonitorTimeout)) << "the session ends with the bridge";
    ASSERT_GE(streaming.count(), 1);
    EXPECT_EQ(streaming.first().at(0).value<SyncReason>(), SyncReason::Disconnect);
    EXPECT_TRUE(Until([&] { return !app->GetConnected(); }));
    // The bridge's own messages reach the log as the user reads them; the window tells the user.
    EXPECT_NE(LogText().find("Entertainment session stopped."), std::string::npos);
    ASSERT_NE(Messages(), nullptr);
    EXPECT_EQ(Messages()->GetErrorMessage(), Translated("L-Bridge disconnected."));

    // Within the reconnect window the bridge answers again: the program reconnects and resumes.
    ASSERT_TRUE(rig->BringBridgeBack());
    ASSERT_TRUE(Until([&] { return app->GetConnected(); }, kMonitorTimeout)) << "reconnected";
    ASSERT_TRUE(Until([&] { return app->GetStreaming(); })) << "sync resumed by itself";
    EXPECT_TRUE(Until([] { return rig->AreaStreamed(); }));
    EXPECT_TRUE(FramesFlow());
    EXPECT_NE(LogText().find("Resuming streaming to recently disconnected bridge.\n"), std::string::npos);
    EXPECT_TRUE(Messages()->GetErrorMessage().isEmpty()) << "the disconnection message went away";

    app->SetStreamingFromUser(false);
    EXPECT_TRUE(Until([] { return !rig->AreaStreamed(); }));
}

// The program stops its session while the bridge still holds the area's start, and counts itself
// disconnected (the light API has reported the bridge lost, as its tear-down does; a wake's failed
// connect leaves the same state). When the bridge carries out the start after all, the area gets its
// stop at once: it is not left claimed with nothing streamed to it.
TEST_F(SyncSessionSim, AStartCarriedOutAfterTheSessionWasStoppedIsFollowedByTheAreaStop) {
    LaunchConnected("Video");
    constexpr int kStartHeldMs = 3000;
    ASSERT_EQ(rig->sim.control("POST", "/control/faults",
                               R"({"method":"PUT","path":"/vorn/v2/resource/entertainment_configuration/*",)"
                               R"("delay_ms":)" + std::to_string(kStartHeldMs) + R"(,"count":1})")
                  .status,
              200);
    rig->sim.control("DELETE", "/control/requests");
    app->SetStreamingFromUser(true);
    ASSERT_TRUE(Until([] { return AreaRequests("start") == 1; })) << "the start did not reach the bridge";

    const auto api = std::dynamic_pointer_cast<Qir::QirAPI>(app->GetCoreAccess()->GetQirAPI());
    ASSERT_NE(api, nullptr);
    api->EnqueueFeedback(qirstream::FeedbackMessage(
        qirstream::FeedbackMessage::REQUEST_TYPE_INTERNAL, qirstream::FeedbackMessage::ID_BRIDGE_DISCONNECTED,
        std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>())));
    ASSERT_TRUE(Until([&] { return !app->GetStreaming() && !app->GetConnected(); }));
    ASSERT_TRUE(Until([] { return rig->AreaStreamed(); })) << "the bridge did not carry out the held start";

    const auto carriedOut = std::chrono::steady_clock::now();
    const bool stopped = Until([] { return AreaRequests("stop") > 0 && !rig->AreaStreamed(); }, 10s);
    std::printf("%s %lld ms after the bridge carried out the start\n", stopped ? "the area was stopped" : "still claimed",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - carriedOut)
                                           .count()));
    EXPECT_TRUE(stopped) << rig->sim.control("GET", "/control/state").body;
    EXPECT_FALSE(app->GetStreaming());
}

}  // namespace
}  // namespace Corvane
