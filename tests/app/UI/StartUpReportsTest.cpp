// What the running program reports while it starts reaches its log: the configuration's load report,
// made before the log could be switched on, and a keyboard hook that cannot listen.

#include "common/program/ProgramRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using corvane::test::ProgramRig;
using namespace std::chrono_literals;

// The program's settings with the log on and the terms accepted.
void LoggingOn(rapidjson::Document& config) {
    config["Core"]["LoggingEnabled"].SetBool(true);
    config["App"]["Agreement"].SetBool(true);
}

// The program alone on its display: no sound server, no bridge simulator.
ProgramRig::Options AloneOnItsDisplay(const std::vector<std::string>& displayArguments = {}) {
    ProgramRig::Options options;
    options.displayArguments = displayArguments;
    options.soundServer = false;
    options.simulator = false;
    return options;
}

// The first save of the settings follows the main initialisation.
bool Initialised(ProgramRig& rig) {
    return rig.WaitUntil([&] { return std::filesystem::exists(rig.DataFile(".cfg")); });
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
    ProgramRig rig;
    ASSERT_TRUE(rig.Prepare(AloneOnItsDisplay())) << rig.Problem();
    ASSERT_TRUE(rig.WriteConfiguration([](rapidjson::Document& config) {
        LoggingOn(config);
        config["Core"]["SyncDelay"].SetUint(9001);
    })) << rig.Problem();
    ASSERT_TRUE(rig.Start());
    const std::string line = "/Core/SyncDelay: value 9001 not accepted, holds 9000\n";
    ASSERT_TRUE(rig.WaitForLog(line, 60s)) << rig.ProgramOutput();
    const std::string log = rig.ProgramLog();
    EXPECT_NE(InSession(log, "[Configuration::Load] "), std::string::npos) << log;
    EXPECT_NE(InSession(log, line), std::string::npos) << log;
    // A quit by signal is an ordinary one once the program has started up.
    ASSERT_TRUE(Initialised(rig)) << rig.ProgramOutput();
    EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();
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
        ProgramRig rig;
        ASSERT_TRUE(rig.Prepare(AloneOnItsDisplay(c.serverArguments))) << rig.Problem();
        ASSERT_TRUE(rig.WriteConfiguration(LoggingOn)) << rig.Problem();
        ASSERT_TRUE(rig.Start());
        // The hook is made during the main initialisation, before the first save of the settings.
        ASSERT_TRUE(Initialised(rig)) << rig.ProgramOutput();
        EXPECT_EQ(InSession(rig.ProgramLog(), ": App is not trusted.\n") != std::string::npos, c.hookFails)
            << rig.ProgramLog();
        EXPECT_EQ(rig.program.Stop(), 0) << rig.ProgramOutput();
    }
}

}  // namespace
