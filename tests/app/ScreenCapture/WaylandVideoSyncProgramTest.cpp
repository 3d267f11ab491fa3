#include "WaylandDesktopSupport.h"

#include "tests/common/app/X11CaptureProbes.h"

#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// Corvane on the headless Wayland desktop, where the screen can only be read through the desktop
// portal: the X11 grab of Xwayland's root window does not see Wayland clients such as the picture.
class WaylandVideoSyncProgram : public ProgramRigTest {
protected:
    void SetUp() override {
        if (const auto reason = WaylandDesktopSkipReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ProgramRigTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        auto desktopOptions = WaylandDesktopOptions(640, 360, pictureLeft, pictureRight);
        desktopOptions.busyPicture = busyPicture;
        desktopOptions.traceFrames = busyPicture;
        ASSERT_TRUE(desktop.Start(desktopOptions)) << desktop.Error() << "\n" << desktop.Logs();
        for (const auto& [name, value] : desktop.ClientEnvironment()) {
            SetEnv(name, value);
        }
        // As on a user's desktop with Qt's Wayland platform installed.
        SetEnv("QT_QPA_PLATFORM", "wayland");
    }

    // For a test that wants the program's clean exit: under the leak checker, Mesa's EGL driver,
    // unloaded before the check and built without frame pointers, leaves its one-time tables with a
    // stack of no module. The whole stack, taken by the slow unwinder (several times slower), passes
    // through libEGL_mesa, which the checker's suppressions name.
    void TakeWholeLeakStacks() {
#if defined(__SANITIZE_ADDRESS__)
        const char* inherited = std::getenv("ASAN_OPTIONS");
        SetEnv("ASAN_OPTIONS", std::string(inherited != nullptr ? inherited : "") + ":fast_unwind_on_malloc=0");
#endif
    }

    void EditConfiguration(rapidjson::Document& config) override {
        // Any value but 1 lets the session choose: the PipeWire stream on Wayland.
        config["Core"]["ScreenCaptureMode"].SetUint(0);
        if (performanceLevel >= 0) {
            config["Core"]["TrimeanSamplesDefault"].SetUint(static_cast<unsigned>(performanceLevel));
        }
    }

    // The 16-bit colours of the left and the right lamp (stream channels 0 and 1) in the last
    // message the simulator received.
    std::array<std::array<int, 3>, 2> LampColours() const {
        std::array<std::array<int, 3>, 2> lamps{};
        rapidjson::Document frames;
        frames.Parse(simulator->control("GET", "/control/frames?last=1").body.c_str());
        if (frames.HasParseError() || !frames.IsArray() || frames.Empty()) {
            return lamps;
        }
        for (const auto& channel : frames[0]["channels"].GetArray()) {
            const int id = channel["id"].GetInt();
            if (id == 0 || id == 1) {
                lamps[id] = {channel["r"].GetInt(), channel["g"].GetInt(), channel["b"].GetInt()};
            }
        }
        return lamps;
    }

    // Whether the colour is clearly the primary (0 red, 1 green, 2 blue): bright, and the other
    // two channels far below it.
    static bool Shows(const std::array<int, 3>& colour, int primary) {
        const int level = colour[primary];
        for (int other = 0; other < 3; ++other) {
            if (other != primary && colour[other] * 8 > level) {
                return false;
            }
        }
        return level >= 16000;
    }

    // Changes the picture and keeps its colours for RedrawPicture.
    bool ShowPicture(std::uint32_t left, std::uint32_t right) {
        pictureLeft = left;
        pictureRight = right;
        return desktop.ShowPicture(left, right);
    }

    // Waits until the lamps show the primaries. The compositor copies its output for the portal only
    // when something on it was drawn, so the picture is drawn again, unchanged, while waiting, as a
    // desktop's clock or cursor would be.
    bool LampsShow(int left, int right, std::string& seen) {
        auto lastDrawn = std::chrono::steady_clock::now();
        const bool shown = TestQt::RunEventsUntil(
            [&] {
                const auto lamps = LampColours();
                if (Shows(lamps[0], left) && Shows(lamps[1], right)) {
                    return true;
                }
                if (std::chrono::steady_clock::now() - lastDrawn > 250ms) {
                    desktop.ShowPicture(pictureLeft, pictureRight);
                    lastDrawn = std::chrono::steady_clock::now();
                }
                return false;
            },
            20s);
        const auto lamps = LampColours();
        seen = "left " + std::to_string(lamps[0][0]) + "," + std::to_string(lamps[0][1]) + "," +
               std::to_string(lamps[0][2]) + " right " + std::to_string(lamps[1][0]) + "," +
               std::to_string(lamps[1][1]) + "," + std::to_string(lamps[1][2]);
        return shown;
    }

    HeadlessWaylandDesktop desktop;
    // Set by a test's fixture before SetUp: a picture that changes on every frame (with the portal's
    // frames counted), and the analysis's performance level (the program's default when negative).
    bool busyPicture = false;
    int performanceLevel = -1;
    std::uint32_t pictureLeft = 0xFF0000;
    std::uint32_t pictureRight = 0x0000FF;
};

// Video sync reads the picture through the portal's screen cast, the lamps follow a change, and
// they still do after the output changed its size under the running cast (the stream is
// negotiated again).
TEST_F(WaylandVideoSyncProgram, TheLampsShowThePictureAndFollowItsChanges) {
    ASSERT_TRUE(StartProgram());
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput() << "\n" << desktop.Logs();
    std::string seen;
    EXPECT_TRUE(LampsShow(0, 2, seen)) << "red | blue expected, " << seen << "\n" << ProgramOutput();
    EXPECT_EQ(ThreadsNamedSettled("MultiScreenCapt", 1, program.Pid()), 1)
        << "the passes follow the cast's frames on a thread of their own, off the GUI thread";

    ASSERT_TRUE(ShowPicture(0x00FF00, 0xFF0000));
    EXPECT_TRUE(LampsShow(1, 0, seen)) << "green | red expected, " << seen << "\n" << ProgramOutput();

    ASSERT_TRUE(desktop.SwayCommand("output HEADLESS-1 resolution 1280x720"));
    ASSERT_TRUE(ShowPicture(0x0000FF, 0x00FF00));
    EXPECT_TRUE(LampsShow(2, 1, seen)) << "blue | green expected after the resize, " << seen << "\n"
                                       << ProgramOutput() << "\n" << desktop.Logs();
    EXPECT_TRUE(program.Running());
}

// The permission the portal granted is kept (its restore token in the settings) and offered at the
// next start, where the portal restores the shared output from it.
TEST_F(WaylandVideoSyncProgram, TheNextStartRestoresTheGrantedScreenCast) {
    TakeWholeLeakStacks();
    ASSERT_TRUE(StartProgram());
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput() << "\n" << desktop.Logs();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
    const std::string configuration = ScratchFolder::read(scratch / "data/Corvane/config.json");
    EXPECT_EQ(configuration.find("\"ScreenCastRestoreToken\": \"\""), std::string::npos) << configuration;
    EXPECT_EQ(desktop.PartOutput("portal-wlr").find("restore data available"), std::string::npos);

    // Started again as the user would, with the settings it saved.
    ASSERT_TRUE(program.Start({ProgramBinary()}, scratch / "corvane.out"));
    RemoteClient again;
    next = 0;
    ASSERT_TRUE(StartVideoSession(again, next)) << ProgramOutput() << "\n" << desktop.Logs();
    EXPECT_NE(desktop.PartOutput("portal-wlr").find("restore data available"), std::string::npos) << desktop.Logs();
    std::string seen;
    EXPECT_TRUE(LampsShow(0, 2, seen)) << "red | blue expected, " << seen << "\n" << ProgramOutput();
}

// The lowest performance level captures every 61 ms: the program asks the portal's screen cast for
// no more frames than that (its stream's frame-rate limit), and the portal, which would send one for
// each of the compositor's 60 frames a second while the picture changes on every one, sends about
// 16 a second.
class WaylandVideoSyncAtTheLowestLevel : public WaylandVideoSyncProgram {
protected:
    WaylandVideoSyncAtTheLowestLevel() {
        busyPicture = true;
        performanceLevel = 0;
    }
};

TEST_F(WaylandVideoSyncAtTheLowestLevel, TheCastSendsNoMoreFramesThanTheCaptureTakes) {
    // As from the autostart entry: no window of the program covers the picture.
    ASSERT_TRUE(StartProgram({"-silent"}));
    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput() << "\n" << desktop.Logs();
    EXPECT_NE(desktop.PartOutput("portal-wlr").find("max_framerate: (1000 / 61)"), std::string::npos)
        << desktop.PartOutput("portal-wlr");

    const std::uint64_t before = desktop.PortalFramesCopied();
    const auto from = std::chrono::steady_clock::now();
    TestQt::RunEventsUntil([] { return false; }, 3s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    const double perSecond = static_cast<double>(desktop.PortalFramesCopied() - before) / seconds;
    // 1000 / 61 = 16.4 a second; the compositor shows 60.
    EXPECT_LT(perSecond, 20.0) << ProgramOutput();
    EXPECT_GT(perSecond, 5.0) << "the cast should go on at the capture rate\n" << desktop.Logs();
    EXPECT_TRUE(program.Running());
}

// The menu entries the build installs, by their desktop file ids (the file names less ".desktop").
std::vector<std::string> MenuEntryIds() {
    std::vector<std::string> ids;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(CORVANE_SOURCE_DIR) + "/packaging/linux")) {
        if (entry.path().extension() == ".desktop") {
            ids.push_back(entry.path().stem().string());
        }
    }
    return ids;
}

// A dock or task bar finds a Wayland window's menu entry by its app_id: the program's windows carry
// the id of the desktop file it installs.
TEST_F(WaylandVideoSyncProgram, TheWindowsAppIdIsTheMenuEntrysId) {
    const auto entries = MenuEntryIds();
    ASSERT_EQ(entries.size(), 1u) << "one menu entry is installed";
    ASSERT_TRUE(StartProgram());
    std::vector<std::string> appIds;
    TestQt::RunEventsUntil(
        [&] {
            appIds = desktop.AppIdsOf(program.Pid());
            return !appIds.empty() || !program.Running();
        },
        60s);
    ASSERT_FALSE(appIds.empty()) << "no Wayland window of the program\n" << ProgramOutput();
    for (const auto& appId : appIds) {
        EXPECT_EQ(appId, entries.front());
    }
}

}  // namespace
}  // namespace corvane::test
