// What the running program reports while it starts reaches its log: the configuration's load report,
// made before the log could be switched on, and a keyboard hook that cannot listen.

#include "app/program/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvane::test::ProgramRun;

// The program's settings with the log on and the terms accepted.
void LoggingOn(rapidjson::Document& config) {
    config["Core"]["LoggingEnabled"].SetBool(true);
    config["App"]["Agreement"].SetBool(true);
}

class ProgramStartUp : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the whole program is not run under the thread sanitizer";
#endif
    }

    // The first line of the log's session that holds `text`; npos when there is none.
    static size_t InSession(const std::string& log, const std::string& text) {
        const size_t header = log.find(" New log at ");
        const size_t found = log.find(text);
        return header != std::string::npos && found != std::string::npos && found > header ? found : std::string::npos;
    }
};

// A value the file holds out of range is read as the nearest one allowed, and the log says so.
TEST_F(ProgramStartUp, TheConfigurationLoadReportIsLogged) {
    ProgramRun program;
    ASSERT_TRUE(program.Start({{}, [](rapidjson::Document& config) {
                                   LoggingOn(config);
                                   config["Core"]["SyncDelay"].SetUint(9001);
                               }}))
        << program.Error();
    const std::string line = "/Core/SyncDelay: value 9001 not accepted, holds 9000\n";
    ASSERT_TRUE(program.WaitForLog(line)) << program.LogText() << program.Output();
    const std::string log = program.LogText();
    EXPECT_NE(InSession(log, "[Configuration::Load] "), std::string::npos) << log;
    EXPECT_NE(InSession(log, line), std::string::npos) << log;
    // A quit by signal is an ordinary one once the program has started up.
    ASSERT_TRUE(program.WaitForDataFile(".cfg")) << program.Output();
    EXPECT_EQ(program.Stop(), 0) << program.Output();
}

// Without the display's RECORD extension no key reaches the shortcuts: the log says so, as it does
// for a hook the system does not trust. With it, nothing of the kind is logged.
TEST_F(ProgramStartUp, AKeyboardHookThatCannotListenIsLogged) {
    const struct {
        const char* name;
        std::vector<std::string> serverArguments;
        bool hookFails;
    } cases[] = {
        {"without RECORD", {"-extension", "RECORD"}, true},
        {"with RECORD", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun program;
        ASSERT_TRUE(program.Start({c.serverArguments, LoggingOn})) << program.Error();
        // The hook is made during the main initialisation, before the first save of the settings.
        ASSERT_TRUE(program.WaitForDataFile(".cfg")) << program.Output();
        EXPECT_EQ(InSession(program.LogText(), ": App is not trusted.\n") != std::string::npos, c.hookFails)
            << program.LogText();
        EXPECT_EQ(program.Stop(), 0) << program.Output();
    }
}

}  // namespace
