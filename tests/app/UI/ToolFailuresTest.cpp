// Failures of the program and its developer tools are reported as failures: a refused argument, a
// file that cannot be written or a missing display ends with a non-zero exit code and a message,
// and a setting the configuration did not take is named. Each case runs the real binary.

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/pulse/PulseServer.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using corvane::test::ScratchFolder;

std::string Binary(const std::string& name) {
    return std::string(CORVANE_BINARY_DIR) + "/bin/" + name;
}

// A folder that does not exist, so nothing can be written below it.
const std::string kUnwritable = "/nonexistent-corvane-folder/out";

struct ToolCase {
    const char* name;
    std::vector<std::string> command;  // after "env": its options and settings, then the binary and its arguments
    int exitCode;
    const char* printed;     // a text the output must hold
    const char* notPrinted;  // a text it must not hold ("" for none)
};

class ToolFailuresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.start()) << display.serverOutput();
        ASSERT_TRUE(pulse.Start());
        for (const char* folder : {"data", "home", "config", "runtime"}) {
            std::filesystem::create_directories(scratch / folder);
        }
        std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
    }

    // The configuration defaults with the fixed list of capture intervals changed in the file.
    std::string ConfigWithChangedPollingInterval() {
        const auto defaults = corvane::test::ChildProcess::run({Binary("corvane-config"), "--defaults"});
        EXPECT_EQ(defaults.exit_code, 0) << defaults.output;
        std::string text = defaults.output;
        const std::string key = "\"PollingInterval\": [";
        const size_t list = text.find(key);
        EXPECT_NE(list, std::string::npos);
        const size_t first = text.find("61", list + key.size());
        EXPECT_NE(first, std::string::npos);
        text.replace(first, 2, "50");
        const std::string path = scratch / "config.json";
        ScratchFolder::write(path, text);
        return path;
    }

    // The program's private folders, so that it neither reads nor writes the user's.
    std::vector<std::string> PrivateFolders() {
        return {"HOME=" + (scratch / "home"), "XDG_DATA_HOME=" + (scratch / "data"),
                "XDG_CONFIG_HOME=" + (scratch / "config"), "XDG_RUNTIME_DIR=" + (scratch / "runtime")};
    }

    ScratchFolder scratch;
    corvane::test::XvfbDisplay display;
    corvane::test::PulseServer pulse;
};

TEST_F(ToolFailuresTest, FailuresEndWithAnErrorAndAMessage) {
    const std::string onDisplay = "DISPLAY=" + display.name();
    const std::string onPulse = "PULSE_SERVER=" + pulse.Address();
    const std::vector<std::string> noDisplay = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };

    const ToolCase cases[] = {
        {"a value of a fixed list is named as not taken",
         {Binary("corvane-config"), "--check", ConfigWithChangedPollingInterval()},
         0, "/App/PollingInterval/[0]: value 50 not accepted, holds 61", "every setting was taken"},
        {"an unknown audio source is refused",
         {onPulse, Binary("corvane-audio"), "--capture", "bogus", "--seconds", "0.5"},
         1, "no source \"bogus\"", "buffers:"},
        {"an unwritable WAVE file is a failure",
         {onPulse, Binary("corvane-audio"), "--capture", "output", "--seconds", "0.5", "--wav", kUnwritable + ".wav"},
         1, "could not write", ""},
        {"an unwritable picture is a failure",
         {"-u", "WAYLAND_DISPLAY", onDisplay, "XDG_SESSION_TYPE=x11", Binary("corvane-capture"), "--method", "x11",
          "--png", kUnwritable},
         1, "cannot write", ""},
        {"a zero period is refused", with(noDisplay, {Binary("corvane-test-picture"), "--period", "0"}), 2,
         "the period must be", ""},
        {"a negative period is refused", with(noDisplay, {Binary("corvane-test-picture"), "--period", "-1"}), 2,
         "the period must be", ""},
        {"a period that is not a number is refused", with(noDisplay, {Binary("corvane-test-picture"), "--period", "nan"}),
         2, "the period must be", ""},
        {"a word as period is refused", with(noDisplay, {Binary("corvane-test-picture"), "--period", "abc"}), 2,
         "the period must be", ""},
        {"a period with trailing text is refused", with(noDisplay, {Binary("corvane-test-picture"), "--period", "2s"}),
         2, "the period must be", ""},
        {"a good period goes on to the display", with(noDisplay, {Binary("corvane-test-picture"), "--period", "0.5"}), 1,
         "cannot open the display", "the period must be"},
        {"a test window without its title is refused", with(noDisplay, {Binary("corvane-test-window")}), 2,
         "usage: corvane-test-window --title TEXT", "cannot open the display"},
        {"a test window with a title goes on to the display",
         with(noDisplay, {Binary("corvane-test-window"), "--title", "A window"}), 1, "cannot open the display", "usage:"},
        {"the program without a display says so", with(noDisplay, with(PrivateFolders(), {Binary("Corvane")})), 2,
         "no display", "no Qt platform plugin"},
    };

    for (const ToolCase& tool : cases) {
        SCOPED_TRACE(tool.name);
        const auto result = corvane::test::ChildProcess::run(with({"env"}, tool.command));
        EXPECT_EQ(result.exit_code, tool.exitCode) << result.output;
        EXPECT_NE(result.output.find(tool.printed), std::string::npos) << result.output;
        if (*tool.notPrinted != '\0') {
            EXPECT_EQ(result.output.find(tool.notPrinted), std::string::npos) << result.output;
        }
    }
    // The program that could not start left no crash report for its next start to send.
    EXPECT_FALSE(std::filesystem::exists(scratch / "data/Corvane/crash"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "data/Corvane/crashes"));
}

}  // namespace
