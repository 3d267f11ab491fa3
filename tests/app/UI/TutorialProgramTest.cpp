// The first-use tutorial of the main menu in the running program, after a first start against the
// bridge simulator: its tip to play a video belongs to Video sync. In another mode it waits, hidden,
// and it shows again once Video syncs again. The program's item-tree probe (CORVANE_UI_PROBE, a
// test aid) says what the window shows.
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"
#include "common/walk/ProbeClient.h"
#include "common/walk/TermsBox.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <string>

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

// Points of the onboarding window (1218 by 720).
constexpr PointInWindow kTutorialSearchForBridge{633, 431};
constexpr PointInWindow kTutorialConnect{724, 504};
constexpr int kTutorialOnboardingWidth = 1218;

class TutorialProgramTest : public ProgramWithoutBusesTest {
protected:
    void EditConfiguration(rapidjson::Document& config) override { config["App"]["Agreement"].SetBool(false); }

    // Whether the program's windows show `text` now (drawn, not faded out).
    bool Shows(const std::string& text) {
        if (!probe.Ask()) {
            return false;
        }
        rapidjson::Document tree;
        const std::string json = ScratchFolder::read(probe.Folder() + "/tree.json");
        tree.Parse(json.c_str());
        if (tree.HasParseError() || !tree.IsObject() || !tree.HasMember("windows")) {
            return false;
        }
        for (const auto& shownWindow : tree["windows"].GetArray()) {
            for (const auto& item : shownWindow["items"].GetArray()) {
                if (item.HasMember("text") && item["text"].GetString() == text && item["shown"].GetBool() &&
                    item["opacity"].GetDouble() > 0.5) {
                    return true;
                }
            }
        }
        return false;
    }


    // A first start through the onboarding (the simulator's button is pressed) to the main menu.
    void OnboardToTheMainMenu() {
        probe.Attach();
        ASSERT_TRUE(StartProgram()) << ProgramOutput();
        ASSERT_TRUE(WaitUntil([&] { return GeometryOf(MainWindow()).width == kTutorialOnboardingWidth; }, 60s))
            << "no onboarding window\n"
            << ProgramOutput();
        ASSERT_TRUE(ClickUntil(kTutorialSearchForBridge,
                               [&] { return ProgramLog().find("Onboarding step 1") != std::string::npos; }))
            << ProgramOutput();
        // The search pairs at once; the onboarding then waits for the terms and Connect.
        ASSERT_TRUE(WaitForLog("ID_BRIDGE_CONNECTED", 60s)) << ProgramOutput();
        ASSERT_EQ(walk::TickTheTerms(probe, [&](int x, int y) { ClickInMainWindow(PointInWindow{x, y}); }), "")
            << ProgramOutput();
        ASSERT_TRUE(ClickUntil(
            kTutorialConnect, [&] { return GeometryOf(MainWindow()).width < kTutorialOnboardingWidth; }, 30s))
            << ProgramOutput();
    }

    walk::ProbeClient probe{*this};
};

TEST_F(TutorialProgramTest, ThePlayAVideoTipWaitsHiddenOutsideVideo) {
    OnboardToTheMainMenu();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitUntil([&] { return Shows("Start syncing!"); }, 20s)) << "no tutorial after the onboarding";

    RemoteClient client;
    size_t next = 0;
    ASSERT_TRUE(StartVideoSession(client, next)) << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return Shows("Play a video!"); }, 20s)) << "no tip to play a video";
    SaveScreenshot("tutorial-video.png");

    const auto syncIn = [&](const std::string& mode) {
        client.Send(R"({"command":"set_app_mode","data":{"mode":")" + mode + R"("}})");
        return WaitForStatus(client, next, [&](const ProgramStatus& s) {
                   return s.state == "syncing" && s.mode == mode;
               }).has_value();
    };
    ASSERT_TRUE(syncIn("games")) << ProgramOutput();
    // Longer than the tip's delay before it shows.
    TestQt::RunEventsUntil([] { return false; }, 3s);
    EXPECT_FALSE(Shows("Play a video!")) << "the tip to play a video shows in Games mode";
    SaveScreenshot("tutorial-games.png");

    ASSERT_TRUE(syncIn("video")) << ProgramOutput();
    EXPECT_TRUE(WaitUntil([&] { return Shows("Play a video!"); }, 20s)) << "the tutorial ended when the mode changed";
    SaveScreenshot("tutorial-video-again.png");
}

}  // namespace
}  // namespace corvane::test
