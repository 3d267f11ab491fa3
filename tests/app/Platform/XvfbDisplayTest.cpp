#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using corvane::test::XvfbDisplay;

TEST(XvfbFixture, StartsOnAFreeDisplaySetsMonitorsAndStops) {
    XvfbDisplay first;
    XvfbDisplay second;
    ASSERT_TRUE(first.start({1920, 1080, 24, {}})) << first.serverOutput();
    ASSERT_TRUE(second.start()) << second.serverOutput();
    EXPECT_NE(first.number(), second.number());

    std::string info;
    ASSERT_EQ(first.run({"xrandr", "--current"}, &info), 0) << info;
    EXPECT_NE(info.find("current 1920 x 1080"), std::string::npos) << info;

    ASSERT_TRUE(first.setMonitors({{"LEFT", 0, 0, 960, 1080}, {"RIGHT", 960, 0, 960, 1080}}));
    EXPECT_EQ(first.monitorNames(), (std::vector<std::string>{"LEFT", "RIGHT"}));
    // Setting a different layout replaces the earlier one.
    ASSERT_TRUE(first.setMonitors({{"ONLY", 0, 0, 1920, 1080}}));
    EXPECT_EQ(first.monitorNames(), (std::vector<std::string>{"ONLY"}));

    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(first.number());
    EXPECT_TRUE(std::filesystem::exists(socket));
    first.stop();
    EXPECT_FALSE(first.running());
    // The socket's absence is not checked: a server started in parallel may take the freed number.
}

}  // namespace
