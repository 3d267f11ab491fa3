#include "PortalTestSupport.h"
#include "tests/common/qt/QtThreadHandOffs.h"

#include "Source/ScreenCapture/ScreenCastPortal.h"
#include "tests/common/dbus/FakeScreenCastPortal.h"
#include "tests/common/dbus/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ScreenCapture;
using corvane::test::FakeScreenCastPortal;
using corvane::test::PortalOutcome;
using corvane::test::PrivateSessionBus;

namespace {

class ScreenCastPortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestQt::kQtHandOffsInvisibleToSanitizer) {
            GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
        }
        ASSERT_TRUE(bus.Start()) << bus.Output();
        portal = std::make_unique<FakeScreenCastPortal>();
        ASSERT_TRUE(portal->Start(bus.Address()));
        portal->SetRemoteSource([] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); });
        FakeScreenCastPortal::Behaviour behaviour;
        behaviour.streams = {{41, 0, 0, 1920, 1080}, {42, 1920, 0, 1280, 1024}};
        portal->SetBehaviour(behaviour);
    }

    std::unique_ptr<ScreenCastPortal> OpenClient(PortalOutcome& outcome, const std::string& token = {})
    {
        auto client = std::make_unique<ScreenCastPortal>(ScreenCastPortal::Options{bus.Address(), token}, outcome.Handlers());
        client->Open();
        return client;
    }

    QCoreApplication& application = TestQt::EnsureCoreApplication();
    PrivateSessionBus bus;
    std::unique_ptr<FakeScreenCastPortal> portal;
};

}  // namespace

// Granted: every monitor with its node, position and size, the restore token and the remote; the
// sources were asked as monitors, several, cursor hidden, kept until revoked.
TEST_F(ScreenCastPortalTest, GrantBringsTheMonitorsTheRemoteAndARestoreToken)
{
    PortalOutcome outcome;
    auto client = OpenClient(outcome);
    ASSERT_TRUE(outcome.WaitFor([&] { return outcome.result.has_value(); }));
    const ScreenCastResult& result = *outcome.result;
    ASSERT_EQ(result.outcome, ScreenCastResult::Outcome::Granted) << result.message;
    EXPECT_EQ(outcome.sourcesSelected, 1);
    ASSERT_EQ(result.streams.size(), 2u);
    EXPECT_EQ(result.streams[0].nodeId, 41u);
    EXPECT_TRUE(result.streams[0].hasPosition);
    EXPECT_EQ(result.streams[1].nodeId, 42u);
    EXPECT_EQ(result.streams[1].x, 1920);
    EXPECT_EQ(result.streams[1].width, 1280);
    EXPECT_EQ(result.streams[1].height, 1024);
    EXPECT_EQ(result.restoreToken, "restore-token-1");
    ASSERT_GE(result.pipeWireFd, 0);
    struct stat info {};
    EXPECT_EQ(fstat(result.pipeWireFd, &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));  // the /dev/null the fake handed out
    close(result.pipeWireFd);

    const auto record = portal->Recorded();
    EXPECT_EQ(record.sessionsCreated, 1);
    EXPECT_EQ(record.remotesOpened, 1);
    EXPECT_EQ(record.lastSelectOptions.value("types").toUInt(), 1u);
    EXPECT_TRUE(record.lastSelectOptions.value("multiple").toBool());
    EXPECT_EQ(record.lastSelectOptions.value("cursor_mode").toUInt(), 1u);
    EXPECT_EQ(record.lastSelectOptions.value("persist_mode").toUInt(), 2u);
    EXPECT_FALSE(record.lastSelectOptions.contains("restore_token"));

    // Ending the client closes its session on the portal.
    client.reset();
    EXPECT_EQ(portal->Recorded().sessionsClosedByClient, 1);
}

TEST_F(ScreenCastPortalTest, OffersTheKeptRestoreToken)
{
    PortalOutcome outcome;
    auto client = OpenClient(outcome, "kept-token");
    ASSERT_TRUE(outcome.WaitFor([&] { return outcome.result.has_value(); }));
    EXPECT_EQ(outcome.result->outcome, ScreenCastResult::Outcome::Granted);
    close(outcome.result->pipeWireFd);
    EXPECT_EQ(portal->Recorded().lastSelectOptions.value("restore_token").toString().toStdString(), "kept-token");
}

// The user's refusal and other endings are reported, each with its reason, never a wait.
TEST_F(ScreenCastPortalTest, RefusalAndOtherEndingsAreReported)
{
    struct Case {
        FakeScreenCastPortal::StartAnswer answer;
        ScreenCastResult::Outcome outcome;
        const char* message;
    };
    for (const Case& c : {Case{FakeScreenCastPortal::StartAnswer::Refuse, ScreenCastResult::Outcome::Refused,
                                "the user refused to share the screen"},
                           Case{FakeScreenCastPortal::StartAnswer::Other, ScreenCastResult::Outcome::Failed,
                                "the screen-cast request was ended without sharing the screen"}}) {
        FakeScreenCastPortal::Behaviour behaviour;
        behaviour.start = c.answer;
        behaviour.startDelayMs = 50;
        portal->SetBehaviour(behaviour);
        PortalOutcome outcome;
        auto client = OpenClient(outcome);
        ASSERT_TRUE(outcome.WaitFor([&] { return outcome.result.has_value(); }));
        EXPECT_EQ(outcome.result->outcome, c.outcome);
        EXPECT_EQ(outcome.result->message, c.message);
        EXPECT_LT(outcome.result->pipeWireFd, 0);
    }
}

TEST_F(ScreenCastPortalTest, AMissingPortalFailsAtOnce)
{
    portal.reset();
    PortalOutcome outcome;
    auto client = OpenClient(outcome);
    ASSERT_TRUE(outcome.WaitFor([&] { return outcome.result.has_value(); }));
    EXPECT_EQ(outcome.result->outcome, ScreenCastResult::Outcome::Failed);
    EXPECT_NE(outcome.result->message.find("CreateSession"), std::string::npos) << outcome.result->message;
}

TEST_F(ScreenCastPortalTest, ASessionClosedByTheDesktopIsReported)
{
    PortalOutcome outcome;
    auto client = OpenClient(outcome);
    ASSERT_TRUE(outcome.WaitFor([&] { return outcome.result.has_value(); }));
    close(outcome.result->pipeWireFd);
    portal->CloseSessions();
    ASSERT_TRUE(outcome.WaitFor([&] { return outcome.closed == 1; }));
}
