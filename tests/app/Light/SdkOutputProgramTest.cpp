// What the SDK says in the running program: its statements reach the application log through
// the redacting sink, and nothing of it is printed by the SDK's own loggers.

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

namespace {

using namespace corvane::test;
using namespace std::chrono_literals;

class SdkOutputProgramTest : public ProgramWithoutBusesTest {};

}  // namespace

TEST_F(SdkOutputProgramTest, AnEventTheSdkCannotParseIsLoggedOnlyWithoutTheKeyItCarries) {
    ASSERT_TRUE(StartProgram());
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(ConnectWithTheBridgeUp(client, next)) << ProgramOutput();

    // A cut-off event quoting an application key; sent again until the event stream is open.
    const std::string key = "LEAKEDKEY0123456789abcdefABCDEF";
    const std::string event = "id: 1:0\ndata: [{\"username\":\"" + key + "\",\"type\":\n\n";
    const std::string failure = "[BridgeConfigRetriever.ParseEventResponseAndExecuteCallback] failed";
    const bool logged = TestQt::RunEventsUntil(
        [&] {
            if (ProgramLog().find(failure) != std::string::npos) return true;
            simulator->control("POST", "/control/events/raw", event);
            return TestQt::RunEventsUntil([&] { return ProgramLog().find(failure) != std::string::npos; }, 2s);
        },
        60s);
    ASSERT_TRUE(logged) << ProgramOutput();
    EXPECT_EQ(ProgramOutput().find(key), std::string::npos) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}
