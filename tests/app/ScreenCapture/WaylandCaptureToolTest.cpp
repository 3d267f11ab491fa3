#include "WaylandDesktopSupport.h"

#include "common/qt/QtThreadHandOffs.h"
#include "common/sim/ChildProcess.h"
#include "common/wait/Eventually.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// One area line of corvane-capture: "  area  3 (0.000, 0.000, 0.250, 0.500): trimean #RRGGBB  mean #RRGGBB".
struct CapturedArea {
    double x1 = 0, x2 = 0;
    unsigned trimean = 0;
};

std::vector<CapturedArea> ParseAreas(const std::string& output) {
    std::vector<CapturedArea> areas;
    for (auto at = output.find("  area "); at != std::string::npos; at = output.find("  area ", at + 1)) {
        CapturedArea area;
        double y1 = 0, y2 = 0;
        int index = 0;
        if (std::sscanf(output.c_str() + at, "  area %d (%lf, %lf, %lf, %lf): trimean #%x", &index, &area.x1, &y1,
                        &area.x2, &y2, &area.trimean) == 6) {
            areas.push_back(area);
        }
    }
    return areas;
}

bool Near(unsigned rgb, unsigned wanted) {
    for (int shift : {0, 8, 16}) {
        const int difference = static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF);
        if (difference < -3 || difference > 3) {
            return false;
        }
    }
    return true;
}

class WaylandCaptureTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The tool hands the portal's answers between Qt threads.
        if (TestQt::kQtHandOffsInvisibleToSanitizer) {
            GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
        }
        if (const auto reason = WaylandDesktopSkipReason(); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        ASSERT_TRUE(desktop.Start(WaylandDesktopOptions(kWidth, kHeight, 0xFF0000, 0x0000FF)))
            << desktop.Error() << "\n" << desktop.Logs();
    }

    // Runs the capture tool on the desktop through the portal; its output. The compositor copies its
    // output for the portal only when something on it was drawn, so a cast of a still screen gets
    // no frame: the picture is drawn again, unchanged, while the tool waits, as a desktop's clock
    // or cursor would be.
    std::string Capture(unsigned left, unsigned right) {
        ChildProcess tool;
        EXPECT_TRUE(tool.start(desktop.AsClient({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-capture", "--method",
                                                 "pipewire", "--count", "3", "--grid", "--full-size"})));
        for (int redraw = 0; redraw < 200 && !tool.wait_for_output(" frame set(s)", std::chrono::milliseconds(100));
             ++redraw) {
            desktop.ShowPicture(left, right);
        }
        EXPECT_EQ(tool.finish(std::chrono::seconds(10)), 0) << tool.output() << "\n" << desktop.Logs();
        return tool.output();
    }

    // Every area that lies wholly in one half shows that half's colour.
    void ExpectHalves(const std::string& output, unsigned left, unsigned right) {
        const auto areas = ParseAreas(output);
        int leftAreas = 0, rightAreas = 0;
        for (const auto& area : areas) {
            if (area.x2 <= 0.5) {
                ++leftAreas;
                EXPECT_TRUE(Near(area.trimean, left)) << std::hex << area.trimean << " wanted " << left << "\n" << output;
            } else if (area.x1 >= 0.5) {
                ++rightAreas;
                EXPECT_TRUE(Near(area.trimean, right)) << std::hex << area.trimean << " wanted " << right << "\n"
                                                       << output;
            }
        }
        EXPECT_GT(leftAreas, 0) << output;
        EXPECT_GT(rightAreas, 0) << output;
    }

    HeadlessWaylandDesktop desktop;
};

// The tool forced onto the screen cast gets the monitor from the real portal, with the picture's
// colours in every area that lies in one half; each case is a new session that reads the changed
// picture. On a scaled output the display list (Xwayland) gives logical pixels while the stream
// carries the output's own: the stream is still matched to the display and the areas still fall on
// the right halves.
TEST_F(WaylandCaptureTool, ReadsThePictureThroughTheRealPortal) {
    struct Case {
        const char* name;
        const char* swayCommand;  // applied before the capture, or none
        const char* monitor;      // as xrandr lists Xwayland's monitor, once the command took effect
        const char* display;      // the tool's line for the display and its frames
        unsigned left, right;
    };
    const Case cases[] = {
        {"unscaled", nullptr, " 640/", "640x360 at 0,0 -> frame 640x360", 0xFF0000, 0x0000FF},
        {"scaled by 2", "output HEADLESS-1 scale 2", " 320/", "320x180 at 0,0 -> frame 640x360", 0x00FF00, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.swayCommand) {
            ASSERT_TRUE(desktop.SwayCommand(c.swayCommand));
        }
        ASSERT_TRUE(desktop.ShowPicture(c.left, c.right));
        std::string monitors;
        ASSERT_TRUE(corvane::test::Eventually(
            [&] {
                monitors = ChildProcess::run(desktop.AsClient({"xrandr", "--listmonitors"})).output;
                return monitors.find(c.monitor) != std::string::npos;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(50)))
            << monitors;

        const std::string output = Capture(c.left, c.right);
        EXPECT_NE(output.find("3 capture pass(es), 3 complete frame set(s)"), std::string::npos) << output;
        EXPECT_NE(output.find(c.display), std::string::npos) << output;
        ExpectHalves(output, c.left, c.right);
    }
}

}  // namespace
}  // namespace corvane::test
