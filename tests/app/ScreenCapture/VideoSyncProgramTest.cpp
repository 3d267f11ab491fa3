// Video sync in the running program (build/bin/Corvane) on X11, whose grab runs on threads of its
// own: the lamps at the bridge simulator take the colours of the screen under their areas and
// follow a change, with one grab thread per display while the session syncs and none after it
// stops.

#include "common/app/X11CaptureProbes.h"
#include "common/app/XTestPattern.h"

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
constexpr int kWidth = 1920, kHeight = 1080;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The colours of the left lamp (channel 0) and the right lamp (channel 1) in the last stream
// message the simulator received, and when it received it.
struct Lamps {
    Rgb left, right;
    std::chrono::steady_clock::time_point received;
};

std::optional<Lamps> NewestLamps(BridgeSimProcess& simulator)
{
    rapidjson::Document frames;
    frames.Parse(simulator.control("GET", "/control/frames?last=1").body.c_str());
    if (frames.HasParseError() || !frames.IsArray() || frames.Empty() || !frames[0].HasMember("channels") ||
        !frames[0].HasMember("received_us")) {
        return std::nullopt;
    }
    std::optional<Rgb> left, right;
    for (const auto& channel : frames[0]["channels"].GetArray()) {
        const Rgb colour{channel["r"].GetInt(), channel["g"].GetInt(), channel["b"].GetInt()};
        if (channel["id"].GetInt() == 0) {
            left = colour;
        } else if (channel["id"].GetInt() == 1) {
            right = colour;
        }
    }
    if (!left || !right) {
        return std::nullopt;
    }
    // The simulator stamps frames with CLOCK_MONOTONIC, the clock of std::chrono::steady_clock here.
    const std::chrono::microseconds received(frames[0]["received_us"].GetInt64());
    return Lamps{*left, *right, std::chrono::steady_clock::time_point(received)};
}

// A lamp shows the primary when its channel is bright and the other two together stay under a quarter of it.
bool Shows(const Rgb& c, std::uint32_t primary)
{
    const int main = primary == kRed ? c.r : primary == kGreen ? c.g : c.b;
    const int others = c.r + c.g + c.b - main;
    return main > 20000 && others * 4 < main;
}

// A lamp over a part of the monitor that shows nothing.
bool Dark(const Rgb& c)
{
    return c.r + c.g + c.b < 3000;
}

class VideoSyncProgramTest : public ProgramRigTest {
protected:
    // Every display is captured when there is no automatic display and no preferred one.
    void EditConfiguration(rapidjson::Document& config) override
    {
        if (everyDisplay) {
            config["Core"]["AutomaticDisplay"].SetBool(false);
            config["App"]["PreferredMonitor"].SetArray();
        }
    }

    // Paints the left and right halves of the screen and waits until the lamps show them.
    bool LampsFollow(XTestPattern& pattern, std::uint32_t left, std::uint32_t right)
    {
        pattern.paint({{0, 0, kWidth / 2, kHeight, left}, {kWidth / 2, 0, kWidth / 2, kHeight, right}});
        return LampsShow(left, right);
    }

    // Waits until the lamps show the colours. After a display change that takes the program's window
    // off its screen, a machine with twice as many busy threads as cores kept the program's GUI
    // thread (which chooses the displays anew) from it for up to 14 s.
    bool LampsShow(std::uint32_t left, std::uint32_t right) {
        return TestQt::RunEventsUntil(
            [&] {
                const auto lamps = NewestLamps(*simulator);
                return lamps && Shows(lamps->left, left) && Shows(lamps->right, right);
            },
            45s);
    }

    // Whether the session still streams to the area 5 s from now, with lamps as `wanted` says.
    bool SyncGoesOn(const std::function<bool(const Lamps&)>& wanted) {
        const auto from = std::chrono::steady_clock::now();
        return TestQt::RunEventsUntil(
            [&] {
                const auto lamps = NewestLamps(*simulator);
                return lamps && lamps->received >= from + 5s && wanted(*lamps) && !StreamingArea().empty();
            },
            30s);
    }

    std::string LastLamps()
    {
        return simulator->control("GET", "/control/frames?last=1").body;
    }

    // Starts the program and a Video session, with the test pattern over the program's window
    // (it raises itself at every paint).
    void StartSyncing() {
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(WaitForMainInitialisation()) << ProgramOutput();
        pattern.emplace(display.name());
        ASSERT_TRUE(pattern->ok());
        ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    }

    void SyncFollowsTheScreen(int displays) {
        ASSERT_NO_FATAL_FAILURE(StartSyncing());
        EXPECT_TRUE(LampsFollow(*pattern, kRed, kBlue)) << LastLamps() << ProgramLog();
        EXPECT_TRUE(LampsFollow(*pattern, kGreen, kRed)) << LastLamps() << ProgramLog();
        EXPECT_EQ(ThreadsNamedSettled("X11Capture", displays, program.Pid()), displays) << "one grab thread per display";
        EXPECT_EQ(ThreadsNamedSettled("MultiScreenCapt", 1, program.Pid()), 1) << "the passes leave the GUI thread";

        client.Send(R"({"command":"stop_sync"})");
        ASSERT_TRUE(WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "bridge_connected"; }))
            << ProgramOutput();
        EXPECT_EQ(ThreadsNamedSettled("X11Capture", 0, program.Pid()), 0) << "the stop ends the grab threads";
        EXPECT_EQ(ThreadsNamedSettled("MultiScreenCapt", 0, program.Pid()), 0);
    }

    bool everyDisplay = false;
    std::optional<XTestPattern> pattern;
    RemoteClient client;
    size_t next = 0;
};

TEST_F(VideoSyncProgramTest, LampsTakeTheScreensColoursFromTheGrabThread)
{
    SyncFollowsTheScreen(1);
}

TEST_F(VideoSyncProgramTest, LampsTakeTheColoursOfTwoMonitorsEachGrabbedOnItsOwnThread)
{
    ASSERT_TRUE(display.setMonitors({{"LEFT", 0, 0, kWidth / 2, kHeight}, {"RIGHT", kWidth / 2, 0, kWidth / 2, kHeight}}));
    everyDisplay = true;
    SyncFollowsTheScreen(2);
}

// The monitors change while the session syncs: the primary one is replaced by one over the other
// half of the screen, and the capture moves there.
TEST_F(VideoSyncProgramTest, CaptureFollowsTheNewPrimaryMonitorWhileSyncing) {
    const int half = kWidth / 2;
    ASSERT_TRUE(display.setMonitors({{"LEFT", 0, 0, half, kHeight}, {"RIGHT", half, 0, half, kHeight}}));
    ASSERT_NO_FATAL_FAILURE(StartSyncing());
    pattern->paint({{0, 0, half, kHeight, kRed}, {half, 0, half, kHeight, kBlue}});
    ASSERT_TRUE(LampsShow(kRed, kRed)) << "only the primary monitor, the left one, is captured" << LastLamps();

    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(display.setMonitors({{"EAST", half, 0, half, kHeight}, {"WEST", 0, 0, half, kHeight}}));
    EXPECT_TRUE(LampsShow(kBlue, kBlue)) << LastLamps() << ProgramLog();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - changed);
    std::printf("the lamps showed the new primary monitor %lld ms after its change began\n",
                static_cast<long long>(took.count()));
}

// The screen shrinks under a small primary monitor, which then lies partly past the screen's
// edge, and grows back: the session goes on throughout, with the lamps taking the picture, black
// where the monitor shows no screen.
TEST_F(VideoSyncProgramTest, SyncGoesOnWhileTheScreenShrinksUnderTheMonitorAndGrowsBack) {
    const XvfbDisplay::Monitor monitor{"SMALL", 1200, 500, 640, 480};
    ASSERT_TRUE(display.setMonitors({monitor}));
    ASSERT_NO_FATAL_FAILURE(StartSyncing());
    const auto paintHalves = [&](std::uint32_t left, std::uint32_t right) {
        const int half = monitor.width / 2;
        pattern->paint({{monitor.x, monitor.y, half, monitor.height, left},
                        {monitor.x + half, monitor.y, half, monitor.height, right}});
    };
    paintHalves(kRed, kBlue);
    ASSERT_TRUE(LampsShow(kRed, kBlue)) << LastLamps() << ProgramLog();

    // The right lamp takes its colour from nine tenths across the monitor: now past the edge at 1600.
    ASSERT_TRUE(display.resizeScreen(1600, 900));
    paintHalves(kGreen, kBlue);
    EXPECT_TRUE(SyncGoesOn([](const Lamps& lamps) { return Shows(lamps.left, kGreen) && Dark(lamps.right); }))
        << LastLamps() << ProgramLog();

    ASSERT_TRUE(display.resizeScreen(kWidth, kHeight));
    paintHalves(kBlue, kRed);
    EXPECT_TRUE(SyncGoesOn([](const Lamps& lamps) { return Shows(lamps.left, kBlue) && Shows(lamps.right, kRed); }))
        << LastLamps() << ProgramLog();
}

}  // namespace
}  // namespace corvane::test
